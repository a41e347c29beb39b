#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/display.h"
#include "platform/surface.h"

namespace endplate::platform {

// Writes the surface as a PNG in the display's palette. On failure returns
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

// Reads an 8-bit palette PNG (what write_png writes). Any other kind of
// PNG, or a damaged file, gives nullopt with a message naming the file.
std::optional<PngImage> read_png(const std::string& path, std::string* error);

}  // namespace endplate::platform
