// fontbake: rasterises the kit's font slots of every display with FreeType
// and writes them as one glyph file, for builds that have no FreeType (the
// web build embeds the file and draws the same pixels as the native one).

#include <cstdio>
#include <string>
#include <vector>

#include "endplate/version.h"
#include "platform/display.h"
#include "platform/files.h"
#include "platform/glyph_file.h"

using namespace endplate::platform;

namespace {

int usage() {
    std::fputs("usage: fontbake [--font-dir DIR] [--display NAME]... -o FILE\n", stderr);
    return 1;
}

}  // namespace

int main(int argc, char** argv) {
    std::string output, font_dir;
    std::vector<DisplayMode> displays;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--version") {
            std::printf("fontbake %s\n", endplate::version);
            return 0;
        }
        if (i + 1 >= argc) return usage();
        if (arg == "-o") {
            output = argv[++i];
        } else if (arg == "--font-dir") {
            font_dir = argv[++i];
        } else if (arg == "--display") {
            const auto display = display_by_name(argv[++i]);
            if (!display) {
                std::fprintf(stderr, "fontbake: unknown display '%s' (640x480, 640x350 or 720x348)\n", argv[i]);
                return 1;
            }
            displays.push_back(*display);
        } else {
            return usage();
        }
    }
    if (output.empty()) return usage();
    if (displays.empty()) displays.assign(display_modes().begin(), display_modes().end());

    std::vector<std::uint8_t> bytes;
    std::string error;
    if (!bake_glyph_file(displays, font_dir, bytes, &error)) {
        std::fprintf(stderr, "fontbake: %s\n", error.c_str());
        return 1;
    }
    if (!write_file(output, bytes, &error)) {
        std::fprintf(stderr, "fontbake: cannot write '%s': %s\n", output.c_str(), error.c_str());
        return 1;
    }
    return 0;
}
