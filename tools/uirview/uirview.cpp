// uirview: loads panels, popups and a menu bar from a resource file, shows
// them and prints every event they report, one line each:
//
//   event HANDLE ID         a control's event (followed by its value)
//   value HANDLE ID TEXT    the control's value as the program would get it
//   event 9999 COMMAND_ID   a menu choice
//
// Closing the window, or the end of a headless script, ends it with status 0.

#include <charconv>
#include <cstdio>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "platform/backend.h"
#include "ui/controls/kit/kit.h"
#include "ui/resource/reader.h"

namespace {

using endplate::ui::ControlValue;
using endplate::ui::Kit;

struct Options {
    std::string file;
    std::vector<int> panels;
    std::vector<int> popups;
    int menu_bar = -1;
};

void usage() {
    std::fputs("usage: uirview FILE --panel N [--panel M ...] [--popup K ...] [--menu-bar B]\n", stderr);
}

bool parse_number(std::string_view text, int& out) {
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), out);
    return ec == std::errc() && end == text.data() + text.size();
}

bool parse(int argc, char** argv, Options& o) {
    for (int i = 1; i < argc; ++i) {
        const std::string_view a = argv[i];
        if (a == "--panel" || a == "--popup" || a == "--menu-bar") {
            int n = 0;
            if (i + 1 >= argc || !parse_number(argv[i + 1], n)) return false;
            ++i;
            if (a == "--panel") o.panels.push_back(n);
            if (a == "--popup") o.popups.push_back(n);
            if (a == "--menu-bar") o.menu_bar = n;
        } else if (o.file.empty() && !a.starts_with("--")) {
            o.file = a;
        } else {
            return false;
        }
    }
    return !o.file.empty() && (!o.panels.empty() || !o.popups.empty() || o.menu_bar >= 0);
}

void print_line(const std::string& line) {
    std::fputs(line.c_str(), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

std::string value_text(const ControlValue& v) {
    if (const auto* whole = std::get_if<long long>(&v)) return std::to_string(*whole);
    if (const auto* real = std::get_if<double>(&v)) {
        char buffer[64];
        auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, *real);
        return ec == std::errc() ? std::string(buffer, end) : std::string("?");
    }
    return std::get<std::string>(v);
}

// A load failure: the error's name and code, and the program's exit status,
// 1; a headless script that cannot be read is told alone, with status 2.
int load_failed(Kit& kit, std::string_view what, int id, int code) {
    const std::string message = kit.start_up_message();
    const int start_status = kit.start_up_exit_status();
    kit.close_user_interface();
    if (start_status == 2) {
        std::fprintf(stderr, "%s\n", message.c_str());
        return 2;
    }
    const auto name = endplate::uir::load_error_name(static_cast<endplate::uir::LoadError>(code));
    std::fprintf(stderr, "uirview: cannot load %.*s %d: %.*s (%d)\n", static_cast<int>(what.size()), what.data(), id,
                 static_cast<int>(name.size()), name.data(), code);
    if (!message.empty()) std::fprintf(stderr, "uirview: %s\n", message.c_str());
    return 1;
}

}  // namespace

int main(int argc, char** argv) {
    Options o;
    if (!parse(argc, argv, o)) {
        usage();
        return 2;
    }
    Kit kit;
    std::vector<int> panel_handles;
    for (int id : o.panels) {
        const int h = kit.load_panel(o.file, id);
        if (h < 0) return load_failed(kit, "panel", id, h);
        panel_handles.push_back(h);
    }
    std::vector<int> popup_handles;
    for (int id : o.popups) {
        const int h = kit.load_panel(o.file, id);
        if (h < 0) return load_failed(kit, "panel", id, h);
        popup_handles.push_back(h);
    }
    if (o.menu_bar >= 0) {
        const int rc = kit.load_menu_bar(o.file, o.menu_bar);
        if (rc < 0) return load_failed(kit, "menu bar", o.menu_bar, rc);
    }
    for (int h : panel_handles) kit.show_panel(h);
    for (int h : popup_handles) kit.show_popup(h);

    while (!kit.quit_requested()) {
        int handle = -1, id = -1;
        if (kit.poll_event(true, handle, id) <= 0) continue;
        print_line("event " + std::to_string(handle) + " " + std::to_string(id));
        if (handle == endplate::ui::menu_bar_handle) continue;
        ControlValue v;
        const int rc = kit.get_control_value(handle, id, v);
        print_line("value " + std::to_string(handle) + " " + std::to_string(id) + " " +
                   (rc < 0 ? "error " + std::to_string(rc) : value_text(v)));
    }
    // The end of a headless script ends the program like a closed window;
    // a screenshot or dump that could not be written is an error.
    const endplate::platform::InputEnd end = kit.input_end();
    kit.close_user_interface();
    if (end.reason == endplate::platform::InputEnd::Reason::Failed) {
        std::fprintf(stderr, "%s\n", end.message.c_str());
        return 2;
    }
    return 0;
}
