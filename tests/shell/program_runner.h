#pragma once

// Runs the simulator on the headless back-end with a script and reads what
// it leaves behind.

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

namespace endplate::shell::testing {

struct ProgramRun {
    int status = -1;
    std::string output;  // standard output and standard error
    std::filesystem::path directory;  // where the script ran; dumps and screenshots land here
};

struct RunSetup {
    // Variables added to the environment ("NAME=value", one a line). Each
    // run has a home folder of its own (the run's home/, not made) and no
    // XDG_CONFIG_HOME or XDG_DOCUMENTS_DIR, so that no profile of the user
    // running the tests is read; a line here can give them.
    std::string environment;
    // Shell words after the program's name.
    std::string arguments;
    // The current directory of the program; empty for the run's directory.
    // The script, the glyph cache and the home folder stay in the run's
    // directory.
    std::string working_directory;
};

// Writes `script` into a fresh directory and runs the program there.
ProgramRun run_program(const std::string& script, const RunSetup& setup);
ProgramRun run_program(const std::string& script, const std::string& environment = "");

// The name prompt answered, then `body`, then the exit.
std::string session(const std::string& body, const std::string& name = "Ada");

// A command line run by the shell, its two outputs apart.
struct CommandRun {
    int status = -1;
    std::string out;
    std::string err;
};
CommandRun run_command(const std::string& command_line);
// The runner (endplate-run) with `arguments`: its standard output; a status
// other than 0 fails the test.
std::string runner(const std::string& arguments);

// A file's bytes; empty when it cannot be read.
std::string slurp(const std::filesystem::path& path);
// A CSV table as the runner and the simulator write it: the comment lines
// ('#' first), then the header's column names, then the rows, both as named
// cells a row and as each column's cells in order. Cells are split at every
// comma; quotes are not read.
struct Table {
    std::vector<std::string> comments;
    std::vector<std::string> names;
    std::vector<std::map<std::string, std::string>> rows;
    std::map<std::string, std::vector<std::string>> columns;
};
Table read_table(const std::string& text);

nlohmann::json read_dump(const ProgramRun& run, const std::string& name);

// The shown panel whose title is `title`, and one of its controls.
const nlohmann::json* find_panel(const nlohmann::json& dump, const std::string& title);
const nlohmann::json* find_control(const nlohmann::json& panel, int id);

inline const std::string main_title = "Endplate: the neuromuscular junction";
// A control of the main panel (null when the dump has none); the status
// text; the readout as a number (NaN when it shows none).
const nlohmann::json& main_control(const nlohmann::json& dump, int id);
std::string status_text(const nlohmann::json& dump);
double readout(const nlohmann::json& dump);

// A test that runs the program: each run replaces the last, and the last
// run's directory is removed unless the test failed, so that it can be looked
// at.
class ProgramTest : public ::testing::Test {
protected:
    void TearDown() override {
        if (!run_.directory.empty() && !HasFailure()) std::filesystem::remove_all(run_.directory);
    }
    const ProgramRun& run(const std::string& script, const RunSetup& setup = {}) {
        if (!run_.directory.empty()) std::filesystem::remove_all(run_.directory);
        run_ = run_program(script, setup);
        return run_;
    }
    nlohmann::json dump(const std::string& name) { return read_dump(run_, name); }
    std::filesystem::path at(const std::string& name) const { return run_.directory / name; }
    ProgramRun run_;
};

}  // namespace endplate::shell::testing
