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
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "options/command_line.h"
#include "platform/backends/backend.h"
#include "ui/controls/kit/kit.h"

namespace {

using endplate::ui::ControlValue;
using endplate::ui::Kit;

// Shows panels, popups and a menu bar through one Kit object and echoes their events on standard
// output. view loads everything it was asked for before it shows any of it, then polls for events
// until the kit wants to quit. The kit's load calls return a negative code on failure, which goes
// to load_failed and ends the program. On both ways out, what the kit has to say about the run is
// fetched before close_user_interface and printed after it.
struct Options {
    std::string file;
    // Resource ids in the order given, repeats included; they are loaded and shown in that order.
    std::vector<int> panels;
    std::vector<int> popups;
    std::optional<int> menu_bar;
};

constexpr const char* usage_text =
    "usage: uirview FILE [--panel N ...] [--popup K ...] [--menu-bar B]\n"
    "       uirview --help | --version\n"
    "\n"
    "Loads panels, popups and a menu bar from a resource file, shows them as the\n"
    "simulator would and prints every event they report, one line each:\n"
    "  event HANDLE ID         a control's event, followed by\n"
    "  value HANDLE ID TEXT    the control's value as a program would get it\n"
    "  event 9999 COMMAND_ID   a menu item was chosen\n"
    "Give at least one of --panel, --popup and --menu-bar.\n"
    "\n"
    "  --panel N      load panel N and show it; the first becomes the active panel\n"
    "  --popup K      load panel K and show it as a modal popup\n"
    "  --menu-bar B   load menu bar B and show it\n"
    "  --help         this text\n"
    "  --version      the program's name and version\n"
    "\n"
    "Closing the window, or the end of a headless script, ends the program.\n"
    "Environment: ENDPLATE_DISPLAY=headless with ENDPLATE_SCRIPT runs without a\n"
    "window; ENDPLATE_VIDEO_MODE chooses the display (see endplate(1)).\n"
    "\n"
    "Exit status: 0 the window was closed or the script ended, 1 a panel or the\n"
    "menu bar could not be loaded or the display could not be opened, 2 a bad\n"
    "option, a headless script that cannot be read, or a screenshot or dump it\n"
    "asks for that cannot be written.\n";

bool parse_number(std::string_view text, int& out) {
    // The number must fill the whole text: "7" and "-3" pass, "7a" stops at the a and is refused,
    // and a value too large for an int comes back with an error code.
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), out);
    return ec == std::errc() && end == text.data() + text.size();
}

// -1 to go on, or the exit status.
int read_options(int argc, char** argv, const endplate::command_line::CommandLine& line, Options& o) {
    // Starting at 256 keeps these apart from the characters that getopt_long returns.
    enum : int { opt_panel = 256, opt_popup, opt_menu_bar };
    static const option long_options[] = {
        {"panel", required_argument, nullptr, opt_panel},
        {"popup", required_argument, nullptr, opt_popup},
        {"menu-bar", required_argument, nullptr, opt_menu_bar},
        endplate::command_line::help_option,
        endplate::command_line::version_option,
        {nullptr, 0, nullptr, 0},
    };
    // Keeps getopt_long quiet, so that errors are told through line instead.
    opterr = 0;
    for (int c; (c = getopt_long(argc, argv, ":h", long_options, nullptr)) != -1;) {
        int n = 0;
        switch (c) {
        case opt_panel:
        case opt_popup:
        case opt_menu_bar:
            if (!parse_number(optarg, n)) {
                const char* name = c == opt_panel ? "--panel" : c == opt_popup ? "--popup" : "--menu-bar";
                return line.bad(std::string(name) + " takes a resource id, not \"" + optarg + "\"");
            }
            // Panels and popups add up over repeated options, while a second --menu-bar replaces
            // the first.
            if (c == opt_panel) o.panels.push_back(n);
            if (c == opt_popup) o.popups.push_back(n);
            if (c == opt_menu_bar) o.menu_bar = n;
            break;
        default: return line.shared_option(c, argv);
        }
    }
    if (optind < argc) o.file = argv[optind++];
    if (optind < argc) return line.unexpected_argument(argv[optind]);
    if (o.file.empty()) return line.bad("give the resource file to show");
    // Tests whether a menu bar was given, not its number, so menu bar 0 counts.
    if (o.panels.empty() && o.popups.empty() && !o.menu_bar)
        return line.bad("give at least one of --panel, --popup and --menu-bar");
    return -1;
}

void print_line(const std::string& line) {
    std::fputs(line.c_str(), stdout);
    std::fputc('\n', stdout);
    // Without the flush, output into a pipe would wait in the buffer, and a reader would see
    // events late.
    std::fflush(stdout);
}

std::string value_text(const ControlValue& v) {
    if (const auto* whole = std::get_if<long long>(&v)) return std::to_string(*whole);
    if (const auto* real = std::get_if<double>(&v)) {
        char buffer[64];
        // Without a format argument to_chars gives the shortest text that reads back as the same
        // double, whatever the locale: 0.1 prints as "0.1". That fits 64 characters with room to
        // spare.
        auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, *real);
        return ec == std::errc() ? std::string(buffer, end) : std::string("?");
    }
    // The string is the remaining alternative. If ControlValue gained another type, std::get would
    // throw here.
    return std::get<std::string>(v);
}

// A load failure: the kit's line for it, and the program's exit status, 1.
// A platform that could not start has its own line (a headless script that
// cannot be read, status 2).
int load_failed(Kit& kit) {
    const std::string message = kit.start_up_message();
    const int start_status = kit.start_up_exit_status();
    const std::string problem = kit.load_problem();
    kit.close_user_interface();
    if (!message.empty()) {
        std::fprintf(stderr, "%s\n", message.c_str());
        return start_status != 0 ? start_status : 1;
    }
    std::fprintf(stderr, "uirview: %s\n", problem.c_str());
    return 1;
}

}  // namespace

int view(int argc, char** argv) {
    const endplate::command_line::CommandLine line("uirview", usage_text);
    Options o;
    if (const int status = read_options(argc, argv, line, o); status >= 0) return status;
    Kit kit;
    std::vector<int> panel_handles;
    for (int id : o.panels) {
        const int h = kit.load_panel(o.file, id);
        if (h < 0) return load_failed(kit);
        panel_handles.push_back(h);
    }
    std::vector<int> popup_handles;
    for (int id : o.popups) {
        const int h = kit.load_panel(o.file, id);
        if (h < 0) return load_failed(kit);
        popup_handles.push_back(h);
    }
    if (o.menu_bar) {
        const int rc = kit.load_menu_bar(o.file, *o.menu_bar);
        if (rc < 0) return load_failed(kit);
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

int main(int argc, char** argv) {
    return endplate::command_line::guarded_main("uirview", [&] { return view(argc, argv); });
}
