#pragma once

// Runs the simulator on the headless back-end with a script and reads what
// it leaves behind.

#include <filesystem>
#include <string>

#include <nlohmann/json.hpp>

namespace endplate::shell::testing {

struct ProgramRun {
    int status = -1;
    std::string output;  // standard output and standard error
    std::filesystem::path directory;  // where the script ran; dumps and screenshots land here
};

// Writes `script` into a fresh directory and runs the program there.
// `environment` adds variables ("NAME=value", one a line).
ProgramRun run_program(const std::string& script, const std::string& environment = "");

nlohmann::json read_dump(const ProgramRun& run, const std::string& name);

// The shown panel whose title is `title`, and one of its controls.
const nlohmann::json* find_panel(const nlohmann::json& dump, const std::string& title);
const nlohmann::json* find_control(const nlohmann::json& panel, int id);

}  // namespace endplate::shell::testing
