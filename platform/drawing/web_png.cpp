// PNG in the page, which has no libpng: the encoder of png_stored.h, for
// the bitmap printer and for screenshots.

#include "platform/drawing/png.h"

#include "platform/drawing/png_stored.h"

namespace endplate::platform {

std::vector<std::uint8_t> encode_png(const Surface& surface, Rect area, const DisplayMode& display,
                                     std::string* error) {
    return encode_png_stored(surface, area, display, error);
}

}  // namespace endplate::platform
