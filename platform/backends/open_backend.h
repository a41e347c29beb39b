#pragma once

// The choice of back-end, apart from the back-ends themselves: each of them
// knows only platform/backends/backend.h.

#include <memory>
#include <string>

#include "platform/backends/backend.h"
#include "platform/drawing/display.h"

namespace endplate::platform {

// The back-end chosen by ENDPLATE_DISPLAY: "headless" (script from
// ENDPLATE_SCRIPT) or, by default, a window. Returns null with a one-line
// message in `error` when it cannot be opened, and in `exit_status` the
// status the program should end with: 2 for a script with a line that cannot
// be read (the message names the line), so that nothing runs; 1 otherwise.
std::unique_ptr<Backend> open_backend(const DisplayMode& display, std::string* error, int* exit_status = nullptr);

}  // namespace endplate::platform
