// uirc: compiles a JSON description into a resource file.

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>

#include "tools/uirc/description.h"

namespace fs = std::filesystem;
using endplate::uir::description::DescriptionError;
using endplate::uir::description::Json;

namespace {

int usage() {
    std::cerr << "usage: uirc DESCRIPTION.json -o OUT.uir [--version N]\n";
    return 1;
}

}  // namespace

int main(int argc, char** argv) {
    std::string input, output;
    int version = 0;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "-o" && i + 1 < argc) {
            output = argv[++i];
        } else if (arg == "--version" && i + 1 < argc) {
            const std::string v = argv[++i];
            if (v.size() != 1 || v[0] < '2' || v[0] > '5') {
                std::cerr << "uirc: --version must be 2, 3, 4 or 5\n";
                return 1;
            }
            version = v[0] - '0';
        } else if (!arg.empty() && arg[0] != '-' && input.empty()) {
            input = arg;
        } else {
            return usage();
        }
    }
    if (input.empty() || output.empty()) return usage();

    std::ifstream in(input);
    if (!in) {
        std::cerr << input << ": cannot be read\n";
        return 1;
    }
    Json description;
    try {
        description = Json::parse(in, nullptr, true, true);
    } catch (const Json::parse_error& e) {
        std::string what = e.what();
        const auto at = what.find("] ");
        std::cerr << input << ": " << (at == std::string::npos ? what : what.substr(at + 2)) << "\n";
        return 1;
    }

    std::vector<std::uint8_t> bytes;
    try {
        auto file = endplate::uir::description::from_json(description, fs::path(input).parent_path());
        if (version) file.version = static_cast<std::uint16_t>(version);
        bytes = endplate::uir::write_resource_file(file);
    } catch (const DescriptionError& e) {
        std::cerr << input << ": " << (e.where().empty() ? "/" : e.where()) << ": " << e.what() << "\n";
        return 1;
    } catch (const std::invalid_argument& e) {
        std::cerr << input << ": " << e.what() << "\n";
        return 1;
    }

    // Written beside the target and renamed, so that a failed run leaves no half file.
    const std::string temporary = output + ".tmp";
    {
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        if (!out.flush()) {
            std::cerr << output << ": cannot be written\n";
            return 1;
        }
    }
    std::error_code ec;
    fs::rename(temporary, output, ec);
    if (ec) {
        std::cerr << output << ": cannot be written: " << ec.message() << "\n";
        return 1;
    }
    return 0;
}
