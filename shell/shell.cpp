#include "shell/shell.h"

#include <array>
#include <cstdio>
#include <cstring>

#include "ui/controls/kit/files.h"
#include "ui/controls/kit/texts.h"

namespace endplate::shell {

namespace {

struct PanelLoad {
    int ShellHandles::*handle;
    int resource_id;
};

// The order in which the panels are loaded; the menu bar comes after the
// first four.
constexpr std::array<PanelLoad, 4> first_panels{{{&ShellHandles::stimulus_dialog, StimulusDialogResource},
                                                 {&ShellHandles::main_panel, MainPanelResource},
                                                 {&ShellHandles::info_panel_b, InfoPanelBResource},
                                                 {&ShellHandles::info_panel_a, InfoPanelAResource}}};
constexpr std::array<PanelLoad, 5> last_panels{{{&ShellHandles::ion_dialog, IonDialogResource},
                                                {&ShellHandles::drug_dialog, DrugDialogResource},
                                                {&ShellHandles::measure_panel, MeasurePanelResource},
                                                {&ShellHandles::quantal_panel, QuantalPanelResource},
                                                {&ShellHandles::curve_panel, CurvePanelResource}}};

std::string load_failure(const ui::Kit& kit) {
    // A display that cannot be opened has its own message from the platform.
    if (std::string message = kit.start_up_message(); !message.empty()) return message;
    return "endplate: " + kit.load_problem();
}

void append_line(App& app, const std::string& line) {
    app.kit.set_control_value(app.handles.main_panel, StatusBox, line);
}

// The seed of the command line, else that of the hardcopy profile. A profile
// that cannot be read gives none, and the student is told, since a class
// relies on its seeds being different.
std::optional<std::uint64_t> start_seed(App& app) {
    if (app.options.seed) return app.options.seed;
    const ui::ProfileSeed profile = ui::profile_seed();
    if (!profile.error.empty()) {
        app.kit.show_message_naming("No seed taken: " + profile.error, profile.error_file);
        return std::nullopt;
    }
    if (!profile.refused.empty()) app.kit.show_message(profile.refused);
    return profile.seed;
}

}  // namespace

bool start_up(App& app, std::string& error) {
    // The current directory, beside the program, the installed data folder.
    std::string not_found;
    const auto found = ui::find_data_file(resource_file, &not_found);
    if (!found) {
        error = "endplate: " + not_found;
        return false;
    }
    const std::string& file = *found;
    for (const auto& p : first_panels) {
        int h = app.kit.load_panel(file, p.resource_id);
        if (h < 0) {
            error = load_failure(app.kit);
            return false;
        }
        app.handles.*p.handle = h;
    }
    int bar = app.kit.load_menu_bar(file, menu_bar_resource);
    if (bar < 0) {
        error = load_failure(app.kit);
        return false;
    }
    app.handles.menu_bar = bar;
    for (const auto& p : last_panels) {
        int h = app.kit.load_panel(file, p.resource_id);
        if (h < 0) {
            error = load_failure(app.kit);
            return false;
        }
        app.handles.*p.handle = h;
    }
    app.kit.show_panel(app.handles.main_panel);
    app.kit.ask_string("Please enter your name", app.state.student_name, max_name_length);
    model::init_model(app.model);
    if (!begin_session(app, file, [&] { return start_seed(app); }, error)) return false;
    app.state.quit = 0;
    app.state.status_pending = true;
    return true;
}

void write_status(App& app) {
    const auto& bath = app.model.bath;
    const model::DrugConcentrations drugs = shown_drugs(app);
    append_line(app, status_first_line(app));
    const double na_k[] = {bath.sodium, bath.potassium};
    append_line(app, ui::format_numbers("[Na]= %f[p1]mM, [K]= %f[p1]mM", na_k));
    const double ca_mg[] = {bath.calcium, bath.magnesium};
    append_line(app, ui::format_numbers("[Ca]= %f[p1]mM, [Mg]= %f[p1]mM", ca_mg));
    const double blockers[] = {drugs.tetrodotoxin * 1000000.0, drugs.mu_conotoxin * 1000000.0,
                               drugs.lincomycin * 1000000.0};
    append_line(app, ui::format_numbers("TTX= %f[p1]uM, CTX= %f[p1]uM, LINC= %f[p1]uM", blockers));
    const double others[] = {drugs.tubocurarine * 1000000.0, drugs.diaminopyridine * 1000000.0,
                             drugs.neostigmine * 1000000.0};
    append_line(app, ui::format_numbers("TUB= %f[p1]uM, DAP= %f[p1]uM, NEO= %f[p1]uM", others));
}

namespace {

using run::Action;

struct DrugCommand {
    int id;
    const char* name;
    const char* description;
    double model::DrugConcentrations::*field;
    Action action;  // in the session record
};

// The drug commands with the texts their dialog shows.
constexpr DrugCommand drug_commands[] = {
    {SetTubocurarine, "Tubocurarine", "(Nicotinic cholinoceptor antagonist)", &model::DrugConcentrations::tubocurarine,
     Action::set_tubocurarine},
    {SetTetrodotoxin, "Tetrodotoxin", "(Sodium channel blocker)", &model::DrugConcentrations::tetrodotoxin,
     Action::set_tetrodotoxin},
    {SetNeostigmine, "Neostigmine", "(Cholinesterase inhibitor)", &model::DrugConcentrations::neostigmine,
     Action::set_neostigmine},
    {SetDiaminopyridine, "3,4 diaminopyridine", "(Potassium channel blocker)", &model::DrugConcentrations::diaminopyridine,
     Action::set_diaminopyridine},
    {SetLincomycin, "Lincomycin", "(Endplate ion channel blocker)", &model::DrugConcentrations::lincomycin,
     Action::set_lincomycin},
    {SetMuConotoxin, "Mu-conotoxin", "(Muscle-specific sodium channel blocker)", &model::DrugConcentrations::mu_conotoxin,
     Action::set_mu_conotoxin},
};

struct IonCommand {
    int id;
    const char* name;
    double model::BathConcentrations::*field;
    Action action;
};

constexpr IonCommand ion_commands[] = {
    {SetPotassium, "Potassium", &model::BathConcentrations::potassium, Action::set_potassium},
    {SetSodium, "Sodium", &model::BathConcentrations::sodium, Action::set_sodium},
    {SetCalcium, "Calcium", &model::BathConcentrations::calcium, Action::set_calcium},
    {SetMagnesium, "Magnesium", &model::BathConcentrations::magnesium, Action::set_magnesium},
};

// A dialog's value reaches the session record when it changed the model, to
// the last bit (a drug set to -0 is a change the runner must make too).
bool changed(double before, double after) { return std::memcmp(&before, &after, sizeof before) != 0; }

void record(App& app, Action action, double value, SweepProgress progress) {
    run::Command c;
    c.action = action;
    c.value = value;
    app.session.command(c, progress);
    note_command(app, c);
}

// Commands that change the bath, the drugs or the pulse refresh the status
// text after their action, whatever the outcome of their dialog.
bool refreshes_status(int command) {
    return command == StimulateMuscle || (command >= SetTubocurarine && command <= ClearDrugs) ||
           (command >= SetPotassium && command <= RestoreBath);
}

}  // namespace

void run_command(App& app, int command) {
    auto& m = app.model;
    // Where a running sweep stands while the command runs.
    const SweepProgress progress = sweep_progress(m);
    for (const auto& d : drug_commands) {
        if (d.id != command) continue;
        // The dialog shows and sets the student's own part of the drug.
        double own = own_drug_value(app, d.action, m.drugs.*d.field);
        const double before = own;
        edit_drug_concentration(app, d.name, d.description, own);
        if (changed(before, own)) {
            m.drugs.*d.field = own;
            record(app, d.action, own, progress);
        }
    }
    for (const auto& i : ion_commands) {
        if (i.id != command) continue;
        const double before = m.bath.*i.field;
        edit_ion_concentration(app, i.name, m.bath.*i.field);
        if (changed(before, m.bath.*i.field)) record(app, i.action, m.bath.*i.field, progress);
    }
    switch (command) {
        case StimulateNerve:
            model::start_nerve_sweep(m);
            app.session.sweep_started(m, progress);
            break;
        case StimulateMuscle: {
            const model::DirectStimulus before = m.stimulus;
            const PulseEntry entry = edit_direct_stimulus(app);
            if (changed(before.amplitude, m.stimulus.amplitude))
                record(app, Action::set_amplitude, entry.amplitude_nA, progress);
            if (changed(before.duration, m.stimulus.duration))
                record(app, Action::set_duration, entry.duration_ms, progress);
            app.session.sweep_started(m, progress);
            break;
        }
        case ClearDrugs:
            model::reset_drugs(m);
            record(app, Action::reset_drugs, 0.0, progress);
            break;
        case RestoreBath:
            model::reset_bath(m);
            record(app, Action::reset_bath, 0.0, progress);
            break;
        case KeepSweep: keep_sweep(app, app.session.keep(m)); break;
        case ClearKeptSweeps:
            clear_kept_sweeps(app);
            app.session.clear_kept(m);
            break;
        case QuantalAnalysis: open_quantal_analysis(app); break;
        case SaveSweeps: save_sweeps(app); break;
        case SaveSession: save_session(app); break;
        case MeasureSweeps: open_measure_panel(app); break;
        case PrintScreen: print_screen(app); break;
        case YRangeWide: choose_range(app, run::RangePreset::wide); break;
        case YRangeMedium: choose_range(app, run::RangePreset::medium); break;
        case YRangeNarrow: choose_range(app, run::RangePreset::narrow); break;
        case ShowInfoA: show_info_panel(app, app.handles.info_panel_a); break;
        case ShowInfoB: show_info_panel(app, app.handles.info_panel_b); break;
        case show_exercise_command: show_instructions(app); break;
        case ExitProgram:
            // A popup that could not be shown, or a Quit while it is open (the
            // window closed again), ends the program like Yes.
            app.state.quit = static_cast<std::int16_t>(app.kit.ask_yes_no(exit_question));
            break;
        default: break;
    }
    if (refreshes_status(command)) app.state.status_pending = true;
}

void answer_quit(App& app) {
    if (app.state.quit != 0 || !app.kit.quit_requested()) return;
    // A back-end that ended its input (the script ran out, a screenshot
    // failed) can answer nothing.
    if (app.kit.input_end().reason != platform::InputEnd::Reason::None) {
        app.state.quit = 1;
        return;
    }
    app.kit.clear_quit_request();
    run_command(app, ExitProgram);
}

void loop_pass(App& app) {
    app.kit.poll_event(false, app.state.event_handle, app.state.event_id);
    if (app.state.event_handle == app.handles.menu_bar) run_command(app, app.state.event_id);
    answer_quit(app);
    if (app.state.status_pending) {
        write_status(app);
        app.state.status_pending = false;
    }
    if (app.model.sweep.running) {
        if (app.model.sweep.first_step) begin_sweep_display(app);
        const double potential_mv = model::advance_sweep(app.model);
        if (app.model.sweep.diverged)
            show_divergence(app);
        else
            show_sweep_point(app, potential_mv);
    }
}

namespace {

// 0 when the student ended the program or closed the window, or a signal
// ended it (after saving the session's unsaved sweeps); on the headless
// back-end 3 when the script ended while the program was waiting for input,
// 2 when a screenshot or dump could not be written.
int exit_status(App& app) {
    const platform::InputEnd end = app.kit.input_end();
    switch (end.reason) {
        case platform::InputEnd::Reason::Terminated:
            std::fprintf(stderr, "endplate: ended by %s\n", end.message.c_str());
            save_session_on_terminal(app);
            return 0;
        case platform::InputEnd::Reason::ScriptEnded:
            std::fputs("endplate: the script ended while the program was waiting for input\n", stderr);
            return 3;
        case platform::InputEnd::Reason::Failed: std::fprintf(stderr, "%s\n", end.message.c_str()); return 2;
        case platform::InputEnd::Reason::None: break;
    }
    return 0;
}

}  // namespace

int run(ui::Kit& kit, const StartOptions& options) {
    App app(kit, options);
    std::string error;
    if (!start_up(app, error)) {
        std::fprintf(stderr, "%s\n", error.c_str());
        const int status = kit.start_up_exit_status();
        kit.close_user_interface();
        return status != 0 ? status : 1;
    }
    while (app.state.quit == 0) loop_pass(app);
    const int status = exit_status(app);
    kit.close_user_interface();
    return status;
}

}  // namespace endplate::shell
