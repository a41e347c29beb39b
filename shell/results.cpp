// Saving results: the kept sweeps as CSV and the session as a protocol, each
// a numbered file of its own in the folder the printouts go to.

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <span>
#include <string>
#include <system_error>

#include "experiment/formats.h"
#include "experiment/output.h"
#include "ui/controls/kit/files.h"
#include "shell/shell.h"

namespace endplate::shell {

namespace {

// The kit's message popup shows this many characters on the 640-pixel
// displays.
constexpr std::size_t message_room = 72;

// The path as the student finds it: from the current directory, else from
// the home folder as "~/...".
std::string shown_path(const std::string& path) {
    std::error_code error;
    std::string here = std::filesystem::current_path(error).string();
    if (!here.ends_with('/')) here += '/';  // the root folder ends with one already
    if (!error && path.starts_with(here)) return path.substr(here.size());
    const char* home = std::getenv("HOME");
    if (home != nullptr && *home != '\0' && path.starts_with(std::string(home) + "/")) {
        // Appended rather than added to the literal: GCC 12 warns falsely
        // (-Wrestrict) about a literal added to a string when it optimises.
        return std::string("~").append(path, std::string(home).size());
    }
    return path;
}

// A message that the popup shows whole: a path too long keeps its end.
std::string message_with_path(const std::string& lead, std::string path) {
    if (lead.size() + path.size() > message_room && lead.size() + 4 < message_room) {
        path = "..." + path.substr(path.size() - (message_room - lead.size() - 3));
    }
    return lead + path;
}

bool save(App& app, std::string_view pattern, const std::string& text, const std::string& what) {
    const std::span<const std::uint8_t> bytes(reinterpret_cast<const std::uint8_t*>(text.data()), text.size());
    std::string reason;
    if (const auto path = ui::write_numbered_file(pattern, bytes, &reason)) {
        app.kit.show_message(message_with_path(what + " saved in ", shown_path(*path)));
        return true;
    }
    app.kit.show_message(what + " not saved: " + reason);
    return false;
}

}  // namespace

void save_sweeps(App& app) {
    const std::vector<run::KeptSweep> sweeps = app.session.sweeps_to_save(app.model);
    if (sweeps.empty()) {
        app.kit.show_message("No sweep to save yet: stimulate first.");
        return;
    }
    std::string text;
    run::Output out(text);
    run::write_csv(out, sweeps);
    out.flush();
    save(app, saved_sweeps_pattern, text, "Sweeps");
}

void save_session(App& app) {
    if (app.session.empty()) {
        app.kit.show_message("Nothing to save yet: the session holds no command.");
        return;
    }
    if (save(app, saved_session_pattern, app.session.protocol_text(app.model, app.state.student_name), "Session"))
        app.state.sweeps_saved = app.session.sweep_count();
}

void save_session_on_terminal(App& app) {
    if (app.session.sweep_count() <= app.state.sweeps_saved) return;
    const std::string text = app.session.protocol_text(app.model, app.state.student_name);
    const std::span<const std::uint8_t> bytes(reinterpret_cast<const std::uint8_t*>(text.data()), text.size());
    std::string reason;
    if (const auto path = ui::write_numbered_file(saved_session_pattern, bytes, &reason)) {
        app.state.sweeps_saved = app.session.sweep_count();
        std::fprintf(stderr, "endplate: the session was saved in %s\n", path->c_str());
    } else {
        std::fprintf(stderr, "endplate: the session could not be saved: %s\n", reason.c_str());
    }
}

}  // namespace endplate::shell
