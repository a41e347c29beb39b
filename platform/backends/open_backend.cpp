#include "platform/backends/open_backend.h"

#include <cstdlib>
#include <string_view>

#include "platform/backends/headless_backend.h"
#include "platform/backends/sdl_backend.h"

namespace endplate::platform {

std::unique_ptr<Backend> open_backend(const DisplayMode& display, std::string* error, int* exit_status) {
    if (exit_status) *exit_status = 1;
    const char* choice = std::getenv("ENDPLATE_DISPLAY");
    const std::string_view name = choice ? choice : "";
    if (name == "headless") {
        const char* script = std::getenv("ENDPLATE_SCRIPT");
        if (!script || !*script) {
            *error = "endplate: ENDPLATE_DISPLAY=headless needs ENDPLATE_SCRIPT, the name of a script file";
            return nullptr;
        }
        // The status tells a bad script from a missing display.
        int status = 1;
        auto backend = open_headless_backend(display, script, error, &status);
        if (!backend && exit_status) *exit_status = status;
        return backend;
    }
    if (!name.empty() && name != "window") {
        *error = "endplate: ENDPLATE_DISPLAY is '" + std::string(name) +
                 "'; use 'headless', or 'window' (the default)";
        return nullptr;
    }
    return open_window_backend(display, error);
}

}  // namespace endplate::platform
