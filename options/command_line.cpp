#include "options/command_line.h"

#include <cstdio>
#include <exception>
#include <new>

#include <endplate/version.h>

namespace endplate::command_line {

namespace {

int print_to_stdout(const std::string& text) {
    std::fputs(text.c_str(), stdout);
    return std::fflush(stdout) == 0 && !std::ferror(stdout) ? 0 : 1;
}

}  // namespace

CommandLine::CommandLine(std::string program, std::string usage)
    : program_(std::move(program)), usage_(std::move(usage)) {}

int CommandLine::help() const { return print_to_stdout(usage_); }

int CommandLine::version() const { return print_to_stdout(program_ + " " + endplate::version + "\n"); }

int CommandLine::bad(const std::string& message) const {
    if (!message.empty()) std::fprintf(stderr, "%s: %s\n", program_.c_str(), message.c_str());
    std::fputs(usage_.c_str(), stderr);
    return 2;
}

int CommandLine::bad_option(int result, char* const* argv) const {
    // getopt_long has moved past the option it refused; a short option in a
    // group ("-xo") is named alone.
    std::string name = argv[optind - 1];
    if (optopt != 0 && !name.starts_with("--")) name = std::string("-") + static_cast<char>(optopt);
    if (result == ':') return bad("option \"" + name + "\" needs a value");
    return bad("unknown option \"" + name + "\"");
}

int CommandLine::shared_option(int result, char* const* argv) const {
    if (result == command_line::help) return help();
    if (result == command_line::version) return version();
    return bad_option(result, argv);
}

int CommandLine::unexpected_argument(const char* argument) const {
    return bad(std::string("unexpected argument \"") + argument + "\"");
}

int CommandLine::fail(const std::string& message, int status) const {
    std::fprintf(stderr, "%s: %s\n", program_.c_str(), message.c_str());
    return status;
}

int guarded_main(const std::string& program, const std::function<int()>& body) {
    try {
        return body();
    } catch (const std::bad_alloc&) {
        std::fprintf(stderr, "%s: out of memory\n", program.c_str());
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s: %s\n", program.c_str(), e.what());
    } catch (...) {
        std::fprintf(stderr, "%s: stopped by an unexpected error\n", program.c_str());
    }
    return 1;
}

}  // namespace endplate::command_line
