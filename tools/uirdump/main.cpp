// uirdump: prints a resource file as the JSON description that uirc reads,
// or one panel or menu bar as the kit loads it.

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>

#include "tools/uirc/description.h"
#include "ui/resource/reader.h"

namespace fs = std::filesystem;
using namespace endplate::uir;
using description::Json;

namespace {

int usage() {
    std::cerr << "usage: uirdump FILE.uir [-o OUT.json] [--panel N [--pixels WxH] | --menu-bar N]\n";
    return 1;
}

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

}  // namespace

int main(int argc, char** argv) {
    std::string input, output;
    std::optional<int> panel_id, menu_bar_id;
    std::optional<std::pair<int, int>> pixels;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        int n = 0;
        if (arg == "-o" && i + 1 < argc) {
            output = argv[++i];
        } else if (arg == "--panel" && i + 1 < argc && parse_int(argv[i + 1], n)) {
            panel_id = n;
            ++i;
        } else if (arg == "--menu-bar" && i + 1 < argc && parse_int(argv[i + 1], n)) {
            menu_bar_id = n;
            ++i;
        } else if (arg == "--pixels" && i + 1 < argc) {
            const std::string size = argv[++i];
            const auto x = size.find('x');
            int w = 0, h = 0;
            if (x == std::string::npos || !parse_int(size.substr(0, x), w) || !parse_int(size.substr(x + 1), h))
                return usage();
            if (!system_font_height(w, h)) {
                std::cerr << "uirdump: --pixels takes one of the displays 640x480, 640x350, 720x348\n";
                return 1;
            }
            pixels = {w, h};
        } else if (!arg.empty() && arg[0] != '-' && input.empty()) {
            input = arg;
        } else {
            return usage();
        }
    }
    if (input.empty() || (panel_id && menu_bar_id) || (pixels && !panel_id)) return usage();

    // Pictures go to files beside the output, or into the description as hex.
    description::FileSink sink;
    if (!output.empty()) {
        const fs::path out(output);
        sink = [out](const std::string& name, const std::vector<std::uint8_t>& data) {
            const std::string file = out.stem().string() + "." + name;
            std::ofstream f(out.parent_path() / file, std::ios::binary | std::ios::trunc);
            f.write(reinterpret_cast<const char*>(data.data()), static_cast<std::streamsize>(data.size()));
            return f ? file : std::string();
        };
    }

    ReaderState state;  // the kit's defaults: a 640 x 480 display
    std::string opened;
    auto bytes = read_resource_bytes(state, input, &opened);
    if (!bytes.ok()) return load_failed(input, "", bytes.error());
    auto header = read_file_header(bytes.value());

    Json doc;
    if (panel_id) {
        auto loaded = load_panel_record(state, input, *panel_id);
        if (!loaded.ok()) return load_failed(input, "panel " + std::to_string(*panel_id) + ": ", loaded.error());
        PanelRecord& panel = loaded->panel;
        for (auto& c : panel.controls) {
            if (auto* p = std::get_if<PictureAttributes>(&c.attributes)) {
                auto data = picture_data(bytes.value(), *p);
                if (data.ok()) p->image_data.assign(data->begin(), data->end());
            }
        }
        doc["header"] = description::header_to_json(header.value());
        doc["panel"] = description::panel_to_json(panel, sink, "panel" + std::to_string(*panel_id));
        if (pixels) {
            const int strip = *system_font_height(pixels->first, pixels->second) + 4;
            const int usable = pixels->second - strip;
            convert_panel_to_pixels(panel, pixels->first, usable);
            doc["pixels"] = Json{{"screen_width", pixels->first},
                                 {"screen_height", pixels->second},
                                 {"menu_strip", strip},
                                 {"usable_height", usable},
                                 {"panel", description::panel_to_json(panel, sink, "panel" + std::to_string(*panel_id))}};
        }
    } else if (menu_bar_id) {
        auto bar = load_menu_bar_record(state, input, *menu_bar_id);
        if (!bar.ok()) return load_failed(input, "menu bar " + std::to_string(*menu_bar_id) + ": ", bar.error());
        doc["header"] = description::header_to_json(header.value());
        doc["menu_bar"] = description::menu_bar_to_json(bar.value());
    } else {
        auto file = read_resource_file(bytes.value(), opened);
        if (!file.ok()) return load_failed(input, "", file.error());
        doc = description::to_json(file.value(), &header.value(), sink);
    }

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
