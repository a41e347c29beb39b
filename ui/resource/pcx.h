#pragma once

// Run-length encoded PCX images as pictures store them.

#include <cstdint>
#include <span>
#include <vector>

namespace endplate::uir {

// An image as rows of palette indices (0 to 15).
struct PcxImage {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> pixels;  // width * rows_decoded indices, row by row
    int rows_decoded = 0;
};

// Decodes a complete PCX image (128-byte header, manufacturer 10, encoding
// 1). Supports 1, 2, 4 and 8 bits per pixel with 1 to 4 planes, converted to
// 16-colour indices. False when the header is wrong or the data runs out;
// the rows decoded before the fault stay in `image`.
bool decode_pcx(std::span<const std::uint8_t> data, PcxImage& image);

// Encodes 16-colour indices as a 4-plane, 1-bit PCX (for tests and tools).
std::vector<std::uint8_t> encode_pcx(int width, int height, std::span<const std::uint8_t> pixels);

}  // namespace endplate::uir
