// Saving results: the kept sweeps as CSV and the session as a protocol, each
// a numbered file of its own in the folder the printouts go to.

#include <cstdint>
#include <span>
#include <string>
#include <variant>

#include "platform/cp437.h"
#include "platform/hardcopy.h"
#include "platform/paths.h"
#include "shell/shell.h"
#include "experiment/formats.h"
#include "experiment/output.h"

namespace endplate::shell {

namespace {

// Saved results go where the printouts go: the folder of the hardcopy
// profile's device, else (a spooler, no device, a profile that cannot be
// read) the output folder.
std::string results_folder() {
    const auto profile = platform::load_profile();
    if (const auto* p = std::get_if<platform::HardcopyProfile>(&profile)) return platform::printout_folder(*p);
    return platform::output_folder();
}

// What went wrong, without the folder when the reason names it first
// ("cannot make a file in FOLDER: No such file or directory"), so that the
// message can name the folder once and keep the cause whole.
std::string cause_in(const std::string& reason, const std::string& folder) {
    const std::string named = folder + ": ";
    const std::size_t at = reason.find(named);
    return at == std::string::npos ? std::string() : reason.substr(at + named.size());
}

}  // namespace

void save_numbered(App& app, std::string_view pattern, const std::string& text, const std::string& what) {
    const std::span<const std::uint8_t> bytes(reinterpret_cast<const std::uint8_t*>(text.data()), text.size());
    const std::string folder = results_folder();
    const std::string placed = (folder.ends_with('/') ? folder : folder + "/") + std::string(pattern);
    std::string reason;
    // The message names the file or folder from "~" or whole, shortened from
    // its front when the message is too long for the popup; the reason for a
    // failure is always shown whole.
    if (const auto path = platform::write_numbered_file(placed, bytes, &reason)) {
        app.kit.show_message_naming(what + " saved in " + *path, *path);
    } else {
        const std::string cause = cause_in(reason, folder);
        if (cause.empty())
            app.kit.show_message_naming(what + " not saved: " + reason, folder);
        else
            app.kit.show_message_naming(what + " not saved in " + folder + ": " + cause, folder);
    }
}

void save_sweeps(App& app) {
    const std::vector<run::KeptSweep> sweeps = app.session.sweeps_to_save(app.model);
    if (sweeps.empty()) {
        app.kit.show_message("No sweep to save yet: stimulate first.");
        return;
    }
    run::CsvHeading heading;
    heading.student = platform::cp437_to_utf8(app.state.student_name);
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
    save_numbered(app, saved_session_pattern, app.session.protocol_text(app.model, app.state.student_name), "Session");
}

}  // namespace endplate::shell
