// fontbake: rasterises the kit's font slots of every display with FreeType
// and writes them as one glyph file, for builds that have no FreeType (the
// web build embeds the file and draws the same pixels as the native one).

#include <string>
#include <vector>

#include "options/command_line.h"
#include "platform/drawing/display.h"
#include "platform/drawing/glyph_file.h"
#include "platform/files/files.h"

using namespace endplate::platform;
using endplate::command_line::CommandLine;

namespace {

constexpr const char* usage_text =
    "usage: fontbake [--font-dir DIR] [--display NAME]... -o FILE\n"
    "       fontbake --help | --version\n"
    "\n"
    "Rasterises the user-interface kit's fonts with FreeType and writes their\n"
    "glyphs as one glyph file, which builds without FreeType draw from.\n"
    "\n"
    "  -o FILE          the glyph file to write\n"
    "  --font-dir DIR   take the font files from DIR instead of those fontconfig\n"
    "                   knows\n"
    "  --display NAME   bake the fonts of display 640x480, 640x350 or 720x348\n"
    "                   (again for more; the default is all three)\n"
    "  --help           this text\n"
    "  --version        the program's name and version\n"
    "\n"
    "Exit status: 0 written, 1 the fonts could not be baked or the file could not\n"
    "be written, 2 a bad option.\n";

struct Options {
    // An empty font_dir means that --font-dir was not given, and an empty output that -o is still
    // missing.
    std::string output, font_dir;
    std::vector<DisplayMode> displays;
};

// -1 to go on, or the exit status.
int read_options(int argc, char** argv, const CommandLine& line, Options& o) {
    // Numbering from 256 keeps these clear of the short options' character codes and of the shared
    // --version value, 0x1000, so each case in the switch is distinct.
    enum : int { opt_font_dir = 256, opt_display };
    static const option long_options[] = {
        {"font-dir", required_argument, nullptr, opt_font_dir},
        {"display", required_argument, nullptr, opt_display},
        endplate::command_line::help_option,
        endplate::command_line::version_option,
        {nullptr, 0, nullptr, 0},
    };
    opterr = 0;
    // The leading ':' makes getopt_long return ':' for a missing value instead of '?', which lets
    // shared_option tell the two mistakes apart.
    for (int c; (c = getopt_long(argc, argv, ":ho:", long_options, nullptr)) != -1;) {
        switch (c) {
        // A repeated -o replaces the earlier one, whereas --display adds to a list.
        case 'o': o.output = optarg; break;
        case opt_font_dir: o.font_dir = optarg; break;
        case opt_display: {
            const auto display = display_by_name(optarg);
            if (!display)
                return line.bad(std::string("unknown display \"") + optarg + "\" (640x480, 640x350 or 720x348)");
            // Displays are kept in the order given, and a name given twice is listed twice.
            o.displays.push_back(*display);
            break;
        }
        default: return line.shared_option(c, argv);
        }
    }
    // Checked before the missing -o, so a stray file name is reported as such.
    if (optind < argc) return line.unexpected_argument(argv[optind]);
    if (o.output.empty()) return line.bad("give the file to write with -o");
    return -1;
}

int bake(int argc, char** argv) {
    const CommandLine line("fontbake", usage_text);
    Options o;
    // A status of 0 also ends the run here: --help and --version have done their work and need no
    // -o.
    if (const int status = read_options(argc, argv, line, o); status >= 0) return status;
    // Filled in only after parsing. Defaults set beforehand would stay in the list next to the
    // displays the user names.
    if (o.displays.empty()) o.displays.assign(display_modes().begin(), display_modes().end());

    std::vector<std::uint8_t> bytes;
    std::string error;
    // The glyphs are collected in memory first, so a failed bake returns before the output file is
    // touched.
    if (!bake_glyph_file(o.displays, o.font_dir, bytes, &error)) return line.fail(error);
    if (!write_file(o.output, bytes, &error)) return line.fail("cannot write '" + o.output + "': " + error);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    // An exception from parsing, baking or writing ends as a message and status 1.
    return endplate::command_line::guarded_main("fontbake", [&] { return bake(argc, argv); });
}
