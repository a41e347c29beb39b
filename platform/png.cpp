#include "platform/png.h"

#include <png.h>

#include <cerrno>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <vector>

namespace endplate::platform {

namespace {

// libpng reports errors through a callback that must not return; it keeps
// the message and jumps back to write_png.
struct PngErrorState {
    std::string message;
};

[[noreturn]] void on_png_error(png_structp png, png_const_charp message) {
    auto* state = static_cast<PngErrorState*>(png_get_error_ptr(png));
    if (state != nullptr) state->message = message != nullptr ? message : "unknown libpng error";
    png_longjmp(png, 1);
}

void on_png_warning(png_structp, png_const_charp) {}

// Closes the file and frees the libpng structures on every way out.
struct PngWriteResources {
    std::FILE* file = nullptr;
    png_structp png = nullptr;
    png_infop info = nullptr;

    ~PngWriteResources() {
        if (png != nullptr) png_destroy_write_struct(&png, info != nullptr ? &info : nullptr);
        if (file != nullptr) std::fclose(file);
    }
};

bool fail(std::string* error, const std::string& path, const std::string& what) {
    if (error != nullptr) *error = "cannot write screenshot " + path + ": " + what;
    return false;
}

// Everything that libpng may jump out of lives in here; no object with a
// destructor is created between setjmp and the end of the function.
bool write_rows(png_structp png, png_infop info, std::FILE* file, const std::vector<png_color>& palette,
                std::vector<png_bytep>& rows, int width, int height) {
    if (setjmp(png_jmpbuf(png))) return false;
    png_init_io(png, file);
    png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 8,
                 PNG_COLOR_TYPE_PALETTE, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_set_PLTE(png, info, palette.data(), static_cast<int>(palette.size()));
    png_write_info(png, info);
    png_write_image(png, rows.data());
    png_write_end(png, nullptr);
    return true;
}

}  // namespace

bool write_png(const std::string& path, const Surface& surface, const DisplayMode& display, std::string* error) {
    const int width = surface.width();
    const int height = surface.height();
    if (width <= 0 || height <= 0) return fail(error, path, "the surface is empty");

    std::vector<png_color> palette(16);
    for (int i = 0; i < 16; ++i) {
        const std::uint32_t rgb = palette_rgb(i, display);
        palette[static_cast<std::size_t>(i)] = {static_cast<png_byte>(rgb >> 16), static_cast<png_byte>(rgb >> 8),
                                                static_cast<png_byte>(rgb)};
    }
    // libpng takes non-const row pointers but only reads them while writing.
    std::vector<png_byte> pixels(surface.pixels().begin(), surface.pixels().end());
    for (png_byte& p : pixels) p &= 15;
    std::vector<png_bytep> rows(static_cast<std::size_t>(height));
    for (int y = 0; y < height; ++y) rows[static_cast<std::size_t>(y)] = &pixels[static_cast<std::size_t>(y) * width];

    PngErrorState state;
    PngWriteResources res;
    res.file = std::fopen(path.c_str(), "wb");
    if (res.file == nullptr) return fail(error, path, std::strerror(errno));
    res.png = png_create_write_struct(PNG_LIBPNG_VER_STRING, &state, on_png_error, on_png_warning);
    if (res.png == nullptr) return fail(error, path, "libpng could not start");
    res.info = png_create_info_struct(res.png);
    if (res.info == nullptr) return fail(error, path, "libpng could not start");
    if (!write_rows(res.png, res.info, res.file, palette, rows, width, height)) {
        std::fclose(res.file);
        res.file = nullptr;
        std::remove(path.c_str());
        return fail(error, path, state.message);
    }
    const bool flushed = std::fflush(res.file) == 0;
    const bool closed = std::fclose(res.file) == 0;
    res.file = nullptr;
    if (!flushed || !closed) {
        const std::string reason = std::strerror(errno);
        std::remove(path.c_str());
        return fail(error, path, reason);
    }
    return true;
}

namespace {

struct PngReadResources {
    std::FILE* file = nullptr;
    png_structp png = nullptr;
    png_infop info = nullptr;

    ~PngReadResources() {
        if (png != nullptr) png_destroy_read_struct(&png, info != nullptr ? &info : nullptr, nullptr);
        if (file != nullptr) std::fclose(file);
    }
};

// As write_rows: nothing with a destructor is made between setjmp and the
// end. The image's vectors are sized before the jump point is set.
bool read_rows(png_structp png, png_infop info, std::FILE* file, PngImage& image, std::vector<png_bytep>& rows,
               std::string& problem) {
    if (setjmp(png_jmpbuf(png))) return false;
    png_init_io(png, file);
    png_read_info(png, info);
    const png_uint_32 width = png_get_image_width(png, info);
    const png_uint_32 height = png_get_image_height(png, info);
    if (png_get_color_type(png, info) != PNG_COLOR_TYPE_PALETTE || png_get_bit_depth(png, info) != 8 ||
        png_get_interlace_type(png, info) != PNG_INTERLACE_NONE) {
        problem = "not an 8-bit palette image";
        return false;
    }
    if (width == 0 || height == 0 || width > 16384 || height > 16384) {
        problem = "image size out of range";
        return false;
    }
    png_colorp colours = nullptr;
    int colour_count = 0;
    if (png_get_PLTE(png, info, &colours, &colour_count) == 0) colour_count = 0;
    image.width = static_cast<int>(width);
    image.height = static_cast<int>(height);
    image.indices.resize(static_cast<std::size_t>(width) * height);
    image.palette.resize(static_cast<std::size_t>(colour_count));
    for (int i = 0; i < colour_count; ++i)
        image.palette[static_cast<std::size_t>(i)] = (static_cast<std::uint32_t>(colours[i].red) << 16) |
                                                     (static_cast<std::uint32_t>(colours[i].green) << 8) |
                                                     colours[i].blue;
    rows.resize(height);
    for (png_uint_32 y = 0; y < height; ++y) rows[y] = &image.indices[static_cast<std::size_t>(y) * width];
    png_read_image(png, rows.data());
    png_read_end(png, nullptr);
    return true;
}

}  // namespace

std::optional<PngImage> read_png(const std::string& path, std::string* error) {
    auto fail_read = [&](const std::string& what) -> std::optional<PngImage> {
        if (error != nullptr) *error = "cannot read image " + path + ": " + what;
        return std::nullopt;
    };
    PngErrorState state;
    PngReadResources res;
    res.file = std::fopen(path.c_str(), "rb");
    if (res.file == nullptr) return fail_read(std::strerror(errno));
    png_byte signature[8] = {};
    if (std::fread(signature, 1, sizeof signature, res.file) != sizeof signature ||
        png_sig_cmp(signature, 0, sizeof signature) != 0)
        return fail_read("not a PNG file");
    res.png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &state, on_png_error, on_png_warning);
    if (res.png == nullptr) return fail_read("libpng could not start");
    res.info = png_create_info_struct(res.png);
    if (res.info == nullptr) return fail_read("libpng could not start");
    png_set_sig_bytes(res.png, sizeof signature);
    PngImage image;
    std::vector<png_bytep> rows;
    image.indices.reserve(1);
    rows.reserve(1);
    std::string problem;
    problem.reserve(64);
    if (!read_rows(res.png, res.info, res.file, image, rows, problem))
        return fail_read(problem.empty() ? state.message : problem);
    return image;
}

}  // namespace endplate::platform
