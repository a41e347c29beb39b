#pragma once

// The simulator's application shell: start-up, the command loop, the command
// table and status text, the dialogs, the sweep display and printing.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "model/junction_model.h"
#include "shell/exercise.h"
#include "shell/measure.h"
#include "shell/quantal_panel.h"
#include "shell/session.h"
#include "ui/controls/kit/kit.h"

namespace endplate::shell {

inline constexpr std::string_view resource_file = "zel.uir";

// Menu m (from 0) item i (from 1) carries m * 256 + i; a menu without items m * 256.
enum CommandId : std::int16_t {
    StimulateNerve = 1,
    StimulateMuscle = 2,
    QuantalAnalysis = 3,
    SetTubocurarine = 257,
    SetTetrodotoxin = 258,
    SetNeostigmine = 259,
    SetDiaminopyridine = 260,
    SetLincomycin = 261,
    SetMuConotoxin = 262,
    ClearDrugs = 263,
    SetPotassium = 513,
    SetSodium = 514,
    SetCalcium = 515,
    SetMagnesium = 516,
    RestoreBath = 517,
    KeepSweep = 769,
    ClearKeptSweeps = 770,
    SaveSweeps = 771,
    SaveSession = 772,
    MeasureSweeps = 773,
    PrintScreen = 1024,
    YRangeWide = 1281,
    YRangeMedium = 1282,
    YRangeNarrow = 1283,
    ShowInfoA = 1537,
    ShowInfoB = 1538,
    ExitProgram = 1792,
};

// Controls of the main panel.
enum MainControl : int { MainChart = 0, StatusBox = 1, PotentialReadout = 2, KeptGraph = 3 };
// Controls of the dialogs.
enum IonControl : int { IonAccept = 0, IonTitle = 1, IonCancel = 2, IonValue = 3 };
enum DrugControl : int { DrugAccept = 0, DrugTitle = 1, DrugDescription = 2, DrugCancel = 3, DrugValue = 4 };
enum StimulusControl : int { StimulusAmplitude = 4, StimulusDuration = 5 };

// The resource ids of the panels and of the menu bar in the resource file.
enum PanelResource : int {
    MainPanelResource = 0,
    DrugDialogResource = 1,
    InfoPanelAResource = 2,
    StimulusDialogResource = 3,
    IonDialogResource = 4,
    InfoPanelBResource = 5,
    MeasurePanelResource = 6,
    ExercisePanelResource = 7,  // loaded only when an exercise opens
    QuantalPanelResource = 8,
    CurvePanelResource = 9,
};
inline constexpr int menu_bar_resource = 0;

inline constexpr int max_name_length = 38;

// close_popup's flag: the top popup only, not every one.
inline constexpr int top_popup_only = 0;
// The element type of the kit's plotting calls for values that are doubles.
inline constexpr int plot_data_double = 4;

struct ShellHandles {
    int main_panel = -1;
    int drug_dialog = -1;
    int info_panel_a = -1;
    int stimulus_dialog = -1;
    int ion_dialog = -1;
    int info_panel_b = -1;
    int measure_panel = -1;
    int menu_bar = -1;
    int quantal_panel = -1;
    int curve_panel = -1;
};

struct ShellState {
    std::int16_t quit = 0;
    bool status_pending = true;
    std::string student_name;
    int event_handle = -1;
    int event_id = -1;
    long sweeps_saved = 0;  // the sweeps of the session the last Save session wrote
};

// What the command line gives the start-up.
struct StartOptions {
    // Starts the random stream from this seed; unset, the hardcopy
    // profile's seed setting, if any, does.
    std::optional<std::uint64_t> seed;
    // An exercise or a saved session to open (endplate FILE).
    OpenedFile file;
};

struct App {
    explicit App(ui::Kit& kit, const StartOptions& options = {}) : kit(kit), options(options) {}

    ui::Kit& kit;
    model::JunctionModel model{};
    ShellHandles handles;
    ShellState state;
    StartOptions options{};
    SessionRecord session{};
    MeasureState measure{};
    ExerciseState exercise{};
    QuantalWork quantal{};
};

// Loads the panels and the menu bar, shows the main panel, asks for the
// name, initialises the model and seeds its stream (app.options, else the
// hardcopy profile). On failure returns false with one line naming the
// file, the resource and the error.
bool start_up(App& app, std::string& error);
// One pass of the command loop.
void loop_pass(App& app);

inline constexpr std::string_view exit_question = "Exit Program! Are you sure? ";
// The window's close button and Ctrl+Q arrive as a Quit of the kit. By the
// time the kit reports it, whatever was open has unwound and the command
// that was running has returned, as after a cancel:
// - a menu closes without a choice;
// - an ion or drug dialog is cancelled (the model is unchanged), also when
//   the Quit came while its value check was open;
// - the direct-stimulus dialog ends as every way of ending it does: it
//   stores both values and starts its sweep; a value that does not read
//   (left invalid when the Quit came) keeps the model's field as it was;
// - an information panel closes;
// - a printout is halted and leaves no file behind;
// - the name prompt ends without a name, as if nothing had been typed.
// Then the exit question of ExitProgram is asked: Yes (or another Quit while
// it is open) ends the loop, No clears the Quit and the program goes on,
// with a paused sweep continuing at its next step. When the back-end ended
// its input itself, nobody can answer and the loop ends at once.
void answer_quit(App& app);
// Start-up, the loop until the student confirms the exit (from the Exit
// menu, or after closing the window), shut-down; the program's exit status.
int run(ui::Kit& kit, const StartOptions& options = {});

void run_command(App& app, int command);
void write_status(App& app);

// Dialogs.
void edit_ion_concentration(App& app, std::string_view name, double& field);
void edit_drug_concentration(App& app, std::string_view name, std::string_view description, double& field);
// The pulse as the student entered it, before it is turned into the model's
// amperes and seconds.
struct PulseEntry {
    double amplitude_nA = 0.0;
    double duration_ms = 0.0;
};
PulseEntry edit_direct_stimulus(App& app);
void show_info_panel(App& app, int panel);

// The sweep display.
void begin_sweep_display(App& app);
void show_sweep_point(App& app, double potential_mv);
// A sweep that ran away (the model's diverged flag): the readout shows
// diverged_readout instead of a number and a message tells the student
// that the fibre is back at rest. No point is drawn.
void show_divergence(App& app);

inline constexpr std::string_view diverged_readout = "Error";
inline constexpr std::string_view diverged_message =
    "The sweep ran away and was stopped; the fibre is put back at rest.";
// Plots `trace` (the session's copy of the model's trace) on the kept graph.
void keep_sweep(App& app, std::shared_ptr<const model::SweepTrace> trace);
void clear_kept_sweeps(App& app);
// A range preset of the Range menu: both graphs' vertical range, recorded
// in the session.
void choose_range(App& app, run::RangePreset preset);
void apply_y_range(App& app, double lo, double hi);
void print_screen(App& app);
// The panel alone, as Print on a panel prints it.
void print_panel(App& app, int panel);

// Saving results: numbered files in the printouts' folder, the file written
// or the failure reported in a message.
inline constexpr std::string_view saved_sweeps_pattern = "endplate-sweeps-###.csv";
inline constexpr std::string_view saved_session_pattern = "endplate-session-###.txt";
// The kept sweeps and the last sweep as CSV, in endplate-run's format.
void save_sweeps(App& app);
// The session record as a protocol for endplate-run --replay.
void save_session(App& app);
// Writes `text` to the next free file of `pattern` in the folder the
// printouts go to and says in a message where it went, or why not
// ("Results saved in ..."); true when it was written.
bool save_numbered(App& app, std::string_view pattern, const std::string& text, const std::string& what);
// At the end of a program that a signal ends: the session, when it holds
// sweeps that no Save session has written, saved as Save session saves it,
// and the file named on standard error.
void save_session_on_terminal(App& app);
// Files saved together under one number, the first that none of them has:
// each pattern's "###" ("endplate-quantal-###.json") takes the number. None
// is overwritten; the message names the first file, `what` leads it.
struct SavedFile {
    std::string pattern;
    std::string text;
};
void save_numbered_set(App& app, const std::vector<SavedFile>& files, const std::string& what);

}  // namespace endplate::shell
