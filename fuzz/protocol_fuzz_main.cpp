// libFuzzer entry point for endplate-run's protocol reader, which reads the
// sessions the simulator saves: any text is either a list of commands (and
// session lines), each of which spells back to itself, or an error naming a
// line of the text.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "experiment/protocol.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace endplate::run;
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    int lines = 1;
    for (char c : text)
        if (c == '\n') ++lines;
    const ParsedProtocol parsed = parse_protocol(text);
    if (!parsed.ok()) {
        if (parsed.error.line < 1 || parsed.error.line > lines || !parsed.commands.empty()) std::abort();
        return 0;
    }
    if (parsed.commands.empty() || sweep_count(parsed) < 0) std::abort();
    const auto limit = check_dialog_limits(parsed);
    if (!limit.what.empty() && (limit.line < 1 || limit.line > lines)) std::abort();
    for (const Command& c : parsed.commands) {
        if (c.line < 1 || c.line > lines) std::abort();
        // A resume and the marks of a batch read only where a sweep or a
        // batch stands before them; a batch's begin is read with its end.
        if (c.action == Action::resume || c.action == Action::quantal_end || c.action == Action::curve_point) continue;
        const std::string alone =
            c.action == Action::quantal_begin ? command_text(c) + " quantal-end" : command_text(c);
        const ParsedProtocol again = parse_protocol(alone);
        if (!again.ok() || again.commands.size() != (c.action == Action::quantal_begin ? 2u : 1u)) std::abort();
        const Command& d = again.commands.front();
        if (d.action != c.action || d.count != c.count || d.pause_step != c.pause_step || d.seed != c.seed ||
            !(d.value == c.value)) {
            std::abort();
        }
    }
    // The lines a session holds besides the commands spell back to
    // themselves too, and stand between commands that exist.
    for (const SessionLine& l : parsed.session_lines) {
        if (l.line < 1 || l.line > lines || l.position > parsed.commands.size()) std::abort();
        const std::string spelled = session_line_text(l);
        const ParsedProtocol again = parse_protocol("nerve\n" + spelled);
        if (!again.ok() || again.session_lines.size() != 1 || session_line_text(again.session_lines[0]) != spelled) {
            std::abort();
        }
    }
    return 0;
}
