// The simulator's entry: its options are read before the kit opens a display,
// so that --help, --version and a bad option never open a window.

#include <getopt.h>

#include <cstdio>
#include <string>

#include <endplate/version.h>

#include "shell/shell.h"
#include "tools/run/protocol.h"

namespace {

constexpr const char* usage_text =
    "usage: endplate [--seed N]\n"
    "       endplate --help | --version\n"
    "\n"
    "A teaching simulator of the neuromuscular junction: set the bath and the\n"
    "drugs, stimulate the nerve or the muscle fibre, watch the membrane potential,\n"
    "keep, print and save sweeps.\n"
    "\n"
    "  --seed N    start the random stream that draws the quanta and the\n"
    "              miniatures from seed N (0 to 18446744073709551615), so that\n"
    "              each student sees results of their own; a \"seed N\" line in\n"
    "              the hardcopy profile does the same, and this option wins.\n"
    "              Without a seed every start draws the same stream.\n"
    "  --help      this text\n"
    "  --version   the program's name and version\n"
    "\n"
    "Environment: ENDPLATE_DISPLAY=headless with ENDPLATE_SCRIPT runs without a\n"
    "window; ENDPLATE_VIDEO_MODE, ENDPLATE_CACHE_DIR and ENDPLATE_GLYPH_FILE choose\n"
    "the display and the fonts (see endplate(1)).\n"
    "\n"
    "Exit status: 0 left, 1 could not start, 2 a bad option or script, 3 the\n"
    "headless script ended while the program waited for input.\n";

int usage_error(const std::string& message) {
    std::fprintf(stderr, "endplate: %s\n", message.c_str());
    std::fputs(usage_text, stderr);
    return 2;
}

int print_and_leave(const char* text) {
    std::fputs(text, stdout);
    return std::fflush(stdout) == 0 && !std::ferror(stdout) ? 0 : 1;
}

// -1 to go on, or the exit status.
int read_options(int argc, char** argv, endplate::shell::StartOptions& options) {
    enum : int { opt_seed = 256, opt_version };
    static const option long_options[] = {
        {"seed", required_argument, nullptr, opt_seed},
        {"help", no_argument, nullptr, 'h'},
        {"version", no_argument, nullptr, opt_version},
        {nullptr, 0, nullptr, 0},
    };
    opterr = 0;
    for (;;) {
        const int c = getopt_long(argc, argv, ":h", long_options, nullptr);
        if (c == -1) break;
        switch (c) {
        case 'h': return print_and_leave(usage_text);
        case opt_version: {
            const std::string line = std::string("endplate ") + endplate::version + "\n";
            return print_and_leave(line.c_str());
        }
        case opt_seed: {
            std::uint64_t seed = 0;
            if (!endplate::run::read_seed(optarg, seed)) {
                return usage_error("--seed takes a whole number from " + std::string(endplate::run::seed_range) +
                                   ", not \"" + optarg + "\"");
            }
            options.seed = seed;
            break;
        }
        case ':': return usage_error(std::string("option \"") + argv[optind - 1] + "\" needs a value");
        default: return usage_error(std::string("unknown option \"") + argv[optind - 1] + "\"");
        }
    }
    if (optind < argc) return usage_error(std::string("unexpected argument \"") + argv[optind] + "\"");
    return -1;
}

}  // namespace

int main(int argc, char** argv) {
    endplate::shell::StartOptions options;
    if (const int status = read_options(argc, argv, options); status >= 0) return status;
    endplate::ui::Kit kit;
    return endplate::shell::run(kit, options);
}
