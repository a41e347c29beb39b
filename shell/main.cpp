// The simulator's entry: its options are read before the kit opens a display,
// so that --help, --version and a bad option never open a window.

#include <getopt.h>

#include <string>

#include "shell/shell.h"
#include "options/command_line.h"
#include "experiment/protocol.h"

namespace {

constexpr const char* usage_text =
    "usage: endplate [--seed N] [FILE]\n"
    "       endplate --help | --version\n"
    "\n"
    "A teaching simulator of the neuromuscular junction: set the bath and the\n"
    "drugs, stimulate the nerve or the muscle fibre, watch the membrane potential,\n"
    "keep, print and save sweeps.\n"
    "\n"
    "  --seed N    start the random stream that draws the quanta and the\n"
    "              miniatures from seed N (0 to 18446744073709551615), so that\n"
    "              each student sees results of their own; a \"seed N\" line in\n"
    "              the hardcopy profile or an exercise does the same, and this\n"
    "              option wins (the exercise wins over the profile).\n"
    "              Without a seed every start draws the same stream.\n"
    "  FILE        an exercise (its first line \"# endplate exercise 1\") to work,\n"
    "              or a saved session to go on with: it replays to where it\n"
    "              stopped, with its own seed whatever name is typed\n"
    "  --help      this text\n"
    "  --version   the program's name and version\n"
    "\n"
    "Environment: ENDPLATE_DISPLAY=headless with ENDPLATE_SCRIPT runs without a\n"
    "window; ENDPLATE_VIDEO_MODE, ENDPLATE_CACHE_DIR and ENDPLATE_GLYPH_FILE choose\n"
    "the display and the fonts (see endplate(1)).\n"
    "\n"
    "Exit status: 0 left, 1 could not start, 2 a bad option or script, 3 the\n"
    "headless script ended while the program waited for input.\n";

// -1 to go on, or the exit status.
int read_options(int argc, char** argv, endplate::shell::StartOptions& options) {
    const endplate::command_line::CommandLine line("endplate", usage_text);
    enum : int { opt_seed = 256 };
    static const option long_options[] = {
        {"seed", required_argument, nullptr, opt_seed},
        endplate::command_line::help_option,
        endplate::command_line::version_option,
        {nullptr, 0, nullptr, 0},
    };
    opterr = 0;
    for (;;) {
        const int c = getopt_long(argc, argv, ":h", long_options, nullptr);
        if (c == -1) break;
        switch (c) {
        case opt_seed: {
            std::uint64_t seed = 0;
            if (!endplate::run::read_seed(optarg, seed)) {
                return line.bad("--seed takes a whole number from " + std::string(endplate::run::seed_range) +
                                   ", not \"" + optarg + "\"");
            }
            options.seed = seed;
            break;
        }
        default: return line.shared_option(c, argv);
        }
    }
    if (argc - optind > 1) return line.unexpected_argument(argv[optind + 1]);
    if (optind < argc) {
        std::string error;
        if (!endplate::shell::read_start_file(argv[optind], options.file, error)) return line.fail(error, 2);
    }
    return -1;
}

}  // namespace

int main(int argc, char** argv) {
    return endplate::command_line::guarded_main("endplate", [&] {
        endplate::shell::StartOptions options;
        // Any status from 0 up is final, 0 included; only -1 goes on to construct the kit and run
        // the simulator.
        if (const int status = read_options(argc, argv, options); status >= 0) return status;
        endplate::ui::Kit kit;
        return endplate::shell::run(kit, options);
    });
}
