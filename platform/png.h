#pragma once

#include <string>

#include "platform/display.h"
#include "platform/surface.h"

namespace endplate::platform {

// Writes the surface as a PNG in the display's palette. On failure returns
// false with a message naming the file.
bool write_png(const std::string& path, const Surface& surface, const DisplayMode& display,
               std::string* error);

}  // namespace endplate::platform
