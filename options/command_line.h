#pragma once

// What every program's command line shares. Each program reads its options
// with getopt_long; this gives them one behaviour for the options they all
// take and for the mistakes: --help prints the usage on standard output and
// --version "NAME VERSION", both with status 0 (1 when standard output
// cannot be written), and a bad option or argument prints "NAME: MESSAGE"
// and the usage on standard error, status 2.
//
// A program's loop, with help_option and version_option among its long
// options and a ':' leading its short ones:
//
//     opterr = 0;  // the messages are ours
//     while ((c = getopt_long(argc, argv, ":ho:", long_options, nullptr)) != -1)
//         switch (c) {
//         case 'o': ...
//         default: return line.shared_option(c, argv);
//         }
//     if (optind < argc) return line.unexpected_argument(argv[optind]);

#include <getopt.h>

#include <functional>
#include <string>

namespace endplate::command_line {

// The values getopt_long gives for --help (also -h) and --version.
inline constexpr int help = 'h';
inline constexpr int version = 0x1000;

inline constexpr option help_option{"help", no_argument, nullptr, help};
inline constexpr option version_option{"version", no_argument, nullptr, version};

class CommandLine {
public:
    // `usage` ends with a line end; its first line is "usage: NAME ...".
    CommandLine(std::string program, std::string usage);

    int help() const;
    int version() const;
    // "NAME: MESSAGE" and the usage on standard error; an empty message
    // prints the usage alone. Returns 2.
    int bad(const std::string& message) const;
    // The message for getopt_long's ':' (an option's value is missing) or
    // '?' (an unknown option), after the call that returned it. Returns 2.
    int bad_option(int result, char* const* argv) const;
    // Any getopt_long result the program does not handle itself: --help,
    // --version, or else a refused option (see bad_option).
    int shared_option(int result, char* const* argv) const;
    // "unexpected argument "ARGUMENT"" as bad() prints it. Returns 2.
    int unexpected_argument(const char* argument) const;
    // A message for a fault that is no mistake of the command line
    // ("NAME: MESSAGE" on standard error), with the status it ends with.
    int fail(const std::string& message, int status = 1) const;

    const std::string& program() const { return program_; }
    const std::string& usage() const { return usage_; }

private:
    std::string program_;
    std::string usage_;
};

// Runs a program's `body` so that no exception leaves main: one that escapes
// it prints "NAME: out of memory", "NAME: WHAT" or "NAME: stopped by an
// unexpected error" on standard error, and the program ends with status 1.
// Otherwise the body's status is the program's.
int guarded_main(const std::string& program, const std::function<int()>& body);

}  // namespace endplate::command_line
