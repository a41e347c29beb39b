// uirdump: prints a resource file as the JSON description that uirc reads,
// or one panel or menu bar as the kit loads it.

#include <charconv>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "options/command_line.h"
#include "platform/files/files.h"
#include "ui/description/description.h"
#include "ui/resource/reader.h"

namespace fs = std::filesystem;
using namespace endplate::uir;
using description::Json;
using endplate::command_line::CommandLine;

namespace {

// Reads a resource file into memory and turns the whole of it, one panel or one menu bar into a
// JSON document. run picks one of three dump functions, and each hands back a Dumped that holds
// either the document or a load error. The panel and menu bar are loaded by path through the
// shared ReaderState, while the whole file is decoded from the bytes already read. The document is
// written last, but with an output file the picture sink can write files while the document is
// still being built.
constexpr const char* usage_text =
    "usage: uirdump FILE.uir [-o OUT.json]\n"
    "       uirdump FILE.uir --panel N [--pixels WxH] [-o OUT.json]\n"
    "       uirdump FILE.uir --menu-bar N [-o OUT.json]\n"
    "       uirdump --help | --version\n"
    "\n"
    "Prints a resource file as the JSON description that uirc compiles back into\n"
    "the same file, or one panel or menu bar as the user-interface kit loads it.\n"
    "\n"
    "  -o OUT.json      write the description there, and pictures beside it as\n"
    "                   OUT.panelP.controlC.pcx (without -o: standard output,\n"
    "                   pictures embedded as hex)\n"
    "  --panel N        panel N as the kit loads it on a 640x480 display, before\n"
    "                   its conversion to pixels\n"
    "  --pixels WxH     with --panel: the panel also after conversion to pixels\n"
    "                   for the display 640x480, 640x350 or 720x348\n"
    "  --menu-bar N     menu bar N as the kit loads it\n"
    "  --help           this text\n"
    "  --version        the program's name and version\n"
    "\n"
    "Exit status: 0 printed, 1 a file or resource that cannot be loaded or an\n"
    "output that cannot be written, 2 a bad option.\n";

// The reader's line for a fault: "FILE: panel 3, control 7, byte 0x1a2c:
// the label runs past the end of the file (FileReadFailed, -20)".
int load_failed(const ReadFault& fault) {
    std::fprintf(stderr, "%s\n", describe(fault).c_str());
    return 1;
}

// Heights of the system font of the displays the kit knows.
std::optional<int> system_font_height(int width, int height) {
    // This table also decides which displays --pixels accepts: read_options refuses a size that
    // gives nullopt, so dump_panel may dereference the result unchecked. The usage text and the
    // error message list the same three sizes and must change with it.
    if (width == 640 && height == 480) return 19;
    if (width == 640 && height == 350) return 14;
    if (width == 720 && height == 348) return 14;
    return std::nullopt;
}

bool parse_int(std::string_view s, int& v) {
    // Succeeds only if the number takes up the whole text and fits an int: "12" and "-1" pass,
    // while "", " 12", "+12" and "12x" fail. On failure v may still have changed, as "12x" leaves
    // 12 in it, so callers must not use it then.
    const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
    return ec == std::errc() && end == s.data() + s.size();
}

struct Options {
    std::string input;
    std::string output;  // empty: standard output
    // Optional, so that 0 or a negative id still counts as given.
    std::optional<int> panel_id;
    std::optional<int> menu_bar_id;
    std::optional<std::pair<int, int>> pixels;  // screen width and height
};

// -1 to go on, or the exit status.
int read_options(int argc, char** argv, const CommandLine& line, Options& o) {
    // Values from 256 up stay clear of the character codes that getopt_long returns for short
    // options.
    enum : int { opt_panel = 256, opt_menu_bar, opt_pixels };
    static const option long_options[] = {
        {"panel", required_argument, nullptr, opt_panel},
        {"menu-bar", required_argument, nullptr, opt_menu_bar},
        {"pixels", required_argument, nullptr, opt_pixels},
        endplate::command_line::help_option,
        endplate::command_line::version_option,
        {nullptr, 0, nullptr, 0},
    };
    // getopt_long prints nothing itself; a missing argument (':') or an unknown option ('?') goes
    // to shared_option.
    opterr = 0;
    for (int c; (c = getopt_long(argc, argv, ":ho:", long_options, nullptr)) != -1;) {
        int n = 0;
        switch (c) {
        case 'o': o.output = optarg; break;
        case opt_panel:
        case opt_menu_bar:
            // Both options share this code, and c picks the name in the message as well as the
            // member that takes the number. A repeated option replaces the earlier value.
            if (!parse_int(optarg, n))
                return line.bad(std::string(c == opt_panel ? "--panel" : "--menu-bar") + " takes a number, not \"" +
                                optarg + "\"");
            (c == opt_panel ? o.panel_id : o.menu_bar_id) = n;
            break;
        case opt_pixels: {
            const std::string_view size = optarg;
            const auto x = size.find('x');
            int w = 0, h = 0;
            // "640x480" splits at the first x into "640" and "480"; "640x480x2" leaves "480x2",
            // which parse_int refuses. The npos test must come first, because x + 1 would
            // otherwise wrap to 0 and take the whole text as the height.
            if (x == std::string_view::npos || !parse_int(size.substr(0, x), w) || !parse_int(size.substr(x + 1), h) ||
                !system_font_height(w, h))
                return line.bad("--pixels takes one of the displays 640x480, 640x350, 720x348, not \"" +
                                std::string(size) + "\"");
            o.pixels = {w, h};
            break;
        }
        default: return line.shared_option(c, argv);
        }
    }
    if (optind < argc) o.input = argv[optind++];
    if (optind < argc) return line.unexpected_argument(argv[optind]);
    if (o.input.empty()) return line.bad("give the resource file to print");
    // These combinations can be judged only after the loop, since the options may come in any
    // order.
    if (o.panel_id && o.menu_bar_id) return line.bad("give --panel or --menu-bar, not both");
    if (o.pixels && !o.panel_id) return line.bad("--pixels goes with --panel");
    return -1;
}

// Pictures go to files beside the output, or into the description as hex.
description::FileSink picture_sink(const std::string& output) {
    // An empty sink is what selects the embedded hex.
    if (output.empty()) return {};
    const fs::path out(output);
    // out is captured by value because the sink outlives this function. The sink returns the
    // file's name without its folder, or an empty string if the write failed.
    return [out](const std::string& name, const std::vector<std::uint8_t>& data) {
        // For the output "d/main.json" and the name "a.pcx" the file is "main.a.pcx", written in
        // "d".
        const std::string file = out.stem().string() + "." + name;
        return endplate::platform::write_file((out.parent_path() / file).string(), data, nullptr) ? file
                                                                                                 : std::string();
    };
}

// What a dump holds, or the fault of the load that failed.
struct Dumped {
    Json doc;
    std::optional<ReadFault> fault;
};

// One panel as the kit loads it, with its pictures; with `pixels` also as
// it is laid out on that display.
Dumped dump_panel(const Options& o, ReaderState& state, std::span<const std::uint8_t> bytes,
                  const Result<ResourceFileHeader>& header, const description::FileSink& sink) {
    const int id = *o.panel_id;
    const std::string name = "panel" + std::to_string(id);
    auto loaded = load_panel_record(state, o.input, id);
    if (!loaded.ok()) return {{}, std::move(loaded).fault()};
    PanelRecord& panel = loaded->panel;
    for (auto& c : panel.controls) {
        if (auto* p = std::get_if<PictureAttributes>(&c.attributes)) {
            auto data = picture_data(bytes, *p);
            if (data.ok()) p->image_data.assign(data->begin(), data->end());
        }
    }
    Dumped d;
    d.doc["header"] = description::header_to_json(header.value());
    d.doc["panel"] = description::panel_to_json(panel, sink, name);
    if (o.pixels) {
        const auto [width, height] = *o.pixels;
        const int strip = *system_font_height(width, height) + 4;
        const int usable = height - strip;
        convert_panel_to_pixels(panel, width, usable);
        d.doc["pixels"] = Json{{"screen_width", width},
                               {"screen_height", height},
                               {"menu_strip", strip},
                               {"usable_height", usable},
                               {"panel", description::panel_to_json(panel, sink, name)}};
    }
    return d;
}

Dumped dump_menu_bar(const Options& o, ReaderState& state, const Result<ResourceFileHeader>& header) {
    const int id = *o.menu_bar_id;
    auto bar = load_menu_bar_record(state, o.input, id);
    if (!bar.ok()) return {{}, std::move(bar).fault()};
    Dumped d;
    d.doc["header"] = description::header_to_json(header.value());
    d.doc["menu_bar"] = description::menu_bar_to_json(bar.value());
    return d;
}

// The whole file, as the description that uirc compiles back into it.
Dumped dump_file(std::span<const std::uint8_t> bytes, const std::string& opened,
                 const Result<ResourceFileHeader>& header, const description::FileSink& sink) {
    auto file = read_resource_file(bytes, opened);
    if (!file.ok()) return {{}, std::move(file).fault()};
    return {description::to_json(file.value(), &header.value(), sink), std::nullopt};
}

// The dump on standard output or into the output file; the exit status.
int write_output(const std::string& output, const Json& doc) {
    const std::string text = description::pretty(doc);
    if (output.empty()) {
        std::fputs(text.c_str(), stdout);
        // Standard output is buffered, so a full disk or closed pipe may show only at the flush;
        // ferror also catches a write that failed earlier.
        if (std::fflush(stdout) == 0 && !std::ferror(stdout)) return 0;
        std::fputs("uirdump: writing the standard output failed\n", stderr);
        return 1;
    }
    std::string reason;
    // Views the text as bytes without a copy, so text must stay alive and unchanged until
    // write_file returns.
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(text.data());
    if (!endplate::platform::write_file(output, std::span(bytes, text.size()), &reason)) {
        std::fprintf(stderr, "%s: cannot be written: %s\n", output.c_str(), reason.c_str());
        return 1;
    }
    return 0;
}

int run(int argc, char** argv) {
    const CommandLine line("uirdump", usage_text);
    Options o;
    if (const int status = read_options(argc, argv, line, o); status >= 0) return status;

    ReaderState state;  // the kit's defaults: a 640 x 480 display
    std::string opened;
    auto bytes = read_resource_bytes(state, o.input, &opened);
    if (!bytes.ok()) return load_failed(bytes.fault());
    // Every load checks the header first: its value is read only after one succeeded.
    const auto header = read_file_header(bytes.value());

    const description::FileSink sink = picture_sink(o.output);
    const Dumped dumped = o.panel_id      ? dump_panel(o, state, bytes.value(), header, sink)
                          : o.menu_bar_id ? dump_menu_bar(o, state, header)
                                          : dump_file(bytes.value(), opened, header, sink);
    if (dumped.fault) return load_failed(*dumped.fault);
    return write_output(o.output, dumped.doc);
}

}  // namespace

int main(int argc, char** argv) {
    return endplate::command_line::guarded_main("uirdump", [&] { return run(argc, argv); });
}
