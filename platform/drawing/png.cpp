#include "platform/drawing/png.h"

#include <png.h>

#include <cstring>
#include <span>
#include <variant>
#include <vector>

#include "platform/files/files.h"

namespace endplate::platform {

namespace {

// libpng reports errors through a callback that must not return; it keeps
// the message and jumps back to the caller of libpng.
struct PngErrorState {
    std::string message;
};

[[noreturn]] void on_png_error(png_structp png, png_const_charp message) {
    auto* state = static_cast<PngErrorState*>(png_get_error_ptr(png));
    if (state != nullptr) state->message = message != nullptr ? message : "unknown libpng error";
    png_longjmp(png, 1);
}

void on_png_warning(png_structp, png_const_charp) {}

// The bytes of the file being made.
struct PngMemory {
    std::vector<std::uint8_t> bytes;
};

// The bytes of the file being read, and the position reached.
struct PngInput {
    std::span<const std::uint8_t> bytes;
    std::size_t read_at = 0;
};

void png_append(png_structp png, png_bytep data, png_size_t length) {
    auto* memory = static_cast<PngMemory*>(png_get_io_ptr(png));
    memory->bytes.insert(memory->bytes.end(), data, data + length);
}

void png_flush_nothing(png_structp) {}

void png_take(png_structp png, png_bytep data, png_size_t length) {
    auto* input = static_cast<PngInput*>(png_get_io_ptr(png));
    if (input->bytes.size() - input->read_at < length) png_error(png, "the file ends inside the image");
    std::memcpy(data, input->bytes.data() + input->read_at, length);
    input->read_at += length;
}

// Frees the libpng structures on every way out.
struct PngWriteResources {
    png_structp png = nullptr;
    png_infop info = nullptr;
    ~PngWriteResources() {
        if (png != nullptr) png_destroy_write_struct(&png, info != nullptr ? &info : nullptr);
    }
};

// Everything that libpng may jump out of lives in here; no object with a
// destructor is created between setjmp and the end of the function.
bool write_rows(png_structp png, png_infop info, PngMemory* memory, const std::vector<png_color>& palette,
                std::vector<png_bytep>& rows, int width, int height) {
    if (setjmp(png_jmpbuf(png))) return false;
    png_set_write_fn(png, memory, png_append, png_flush_nothing);
    png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 8,
                 PNG_COLOR_TYPE_PALETTE, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_set_PLTE(png, info, palette.data(), static_cast<int>(palette.size()));
    png_write_info(png, info);
    png_write_image(png, rows.data());
    png_write_end(png, nullptr);
    return true;
}

}  // namespace

std::vector<std::uint8_t> encode_png(const Surface& surface, Rect area, const DisplayMode& display,
                                     std::string* error) {
    const auto fail = [&](const std::string& what) {
        if (error != nullptr) *error = what;
        return std::vector<std::uint8_t>{};
    };
    area = intersect(area, surface.bounds());
    if (area.empty()) return fail("the picture is empty");
    const int width = area.width();
    const int height = area.height();

    std::vector<png_color> palette(16);
    for (int i = 0; i < 16; ++i) {
        const std::uint32_t rgb = palette_rgb(i, display);
        palette[static_cast<std::size_t>(i)] = {static_cast<png_byte>(rgb >> 16), static_cast<png_byte>(rgb >> 8),
                                                static_cast<png_byte>(rgb)};
    }
    // libpng takes non-const row pointers but only reads them while writing.
    std::vector<png_byte> pixels(static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
    std::vector<png_bytep> rows(static_cast<std::size_t>(height));
    for (int y = 0; y < height; ++y) {
        png_bytep row = &pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(width)];
        for (int x = 0; x < width; ++x) row[x] = surface.pixel(area.left + x, area.top + y) & 15;
        rows[static_cast<std::size_t>(y)] = row;
    }

    PngErrorState state;
    PngMemory memory;
    PngWriteResources res;
    res.png = png_create_write_struct(PNG_LIBPNG_VER_STRING, &state, on_png_error, on_png_warning);
    if (res.png == nullptr) return fail("libpng could not start");
    res.info = png_create_info_struct(res.png);
    if (res.info == nullptr) return fail("libpng could not start");
    if (!write_rows(res.png, res.info, &memory, palette, rows, width, height)) return fail(state.message);
    return std::move(memory.bytes);
}

namespace {

struct PngReadResources {
    png_structp png = nullptr;
    png_infop info = nullptr;

    ~PngReadResources() {
        if (png != nullptr) png_destroy_read_struct(&png, info != nullptr ? &info : nullptr, nullptr);
    }
};

// As write_rows: nothing with a destructor is made between setjmp and the
// end. The image's vectors are sized before the jump point is set.
bool read_rows(png_structp png, png_infop info, PngInput* input, PngImage& image, std::vector<png_bytep>& rows,
               std::string& problem) {
    if (setjmp(png_jmpbuf(png))) return false;
    png_set_read_fn(png, input, png_take);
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
    auto text = read_regular_file(path, png_file_limit);
    if (auto* e = std::get_if<FileError>(&text)) return fail_read(e->reason);
    const std::string& file = std::get<std::string>(text);
    PngInput input{{reinterpret_cast<const std::uint8_t*>(file.data()), file.size()}};
    if (input.bytes.size() < 8 || png_sig_cmp(input.bytes.data(), 0, 8) != 0) return fail_read("not a PNG file");
    PngErrorState state;
    PngReadResources res;
    res.png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &state, on_png_error, on_png_warning);
    if (res.png == nullptr) return fail_read("libpng could not start");
    res.info = png_create_info_struct(res.png);
    if (res.info == nullptr) return fail_read("libpng could not start");
    PngImage image;
    std::vector<png_bytep> rows;
    image.indices.reserve(1);
    rows.reserve(1);
    std::string problem;
    problem.reserve(64);
    if (!read_rows(res.png, res.info, &input, image, rows, problem))
        return fail_read(problem.empty() ? state.message : problem);
    return image;
}

std::optional<RgbaImage> read_png_rgba(const std::string& path, std::string* error) {
    auto fail_read = [&](const std::string& what) -> std::optional<RgbaImage> {
        if (error != nullptr) *error = "cannot read image " + path + ": " + what;
        return std::nullopt;
    };
    auto file = read_regular_file(path, png_file_limit);
    if (auto* e = std::get_if<FileError>(&file)) return fail_read(e->reason);
    const std::string& bytes = std::get<std::string>(file);
    // libpng's simplified reader converts every kind of PNG and keeps its
    // own jump point.
    png_image image;
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    if (png_image_begin_read_from_memory(&image, bytes.data(), bytes.size()) == 0) return fail_read(image.message);
    if (image.width == 0 || image.height == 0 || image.width > rgba_image_side_limit ||
        image.height > rgba_image_side_limit) {
        png_image_free(&image);
        return fail_read("image size out of range");
    }
    image.format = PNG_FORMAT_RGBA;
    RgbaImage out;
    out.width = static_cast<int>(image.width);
    out.height = static_cast<int>(image.height);
    out.pixels.resize(PNG_IMAGE_SIZE(image));
    if (png_image_finish_read(&image, nullptr, out.pixels.data(), 0, nullptr) == 0) return fail_read(image.message);
    return out;
}

}  // namespace endplate::platform
