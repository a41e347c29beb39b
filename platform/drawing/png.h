#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/drawing/display.h"
#include "platform/drawing/geometry.h"
#include "platform/drawing/surface.h"

namespace endplate::platform {

// The area of the surface (clipped to it) as a PNG file's bytes, in the
// display's palette: one 8-bit palette index per pixel. Empty, with the
// reason in `error` when given, when the area is empty or libpng fails.
std::vector<std::uint8_t> encode_png(const Surface& surface, Rect area, const DisplayMode& display,
                                     std::string* error);

// Writes the surface as a PNG by the rule of the printer's `file` device
// (platform/files/files.h): a file there is replaced whole or not at all, a FIFO
// or a device is written in place and never removed. On failure returns
// false with a message naming the file.
bool write_png(const std::string& path, const Surface& surface, const DisplayMode& display,
               std::string* error);

// A palette image as write_png stores it: one index per pixel, row by row.
struct PngImage {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> indices;
    std::vector<std::uint32_t> palette;  // 0xRRGGBB
};

// The largest PNG file read_png takes; its images are screenshots of a few
// kilobytes.
inline constexpr std::size_t png_file_limit = 64 * 1024 * 1024;

// Reads an 8-bit palette PNG (what write_png writes) from a regular file of
// at most png_file_limit bytes. Any other kind of PNG or of file, or a
// damaged one, gives nullopt with a message naming the file.
std::optional<PngImage> read_png(const std::string& path, std::string* error);

// An image of any kind as 8-bit red, green, blue and alpha, row by row.
struct RgbaImage {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> pixels;  // 4 bytes a pixel
};

// The largest side read_png_rgba takes; its images are icons.
inline constexpr int rgba_image_side_limit = 1024;

// Reads a PNG of any colour type and depth (an icon) from a regular file of
// at most png_file_limit bytes, converted to RGBA. A damaged file, one that
// is not a PNG or an image larger than rgba_image_side_limit gives nullopt
// with a message naming the file.
std::optional<RgbaImage> read_png_rgba(const std::string& path, std::string* error);

}  // namespace endplate::platform
