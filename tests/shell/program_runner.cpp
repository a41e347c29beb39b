#include "program_runner.h"

#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>
#include <utility>

namespace endplate::shell::testing {

namespace fs = std::filesystem;

ProgramRun run_program(const std::string& script, const RunSetup& setup) {
    ProgramRun run;
    std::string dir_template = (fs::temp_directory_path() / "endplate-session-XXXXXX").string();
    run.directory = ::mkdtemp(dir_template.data());
    // The temporary stream is closed at the end of this statement, so the script is complete on
    // disk before the program starts.
    std::ofstream(run.directory / "session.script") << script;

    // The glyph cache lives in the run's folder: no run sees another's.
    const std::string dir = run.directory.string();
    const std::string cwd = setup.working_directory.empty() ? dir : setup.working_directory;
    std::string command = "cd '" + cwd + "' && env -u XDG_CONFIG_HOME -u XDG_DOCUMENTS_DIR HOME='" + dir +
                          "/home' ENDPLATE_DISPLAY=headless ENDPLATE_SCRIPT='" + dir +
                          "/session.script' ENDPLATE_CACHE_DIR='" + dir + "/glyph-cache' ";
    // These follow the defaults on env's command line, and a later assignment wins: a HOME line
    // here replaces the one above, and an XDG variable is set again after its -u.
    std::istringstream vars(setup.environment);
    for (std::string line; std::getline(vars, line);)
        if (!line.empty()) command += "'" + line + "' ";
    command += "'" ENDPLATE_PROGRAM "' " + setup.arguments + " 2>&1";
    FILE* pipe = ::popen(command.c_str(), "r");
    if (pipe == nullptr) return run;
    // The pipe is read to its end before pclose, so a program with much output is neither blocked
    // nor cut off.
    std::array<char, 4096> buffer;
    while (std::size_t n = std::fread(buffer.data(), 1, buffer.size(), pipe)) run.output.append(buffer.data(), n);
    int status = ::pclose(pipe);
    // The code comes packed in a wait status and has to be unpacked; -1 stands for an end without
    // an exit code.
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return run;
}

ProgramRun run_program(const std::string& script, const std::string& environment) {
    return run_program(script, RunSetup{environment, "", ""});
}

std::string session(const std::string& body, const std::string& name) {
    return "text " + name + "\nkey Enter\npasses 2\n" + body + "\nkey Alt+X\npasses 1\nkey Enter\n";
}

CommandRun run_command(const std::string& command_line) {
    CommandRun run;
    std::string dir_template = (fs::temp_directory_path() / "endplate-command-XXXXXX").string();
    const fs::path dir = ::mkdtemp(dir_template.data());
    const int status = std::system((command_line + " >'" + (dir / "out").string() + "' 2>'" + (dir / "err").string() + "'").c_str());
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    run.out = slurp(dir / "out");
    run.err = slurp(dir / "err");
    fs::remove_all(dir);
    return run;
}

std::string runner(const std::string& arguments) {
    const CommandRun r = run_command("'" ENDPLATE_RUN "' " + arguments);
    EXPECT_EQ(r.status, 0) << arguments << ": " << r.err;
    return r.out;
}

std::string slurp(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

Table read_table(const std::string& text) {
    Table t;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        if (line.starts_with("#")) {
            t.comments.push_back(line);
            continue;
        }
        std::vector<std::string> cells;
        std::size_t start = 0;
        for (std::size_t comma; (comma = line.find(',', start)) != std::string::npos; start = comma + 1)
            cells.push_back(line.substr(start, comma - start));
        cells.push_back(line.substr(start));
        if (t.names.empty()) {
            t.names = cells;
            continue;
        }
        std::map<std::string, std::string> row;
        for (std::size_t i = 0; i < cells.size() && i < t.names.size(); ++i) {
            row[t.names[i]] = cells[i];
            t.columns[t.names[i]].push_back(cells[i]);
        }
        t.rows.push_back(std::move(row));
    }
    return t;
}

nlohmann::json read_dump(const ProgramRun& run, const std::string& name) {
    std::ifstream in(run.directory / name);
    if (!in) return nullptr;
    // With exceptions off, bad JSON gives a discarded value. Like the null for a file that cannot
    // be opened, it is no object, so find_panel answers nullptr for both.
    return nlohmann::json::parse(in, nullptr, false);
}

const nlohmann::json* find_panel(const nlohmann::json& dump, const std::string& title) {
    if (!dump.is_object() || !dump.contains("panels")) return nullptr;
    for (const auto& p : dump["panels"])
        if (p.contains("title") && p["title"].is_string() && p["title"] == title) return &p;  // a popup has none
    return nullptr;
}

const nlohmann::json* find_control(const nlohmann::json& panel, int id) {
    if (!panel.contains("controls")) return nullptr;
    for (const auto& c : panel["controls"])
        if (c.value("id", -1) == id) return &c;
    return nullptr;
}

const nlohmann::json& main_control(const nlohmann::json& dump, int id) {
    // Static, so that the reference returned for a missing control stays valid.
    static const nlohmann::json none;
    const nlohmann::json* panel = find_panel(dump, main_title);
    if (panel == nullptr) return none;
    const nlohmann::json* c = find_control(*panel, id);
    return c != nullptr ? *c : none;
}

std::string status_text(const nlohmann::json& dump) { return main_control(dump, 1).value("value", ""); }

double readout(const nlohmann::json& dump) {
    const std::string text = main_control(dump, 2).value("value", "");
    char* end = nullptr;
    const double value = std::strtod(text.c_str(), &end);
    // strtod leaves `end` at the start when it finds no number, which tells a shown 0 from no
    // readout. Text after a number is ignored.
    return end != text.c_str() ? value : std::nan("");
}

}  // namespace endplate::shell::testing
