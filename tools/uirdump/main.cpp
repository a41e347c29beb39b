// uirdump: prints a resource file as the JSON description that uirc reads,
// or one panel or menu bar as the kit loads it.

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "tools/uirc/description.h"
#include "ui/resource/reader.h"

namespace fs = std::filesystem;
using namespace endplate::uir;
using description::Json;

namespace {

int load_failed(const std::string& file, const std::string& what, LoadError e) {
    std::cerr << file << ": " << what << load_error_name(e) << " (" << static_cast<int>(e) << ")\n";
    return 1;
}

// Heights of the system font of the displays the kit knows.
std::optional<int> system_font_height(int width, int height) {
    if (width == 640 && height == 480) return 19;
    if (width == 640 && height == 350) return 14;
    if (width == 720 && height == 348) return 14;
    return std::nullopt;
}

bool parse_int(const std::string& s, int& v) {
    try {
        std::size_t used = 0;
        v = std::stoi(s, &used);
        return used == s.size();
    } catch (const std::exception&) {
        return false;
    }
}

struct Options {
    std::string input;
    std::string output;  // empty: standard output
    std::optional<int> panel_id;
    std::optional<int> menu_bar_id;
    std::optional<std::pair<int, int>> pixels;  // screen width and height
};

// The command line; a message in `error` (and nothing) when it is wrong.
std::optional<Options> parse_arguments(int argc, char** argv, std::string& error) {
    const std::string usage = "usage: uirdump FILE.uir [-o OUT.json] [--panel N [--pixels WxH] | --menu-bar N]";
    Options o;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        int n = 0;
        if (arg == "-o" && i + 1 < argc) {
            o.output = argv[++i];
        } else if (arg == "--panel" && i + 1 < argc && parse_int(argv[i + 1], n)) {
            o.panel_id = n;
            ++i;
        } else if (arg == "--menu-bar" && i + 1 < argc && parse_int(argv[i + 1], n)) {
            o.menu_bar_id = n;
            ++i;
        } else if (arg == "--pixels" && i + 1 < argc) {
            const std::string size = argv[++i];
            const auto x = size.find('x');
            int w = 0, h = 0;
            if (x == std::string::npos || !parse_int(size.substr(0, x), w) || !parse_int(size.substr(x + 1), h)) {
                error = usage;
                return std::nullopt;
            }
            if (!system_font_height(w, h)) {
                error = "uirdump: --pixels takes one of the displays 640x480, 640x350, 720x348";
                return std::nullopt;
            }
            o.pixels = {w, h};
        } else if (!arg.empty() && arg[0] != '-' && o.input.empty()) {
            o.input = arg;
        } else {
            error = usage;
            return std::nullopt;
        }
    }
    if (o.input.empty() || (o.panel_id && o.menu_bar_id) || (o.pixels && !o.panel_id)) {
        error = usage;
        return std::nullopt;
    }
    return o;
}

// Pictures go to files beside the output, or into the description as hex.
description::FileSink picture_sink(const std::string& output) {
    if (output.empty()) return {};
    const fs::path out(output);
    return [out](const std::string& name, const std::vector<std::uint8_t>& data) {
        const std::string file = out.stem().string() + "." + name;
        std::ofstream f(out.parent_path() / file, std::ios::binary | std::ios::trunc);
        f.write(reinterpret_cast<const char*>(data.data()), static_cast<std::streamsize>(data.size()));
        return f ? file : std::string();
    };
}

// What a dump holds, or the error of the load that failed and what it loaded.
struct Dumped {
    Json doc;
    std::optional<LoadError> error;
    std::string what;  // "panel N: ", "menu bar N: " or ""
};

// One panel as the kit loads it, with its pictures; with `pixels` also as
// it is laid out on that display.
Dumped dump_panel(const Options& o, ReaderState& state, std::span<const std::uint8_t> bytes,
                  const Result<ResourceFileHeader>& header, const description::FileSink& sink) {
    const int id = *o.panel_id;
    const std::string name = "panel" + std::to_string(id);
    auto loaded = load_panel_record(state, o.input, id);
    if (!loaded.ok()) return {{}, loaded.error(), "panel " + std::to_string(id) + ": "};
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
    if (!bar.ok()) return {{}, bar.error(), "menu bar " + std::to_string(id) + ": "};
    Dumped d;
    d.doc["header"] = description::header_to_json(header.value());
    d.doc["menu_bar"] = description::menu_bar_to_json(bar.value());
    return d;
}

// The whole file, as the description that uirc compiles back into it.
Dumped dump_file(std::span<const std::uint8_t> bytes, const std::string& opened,
                 const Result<ResourceFileHeader>& header, const description::FileSink& sink) {
    auto file = read_resource_file(bytes, opened);
    if (!file.ok()) return {{}, file.error(), ""};
    return {description::to_json(file.value(), &header.value(), sink), std::nullopt, ""};
}

// The dump on standard output or into the output file; the exit status.
int write_output(const std::string& output, const Json& doc) {
    const std::string text = description::pretty(doc);
    if (output.empty()) {
        std::cout << text;
        return std::cout ? 0 : 1;
    }
    std::ofstream out(output, std::ios::trunc);
    out << text;
    if (!out.flush()) {
        std::cerr << output << ": cannot be written\n";
        return 1;
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    std::string error;
    const std::optional<Options> options = parse_arguments(argc, argv, error);
    if (!options) {
        std::cerr << error << "\n";
        return 1;
    }
    const Options& o = *options;

    ReaderState state;  // the kit's defaults: a 640 x 480 display
    std::string opened;
    auto bytes = read_resource_bytes(state, o.input, &opened);
    if (!bytes.ok()) return load_failed(o.input, "", bytes.error());
    // Every load checks the header first: its value is read only after one succeeded.
    const auto header = read_file_header(bytes.value());

    const description::FileSink sink = picture_sink(o.output);
    const Dumped dumped = o.panel_id      ? dump_panel(o, state, bytes.value(), header, sink)
                          : o.menu_bar_id ? dump_menu_bar(o, state, header)
                                          : dump_file(bytes.value(), opened, header, sink);
    if (dumped.error) return load_failed(o.input, dumped.what, *dumped.error);
    return write_output(o.output, dumped.doc);
}
