#include "shell/exercise.h"

#include <algorithm>
#include <filesystem>
#include <variant>

#include "experiment/results.h"
#include "shell/shell.h"
#include "ui/controls/kit/files.h"
#include "ui/controls/kit/texts.h"

namespace endplate::shell {

namespace {

using run::Action;
using run::Command;

// A saved session is text, one command a line.
constexpr std::size_t max_session_bytes = 4 << 20;
constexpr std::string_view session_first_words = "# endplate session";

std::string located(const std::string& file, int line, const std::string& what) {
    platform::TextError error;
    error.file = file;
    error.line = line;
    error.what = what;
    return error.describe();
}

bool can_show(char32_t c) { return ui::screen_can_show(c); }

// The kit's texts are in the screen's character set; the exercise's are
// UTF-8 the reader checked the screen can show.
std::string screen_text(std::string_view utf8) { return ui::utf8_to_screen_text(utf8); }

// The name typed at the prompt, as UTF-8: the seed takes the same bytes on
// every platform.
std::string utf8_name(std::string_view typed) { return ui::screen_text_to_utf8(typed); }

// The whole regular file, or nothing with one line naming it and why.
std::optional<std::string> read_file(const std::string& path, std::size_t limit, std::string& error) {
    return ui::read_text_file(path, limit, error);
}

bool read_exercise(const std::string& path, const std::string& text, OpenedFile& opened, std::string& error) {
    run::ReadExercise read = run::parse_exercise(text, can_show);
    if (!read.exercise) {
        read.error.file = path;
        error = read.error.describe();
        return false;
    }
    opened.exercise = std::move(read.exercise);
    return true;
}

// The exercise a session names: beside the session, else installed.
std::optional<std::string> find_exercise(const std::string& session_path, const std::string& name) {
    namespace fs = std::filesystem;
    if (name.find('/') != std::string::npos) return std::nullopt;
    const std::string beside = (fs::path(session_path).parent_path() / name).string();
    if (ui::is_readable_file(beside)) return beside;
    return ui::find_data_file("exercises/" + name, nullptr);
}

bool read_session(const std::string& path, const std::string& text, OpenedFile& opened, std::string& error) {
    run::ParsedProtocol session = run::parse_protocol(text);
    if (!session.ok()) {
        session.error.file = path;
        error = session.error.describe();
        return false;
    }
    if (platform::TextError limits = run::check_dialog_limits(session); !limits.what.empty()) {
        limits.file = path;
        error = limits.describe();
        return false;
    }
    const std::string& name = session.origin.exercise;
    const Command* unknown = nullptr;
    for (const Command& c : session.commands) {
        if (c.action == Action::apply_unknown && unknown == nullptr) unknown = &c;
    }
    if (!name.empty()) {
        if (const auto found = find_exercise(path, name)) {
            const auto content = read_file(*found, run::max_exercise_bytes + 1, error);
            if (!content || !read_exercise(*found, *content, opened, error)) return false;
            opened.exercise_name = name;
        }
    }
    if (unknown != nullptr) {
        if (!opened.exercise) {
            error = located(path, unknown->line,
                            "the session applies unknown " + std::string(1, unknown->unknown) +
                                (name.empty() ? std::string(" of an exercise it does not name")
                                              : " of the exercise " + platform::quote(name) +
                                                    ", found neither beside it nor among the installed exercises"));
            return false;
        }
        for (const Command& c : session.commands) {
            if (c.action == Action::apply_unknown && run::find_unknown(opened.exercise->unknowns, c.unknown) == nullptr) {
                error = located(path, c.line, name + " defines no unknown " + std::string(1, c.unknown));
                return false;
            }
        }
    }
    opened.session = std::move(session);
    return true;
}

// ---------------------------------------------------------------- replay

void run_sweep_to(App& app, int steps) {
    auto& m = app.model;
    while (m.sweep.running && run::computed_steps(m) < steps) {
        if (m.sweep.first_step) begin_sweep_display(app);
        const double potential_mv = model::advance_sweep(m);
        if (m.sweep.diverged) {
            app.kit.set_control_value(app.handles.main_panel, PotentialReadout, std::string(diverged_readout));
        } else {
            show_sweep_point(app, potential_mv);
        }
    }
}

// Carries out one command of a session or of the exercise's opening on the
// live program, as the student's command did: the model, the display, the
// session record.
void carry_out(App& app, const Command& c) {
    auto& m = app.model;
    if (run::is_sweep(c.action)) {
        const long count = c.pause_step >= 0 ? 1 : c.count;
        for (long n = 0; n < count; ++n) {
            const SweepProgress before = sweep_progress(m);
            if (c.action == Action::nerve_sweeps) {
                model::start_nerve_sweep(m);
            } else {
                model::start_direct_sweep(m);
            }
            app.session.sweep_started(m, before);
            run_sweep_to(app, c.pause_step >= 0 ? c.pause_step : model::ModelConstants::sweep_steps);
        }
        return;
    }
    if (c.action == Action::resume) {
        run_sweep_to(app, c.pause_step >= 0 ? c.pause_step : model::ModelConstants::sweep_steps);
        return;
    }
    if (c.action == Action::seed) {
        run::apply_setting(m, c);
        app.session.seed(c.seed);
        return;
    }
    const SweepProgress progress = sweep_progress(m);
    run::apply_setting(m, c);
    app.session.command(c, progress);
    note_command(app, c);
}

// The lines the model does not see: a results row is recorded again, a
// range preset chosen again, a sweep kept or the kept ones cleared again.
void carry_out_line(App& app, const run::SessionLine& line) {
    switch (line.kind) {
    case run::SessionLineKind::record: app.session.record_row(line.row); break;
    case run::SessionLineKind::range: choose_range(app, line.range); break;
    case run::SessionLineKind::keep: keep_sweep(app, app.session.keep(app.model)); break;
    case run::SessionLineKind::clear_kept:
        clear_kept_sweeps(app);
        app.session.clear_kept(app.model);
        break;
    }
}

void replay(App& app, const run::ParsedProtocol& session) {
    std::size_t line = 0;
    for (std::size_t i = 0; i <= session.commands.size(); ++i) {
        for (; line < session.session_lines.size() && session.session_lines[line].position == i; ++line) {
            carry_out_line(app, session.session_lines[line]);
        }
        if (i < session.commands.size()) carry_out(app, session.commands[i]);
    }
    // The results table as the session recorded it, measured as the runner
    // measures it (a run of its own, on a model of its own).
    // (std::none_of, not the ranges form, which the page's C++ library lacks.)
    if (std::none_of(session.session_lines.begin(), session.session_lines.end(),
                     [](const run::SessionLine& l) { return l.kind == run::SessionLineKind::record; })) {
        return;
    }
    model::JunctionModel model;
    model::init_model(model);
    run::Conditions conditions = run::start_up_conditions();
    run::RunOptions options;
    if (app.exercise.exercise) options.unknowns = app.exercise.exercise->unknowns;
    app.measure.rows = run::replay_results(model, conditions, session, options).rows;
    renumber_rows(app);
}

bool load_exercise_panel(App& app, std::string_view resource_file, std::string& error) {
    const int handle = app.kit.load_panel(resource_file, ExercisePanelResource);
    if (handle < 0) {
        error = "endplate: " + app.kit.load_problem();
        return false;
    }
    app.exercise.panel = handle;
    const run::Exercise& e = *app.exercise.exercise;
    app.kit.set_panel_title(handle, screen_text(e.title));
    std::string text;
    for (const std::string& line : run::instruction_lines(e.paragraphs)) {
        if (!text.empty()) text += '\n';
        text += screen_text(line);
    }
    app.kit.reset_control(handle, ExerciseText);
    app.kit.set_control_value(handle, ExerciseText, text);
    return true;
}

bool disable_menus(App& app, const std::string& file, std::string& error) {
    for (const run::MenuLock& lock : app.exercise.exercise->disabled) {
        const int rc = lock.command_id ? app.kit.set_menu_item_enabled(static_cast<std::int16_t>(*lock.command_id), false)
                                       : app.kit.set_menu_enabled(screen_text(lock.menu_title), false);
        if (rc < 0) {
            error = "endplate: " + located(file, lock.line,
                                           lock.command_id ? "the menu bar has no item of command id " +
                                                                 std::to_string(*lock.command_id)
                                                           : "the menu bar has no menu " + platform::quote(lock.menu_title));
            return false;
        }
    }
    return true;
}

}  // namespace

bool read_start_file(const std::string& path, OpenedFile& opened, std::string& error) {
    opened = OpenedFile{};
    opened.path = path;
    const auto content = read_file(path, max_session_bytes, error);
    if (!content) return false;
    const std::string& text = *content;
    if (run::looks_like_exercise(text)) {
        opened.exercise_name = std::filesystem::path(path).filename().string();
        return read_exercise(path, text, opened, error);
    }
    if (text.starts_with(session_first_words)) return read_session(path, text, opened, error);
    error = located(path, 1, "neither an exercise (\"" + std::string(run::exercise_first_line) +
                                 "\") nor a saved session (\"" + std::string(session_first_words) + "\")");
    return false;
}

bool begin_session(App& app, std::string_view resource_file,
                   const std::function<std::optional<std::uint64_t>()>& profile_seed, std::string& error) {
    const OpenedFile& file = app.options.file;
    app.exercise.exercise = file.exercise;
    if (file.exercise) {
        const run::Exercise& e = *file.exercise;
        app.exercise.hiding = {e.hide_m_true, e.hide_m_expected, e.hide_regime};
        if (!load_exercise_panel(app, resource_file, error)) return false;
    }
    if (file.session) {
        // The session holds its own seed and start: it replays with them
        // whatever name was typed.
        app.session.set_origin(file.session->origin);
        replay(app, *file.session);
    } else if (file.exercise) {
        const run::Exercise& e = *file.exercise;
        run::ExerciseOrigin origin;
        origin.exercise = file.exercise_name;
        origin.student = utf8_name(app.state.student_name);
        std::optional<std::uint64_t> seed = app.options.seed;
        if (!seed && e.seed_rule != run::SeedRule::none) {
            seed = run::exercise_seed_for(e, origin.student);
            origin.seed_derived = e.seed_rule == run::SeedRule::per_student;
            origin.exercise_seed = e.seed;
        }
        if (!seed) seed = profile_seed();
        app.session.set_origin(origin);
        for (const Command& c : run::opening_commands(e, seed)) carry_out(app, c);
    } else if (const auto seed = profile_seed()) {
        model::seed_random_stream(app.model.random, *seed);
        app.session.seed(*seed);
    }
    if (!file.exercise) {
        // Without an exercise its Help item has nothing to show.
        app.kit.set_menu_item_enabled(show_exercise_command, false);
        return true;
    }
    if (!disable_menus(app, file.exercise_name.empty() ? file.path : file.exercise_name, error)) return false;
    show_instructions(app);
    return true;
}

void note_command(App& app, const Command& command) {
    run::apply_to_conditions(app.exercise.own, command);
    if (app.exercise.exercise && !app.exercise.exercise->unknowns.empty()) {
        run::set_model_drugs(app.model, app.exercise.own, app.exercise.exercise->unknowns);
    }
}

namespace {

bool has_unknown(const App& app, Action drug) {
    if (!app.exercise.exercise) return false;
    for (const run::UnknownDrug& u : app.exercise.exercise->unknowns) {
        if (u.drug == drug && (app.exercise.own.unknowns & run::unknown_bit(u.letter)) != 0) return true;
    }
    return false;
}

}  // namespace

double own_drug_value(const App& app, Action drug, double model_value) {
    return has_unknown(app, drug) ? app.exercise.own.values[static_cast<std::size_t>(drug)] : model_value;
}

model::DrugConcentrations shown_drugs(const App& app) {
    model::DrugConcentrations drugs = app.model.drugs;
    for (const run::SettingInfo& s : run::settings()) {
        if (s.group != run::SettingGroup::drugs) continue;
        double& field = drugs.*run::drug_field(s.action);
        field = own_drug_value(app, s.action, field);
    }
    return drugs;
}

std::string status_first_line(const App& app) {
    const std::string letters = run::unknown_letters(app.exercise.own.unknowns);
    if (letters.empty()) return app.state.student_name;
    const std::string note = "(" + letters + " applied)";
    return app.state.student_name.empty() ? note : app.state.student_name + " " + note;
}

void show_instructions(App& app) {
    if (app.exercise.panel >= 0) show_info_panel(app, app.exercise.panel);
}

}  // namespace endplate::shell
