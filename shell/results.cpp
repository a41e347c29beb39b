// Saving results: the kept sweeps as CSV and the session as a protocol, each
// a numbered file of its own in the folder the printouts go to.

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <span>
#include <string>
#include <system_error>
#include <vector>


#include "platform/hardcopy.h"
#include "shell/shell.h"
#include "experiment/formats.h"
#include "experiment/output.h"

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

void save(App& app, std::string_view pattern, const std::string& text, const std::string& what) {
    const std::span<const std::uint8_t> bytes(reinterpret_cast<const std::uint8_t*>(text.data()), text.size());
    std::string reason;
    if (const auto path = platform::write_numbered_file(pattern, bytes, &reason)) {
        app.kit.show_message(message_with_path(what + " saved in ", shown_path(*path)));
    } else {
        app.kit.show_message(what + " not saved: " + reason);
    }
}

bool exists(const std::string& path) {
    // A name that cannot be looked at counts as taken.
    std::error_code error;
    return std::filesystem::symlink_status(path, error).type() != std::filesystem::file_type::not_found;
}

// Puts `files` under `names`, none replacing a file; false, with what was
// placed taken back, when one name was taken meanwhile (`taken`) or a write
// failed.
bool place(const std::vector<SavedFile>& files, const std::vector<std::string>& names, std::string& reason,
           bool& taken) {
    std::vector<std::string> placed;
    for (std::size_t i = 0; i < files.size(); ++i) {
        const std::string& text = files[i].text;
        const std::span<const std::uint8_t> bytes(reinterpret_cast<const std::uint8_t*>(text.data()), text.size());
        if (!platform::write_new_file(names[i], bytes, &reason, &taken)) {
            for (const std::string& name : placed) std::filesystem::remove(name);
            return false;
        }
        placed.push_back(names[i]);
    }
    return true;
}

}  // namespace

void save_numbered_set(App& app, const std::vector<SavedFile>& files, const std::string& what) {
    std::string reason = "no free number";
    for (int n = 1; n < 1000; ++n) {
        std::vector<std::string> names;
        bool taken = false;
        for (const SavedFile& f : files) {
            names.push_back(platform::numbered_name(platform::numbered_pattern_in_output_folder(f.pattern), n));
            taken = taken || exists(names.back());
        }
        if (taken) continue;
        bool taken_meanwhile = false;
        if (place(files, names, reason, taken_meanwhile)) {
            app.kit.show_message(message_with_path(what + " saved in ", shown_path(names.front())));
            return;
        }
        if (!taken_meanwhile) break;
    }
    app.kit.show_message(what + " not saved: " + reason);
}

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
    save(app, saved_session_pattern, app.session.protocol_text(app.model, app.state.student_name), "Session");
}

}  // namespace endplate::shell
