// PNG in the page, which has no libpng: the encoder of png_stored.h, for
// the bitmap printer and for screenshots.

#include "platform/png.h"

#include "platform/files.h"
#include "platform/png_stored.h"

namespace endplate::platform {

std::vector<std::uint8_t> encode_png(const Surface& surface, Rect area, const DisplayMode& display,
                                     std::string* error) {
    return encode_png_stored(surface, area, display, error);
}

bool write_png(const std::string& path, const Surface& surface, const DisplayMode& display, std::string* error) {
    std::string reason;
    const std::vector<std::uint8_t> bytes = encode_png(surface, surface.bounds(), display, &reason);
    if (!bytes.empty() && write_file(path, bytes, &reason)) return true;
    if (error != nullptr) *error = "cannot write screenshot " + path + ": " + reason;
    return false;
}

}  // namespace endplate::platform
