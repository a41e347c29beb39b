#include "program_runner.h"

#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <fstream>
#include <sstream>

namespace endplate::shell::testing {

namespace fs = std::filesystem;

ProgramRun run_program(const std::string& script, const std::string& environment) {
    ProgramRun run;
    std::string dir_template = (fs::temp_directory_path() / "endplate-session-XXXXXX").string();
    run.directory = ::mkdtemp(dir_template.data());
    std::ofstream(run.directory / "session.script") << script;

    // The glyph cache lives in the run's folder: no run sees another's.
    std::string command = "cd '" + run.directory.string() +
                          "' && env ENDPLATE_DISPLAY=headless ENDPLATE_SCRIPT=session.script ENDPLATE_CACHE_DIR=glyph-cache ";
    std::istringstream vars(environment);
    for (std::string line; std::getline(vars, line);)
        if (!line.empty()) command += "'" + line + "' ";
    command += "'" ENDPLATE_PROGRAM "' 2>&1";
    FILE* pipe = ::popen(command.c_str(), "r");
    if (pipe == nullptr) return run;
    std::array<char, 4096> buffer;
    while (std::size_t n = std::fread(buffer.data(), 1, buffer.size(), pipe)) run.output.append(buffer.data(), n);
    int status = ::pclose(pipe);
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return run;
}

nlohmann::json read_dump(const ProgramRun& run, const std::string& name) {
    std::ifstream in(run.directory / name);
    if (!in) return nullptr;
    return nlohmann::json::parse(in, nullptr, false);
}

const nlohmann::json* find_panel(const nlohmann::json& dump, const std::string& title) {
    if (!dump.is_object() || !dump.contains("panels")) return nullptr;
    for (const auto& p : dump["panels"])
        if (p.value("title", "") == title) return &p;
    return nullptr;
}

const nlohmann::json* find_control(const nlohmann::json& panel, int id) {
    if (!panel.contains("controls")) return nullptr;
    for (const auto& c : panel["controls"])
        if (c.value("id", -1) == id) return &c;
    return nullptr;
}

}  // namespace endplate::shell::testing
