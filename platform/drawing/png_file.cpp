// Screenshots: the surface encoded by the platform's encode_png and written
// by the rule of the printer's `file` device.

#include "platform/drawing/png.h"
#include "platform/files/files.h"

namespace endplate::platform {

bool write_png(const std::string& path, const Surface& surface, const DisplayMode& display, std::string* error) {
    std::string reason;
    const std::vector<std::uint8_t> bytes = encode_png(surface, surface.bounds(), display, &reason);
    if (!bytes.empty() && write_file(path, bytes, &reason)) return true;
    if (error != nullptr) *error = "cannot write screenshot " + path + ": " + reason;
    return false;
}

}  // namespace endplate::platform
