#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/backends/backend.h"
#include "platform/files/paths.h"

namespace endplate::platform {

// The one line a window that cannot be opened is reported with, naming why.
std::string window_start_failure(std::string_view why);

// Shows that line in a message box, for a program started from a desktop
// menu, whose standard error nobody sees.
void show_start_failure_box(const std::string& line);

// What is done with the line besides returning it; tests record it.
using StartFailureNotice = std::function<void(const std::string& line)>;

// A window on the desktop (platform/backends/viewport.h says how large), with the
// icon from the first of window_icon_places that holds one. Returns null
// with a one-line message when it cannot be opened (no display, SDL cannot
// start, no window); `notice` is given the same line once.
std::unique_ptr<Backend> open_window_backend(const DisplayMode& display, std::string* error,
                                             const StartFailureNotice& notice = show_start_failure_box);

// Where the window's icon is looked for: beside the program (a build puts
// the 48-pixel icon there), then the installed 48-pixel desktop icon.
std::vector<std::string> window_icon_places(const DataFolders& folders);

}  // namespace endplate::platform
