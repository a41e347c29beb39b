// libFuzzer entry point for the headless back-end's script reader: any text
// is either a list of commands or an error naming a line of it.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>
#include <variant>

#include "platform/backends/script.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    auto parsed = endplate::platform::parse_script(text);
    if (const auto* error = std::get_if<endplate::platform::ScriptError>(&parsed)) {
        std::size_t lines = 1;
        for (char c : text)
            if (c == '\n') ++lines;
        if (error->line < 1 || static_cast<std::size_t>(error->line) > lines) std::abort();
    }
    return 0;
}
