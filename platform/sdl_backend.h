#pragma once

#include <memory>
#include <string>

#include "platform/backend.h"

namespace endplate::platform {

// A window on the desktop, scaled by the largest whole factor that fits.
// Returns null with a one-line message when there is no display to open it on.
std::unique_ptr<Backend> open_window_backend(const DisplayMode& display, std::string* error);

}  // namespace endplate::platform
