// uirc: compiles a JSON description into a resource file.

#include <cstdio>
#include <filesystem>
#include <string>
#include <string_view>
#include <variant>

#include "platform/files/files.h"
#include "platform/files/text_error.h"
#include "options/command_line.h"
#include "platform/files/files.h"
#include "ui/description/description.h"
#include "ui/resource/regular_file.h"

namespace fs = std::filesystem;
namespace description = endplate::uir::description;
using endplate::command_line::CommandLine;

namespace {

// Compiles a JSON description into a resource file in one straight pass: the options, the text,
// the parsed JSON, the resource model and last the encoded bytes. The steps from reading to
// encoding each return a variant holding a result or an error, and run tests for the error before
// it takes the value with std::get. After the options, the first failure prints one line on stderr
// and ends the run with status 1. The output path is not touched until encoding and the size check
// have both succeeded.
constexpr const char* usage_text =
    "usage: uirc DESCRIPTION.json -o OUT.uir [--format-version N]\n"
    "       uirc --help | --version\n"
    "\n"
    "Compiles a JSON description of panels, their controls and menu bars into a\n"
    "resource file. Pictures and fonts it names are read relative to its folder.\n"
    "\n"
    "  -o OUT.uir            the resource file to write; a run that fails leaves\n"
    "                        the file that was there, or none\n"
    "  --format-version N    the file format version, 2 to 5 (default: the\n"
    "                        description's \"version\", else 5)\n"
    "  --help                this text\n"
    "  --version             the program's name and version\n"
    "\n"
    "Exit status: 0 written, 1 a description that cannot be read or compiled or\n"
    "an output that cannot be written, 2 a bad option.\n";

struct Options {
    std::string input;
    std::string output;
    // Zero is free to mean "not given" because read_options accepts nothing but 2 to 5.
    int format_version = 0;  // 0: the description's
};

int version_with_value(const CommandLine& line, std::string_view value) {
    return line.bad("--version takes no value; the file format version is given with --format-version " +
                    endplate::platform::quote(value));
}

// -1 to go on, or the exit status.
int read_options(int argc, char** argv, const CommandLine& line, Options& o) {
    enum : int { opt_format_version = 256 };
    static const option long_options[] = {
        {"format-version", required_argument, nullptr, opt_format_version},
        endplate::command_line::help_option,
        endplate::command_line::version_option,
        {nullptr, 0, nullptr, 0},
    };
    opterr = 0;
    for (int c; (c = getopt_long(argc, argv, ":ho:", long_options, nullptr)) != -1;) {
        switch (c) {
        case 'o': o.output = optarg; break;
        case opt_format_version: {
            const std::string v = optarg;
            if (v.size() != 1 || v[0] < '2' || v[0] > '5')
                return line.bad("--format-version takes 2, 3, 4 or 5, not \"" + v + "\"");
            o.format_version = v[0] - '0';
            break;
        }
        case endplate::command_line::version:
            // The old spelling of --format-version: refused, so that it
            // neither prints the version nor compiles with the wrong one.
            if (optind < argc && argv[optind][0] != '-') return version_with_value(line, argv[optind]);
            return line.version();
        case '?':
            if (const std::string_view given = argv[optind - 1]; given.starts_with("--version="))
                return version_with_value(line, given.substr(10));
            return line.shared_option(c, argv);
        default: return line.shared_option(c, argv);
        }
    }
    if (optind < argc) o.input = argv[optind++];
    if (optind < argc) return line.unexpected_argument(argv[optind]);
    if (o.input.empty()) return line.bad("give the description to compile");
    if (o.output.empty()) return line.bad("give the file to write with -o");
    return -1;
}

// "FILE: /json/pointer: WHAT", "FILE:LINE:COLUMN: WHAT", or "FILE: WHAT" for
// the whole description.
int description_failed(const std::string& file, description::DescriptionError e) {
    e.file = file;
    std::fprintf(stderr, "%s\n", e.describe().c_str());
    return 1;
}

int run(int argc, char** argv) {
    const CommandLine line("uirc", usage_text);
    Options o;
    if (const int status = read_options(argc, argv, line, o); status >= 0) return status;

    auto text = endplate::platform::read_regular_file(o.input, description::description_size_limit);
    if (const auto* error = std::get_if<endplate::platform::FileError>(&text)) {
        std::fprintf(stderr, "%s: cannot be read: %s\n", o.input.c_str(), error->reason.c_str());
        return 1;
    }
    auto parsed = description::parse_description(std::get<std::string>(text));
    if (const auto* error = std::get_if<description::DescriptionError>(&parsed))
        return description_failed(o.input, *error);
    auto compiled = description::from_json(std::get<description::Json>(parsed), fs::path(o.input).parent_path());
    if (const auto* error = std::get_if<description::DescriptionError>(&compiled))
        return description_failed(o.input, *error);
    auto& file = std::get<endplate::uir::ResourceFile>(compiled);
    if (o.format_version != 0) file.version = static_cast<std::uint16_t>(o.format_version);

    const auto written = endplate::uir::write_resource_file(file);
    if (const auto* error = std::get_if<endplate::uir::WriteError>(&written)) {
        std::fprintf(stderr, "%s: %s\n", o.input.c_str(), error->message.c_str());
        return 1;
    }
    const auto& bytes = std::get<std::vector<std::uint8_t>>(written);
    if (bytes.size() > endplate::uir::resource_file_limit) {
        std::fprintf(stderr, "%s: the resource file would take %zu bytes, more than the %s the kit reads\n",
                     o.input.c_str(), bytes.size(), endplate::platform::describe_size(endplate::uir::resource_file_limit).c_str());
        return 1;
    }
    // A regular file is replaced whole when the new one is complete, so that
    // a failed run leaves the old one or nothing.
    std::string reason;
    if (!endplate::platform::write_file(o.output, bytes, &reason)) {
        std::fprintf(stderr, "%s: cannot be written: %s\n", o.output.c_str(), reason.c_str());
        return 1;
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    return endplate::command_line::guarded_main("uirc", [&] { return run(argc, argv); });
}
