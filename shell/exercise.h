#pragma once

// Exercises and saved sessions opened by the simulator (endplate FILE). An
// exercise sets the start (bath, drugs, pulse, unknown drugs), the stream
// (fixed, or derived from the name typed at the prompt), shows its
// instructions in a panel and again from Help, and may disable menu items.
// A saved session is replayed command by command on the live program, so
// that the student goes on where they stopped: bath, drugs, pulse, kept
// sweeps, the last sweep on the strip chart and the random stream.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "model/junction_model.h"
#include "experiment/exercise.h"
#include "experiment/protocol.h"
#include "experiment/quantal.h"

namespace endplate::shell {

struct App;

enum ExerciseControl : int { ExerciseText = 0, ExerciseClose = 1 };
inline constexpr std::int16_t show_exercise_command = 1539;

// What the quantal analysis keeps to itself in an exercise that asks so:
// the panel reads it from the app (App::exercise.hiding) and takes it out of
// all it shows and saves.
using AnalysisHiding = run::ReportHiding;

// A file named on the command line, read before the window opens.
struct OpenedFile {
    std::string path;
    std::optional<run::Exercise> exercise;  // the exercise, or the one the session came from
    std::string exercise_name;              // its file's name, as sessions record it
    std::optional<run::ParsedProtocol> session;
};

// Reads an exercise or a saved session, told apart by the first line; a
// session's exercise is looked for beside it, then among the installed
// exercises. False with one line naming the file and the line at fault.
bool read_start_file(const std::string& path, OpenedFile& opened, std::string& error);

struct ExerciseState {
    std::optional<run::Exercise> exercise;
    // The student's own settings: the drugs without the hidden amounts, and
    // the unknowns applied.
    run::Conditions own = run::start_up_conditions();
    int panel = -1;
    AnalysisHiding hiding;
};

// After the name prompt, on the initialised model: seeds the stream (the
// command line's --seed, else the exercise's, else `profile_seed`), opens
// the exercise or replays the session, disables the exercise's menu items
// and shows its instructions. False with one line when the exercise names a
// menu item the menu bar lacks or its panel cannot be loaded.
bool begin_session(App& app, std::string_view resource_file,
                   const std::function<std::optional<std::uint64_t>()>& profile_seed, std::string& error);

// A setting or reset the model carried out and the session recorded: the
// student's own settings follow it, and the model's drugs get their hidden
// amounts again.
void note_command(App& app, const run::Command& command);

// What the dialogs and the status box show of a drug: the student's own part.
double own_drug_value(const App& app, run::Action drug, double model_value);
model::DrugConcentrations shown_drugs(const App& app);
// The status box's first line: the name, then the unknowns applied ("Ada (X applied)").
std::string status_first_line(const App& app);

void show_instructions(App& app);

}  // namespace endplate::shell
