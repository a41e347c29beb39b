// Saving results: the kept sweeps as CSV and the session as a protocol, each
// a numbered file of its own in the folder the printouts go to.

#include <cstdint>
#include <cstdio>
#include <span>
#include <string>
#include <vector>

#include "experiment/formats.h"
#include "experiment/output.h"
#include "shell/shell.h"
#include "ui/controls/kit/files.h"
#include "ui/controls/kit/texts.h"

namespace endplate::shell {

namespace {

// What went wrong, without the folder when the reason names it first
// ("cannot make a file in FOLDER: No such file or directory"), so that the
// message can name the folder once and keep the cause whole.
std::string cause_in(const std::string& reason, const std::string& folder) {
    const std::string named = folder + ": ";
    const std::size_t at = reason.find(named);
    return at == std::string::npos ? std::string() : reason.substr(at + named.size());
}

std::span<const std::uint8_t> bytes_of(const std::string& text) {
    return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

}  // namespace

bool save_numbered(App& app, std::string_view pattern, const std::string& text, const std::string& what) {
    const std::string folder = ui::results_folder();
    std::string reason;
    // The message names the file or folder from "~" or whole, shortened from
    // its front when the message is too long for the popup; the reason for a
    // failure is always shown whole.
    if (const auto path = ui::write_numbered_file(pattern, bytes_of(text), &reason)) {
        app.kit.show_message_naming(what + " saved in " + *path, *path);
        return true;
    }
    const std::string cause = cause_in(reason, folder);
    if (cause.empty())
        app.kit.show_message_naming(what + " not saved: " + reason, folder);
    else
        app.kit.show_message_naming(what + " not saved in " + folder + ": " + cause, folder);
    return false;
}

void save_numbered_set(App& app, const std::vector<SavedFile>& files, const std::string& what) {
    std::vector<ui::NumberedFile> numbered;
    for (const SavedFile& f : files) numbered.push_back({f.pattern, bytes_of(f.text)});
    std::string reason;
    if (const auto paths = ui::write_numbered_files(numbered, &reason)) {
        app.kit.show_message_naming(what + " saved in " + paths->front(), paths->front());
    } else {
        app.kit.show_message_naming(what + " not saved: " + reason, ui::results_folder());
    }
}

void save_sweeps(App& app) {
    const std::vector<run::KeptSweep> sweeps = app.session.sweeps_to_save(app.model);
    if (sweeps.empty()) {
        app.kit.show_message("No sweep to save yet: stimulate first.");
        return;
    }
    run::CsvHeading heading;
    heading.student = ui::screen_text_to_utf8(app.state.student_name);
    heading.exercise = app.session.origin().exercise;
    if (const auto seed = app.session.start_seed()) heading.seeds.push_back({*seed, 1});
    std::string text;
    run::Output out(text);
    run::write_csv(out, sweeps, heading);
    out.flush();
    save_numbered(app, saved_sweeps_pattern, text, "Sweeps");
}

void save_session(App& app) {
    if (app.session.empty()) {
        app.kit.show_message("Nothing to save yet: the session holds no command.");
        return;
    }
    if (save_numbered(app, saved_session_pattern, app.session.protocol_text(app.model, app.state.student_name),
                      "Session"))
        app.state.sweeps_saved = app.session.sweep_count();
}

void save_session_on_terminal(App& app) {
    if (app.session.sweep_count() <= app.state.sweeps_saved) return;
    const std::string text = app.session.protocol_text(app.model, app.state.student_name);
    std::string reason;
    if (const auto path = ui::write_numbered_file(saved_session_pattern, bytes_of(text), &reason)) {
        app.state.sweeps_saved = app.session.sweep_count();
        std::fprintf(stderr, "endplate: the session was saved in %s\n", path->c_str());
    } else {
        std::fprintf(stderr, "endplate: the session could not be saved: %s\n", reason.c_str());
    }
}

}  // namespace endplate::shell
