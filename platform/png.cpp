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

}  // namespace endplate::platform
