#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/drawing/display.h"
#include "platform/drawing/geometry.h"
#include "platform/drawing/surface.h"

namespace endplate::platform {

// As encode_png (platform/drawing/png.h), without a compression library: the image
// data sits in stored (uncompressed) deflate blocks, with our own CRC-32 and
// Adler-32. Any PNG reader takes the file; it is about as large as the area
// has pixels. The build without libpng encodes with this.
std::vector<std::uint8_t> encode_png_stored(const Surface& surface, Rect area, const DisplayMode& display,
                                            std::string* error);

}  // namespace endplate::platform
