#pragma once

// The command language of endplate-run. A protocol is a list of commands
// separated by blanks, semicolons or line ends, carried out in order on one
// model that starts as the simulator does; `#` starts a comment that runs to
// the end of its line.
//
//   na=V k=V ca=V mg=V            bath ions in mM
//   tub=V ttx=V ctx=V neo=V dap=V linc=V
//                                 drugs in mol/l (ctx is mu-conotoxin)
//   amp=V                         pulse amplitude in nA, depolarising positive
//   dur=V                         pulse duration in ms
//   reset-drugs reset-bath        the two reset commands
//   seed=N                        the random stream starts again from seed N
//                                 (a whole number, 0 to 2^64 - 1)
//   nerve direct                  one whole sweep; nerve*N, direct*N repeat it
//   nerve@K direct@K              a sweep that runs K steps (0 to 798) and
//                                 stays running: the commands that follow act
//                                 from step K on, as when the simulator's
//                                 student opens a dialog during a sweep
//   resume                        runs the sweep left by nerve@K or direct@K
//                                 to its end; a sweep command instead
//                                 abandons it, as a new stimulus does
//   resume@K                      runs that sweep on until K steps (K no
//                                 fewer than it ran) and leaves it running:
//                                 a second dialog opened during one sweep
//   unknown=X                     applies the exercise's unknown drug X (X, Y
//                                 or Z; experiment/unknowns.h): it needs the
//                                 exercise that defines it
//
// A session saved from an exercise names it and the student, each on a line
// of its own that the model does not see (the rest of the line is the
// value):
//
//   exercise unknown-drug.endplate   the exercise file's name
//   student Ada Lovelace             the name as typed at the prompt
//   derived-seed 20270103            the seed=N that follows was derived from
//                                    the name and this, the exercise's seed
//   keep, clear-kept                 Keep sweep and Clear kept sweeps: the
//                                    kept sweeps a reopened session shows
//   quantal-begin=N quantal-end   mark the nerve sweeps between them as one
//                                 batch of the simulator's quantal analysis
//                                 (N the sweeps asked for; a halted batch
//                                 holds fewer); they change nothing
//   curve-point                   the batch that ended last is a point of
//                                 the calcium curve; changes nothing
//
// A saved session is a protocol in a file, one command a line, read by
// `endplate-run --replay FILE`. The simulator writes it so, and replaying it
// gives the simulator's numbers:
//
//   # endplate session 2
//   # of Ann Smith: 2 sweeps
//   seed=1234        # only when the simulator's stream was seeded
//   ca=0.5
//   nerve
//   nerve@312        # the student opened the potassium dialog at step 312
//   k=10
//   resume@500       # and the calcium dialog at step 500
//   ca=1
//   resume
//   record 2:120 2:300   # a row of the results table (experiment/session_lines.h)
//
// A value outside the limits of the simulator's dialog for it is refused
// (check_dialog_limits), so that the runner computes only what a student can
// set; the model's own tests read protocols without that check.

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "model/junction_model.h"
#include "experiment/session_lines.h"
#include "platform/files/text_error.h"

namespace endplate::run {

enum class Action : std::uint8_t {
    set_sodium,
    set_potassium,
    set_calcium,
    set_magnesium,
    set_tubocurarine,
    set_tetrodotoxin,
    set_mu_conotoxin,
    set_neostigmine,
    set_diaminopyridine,
    set_lincomycin,
    set_amplitude,
    set_duration,
    reset_drugs,
    reset_bath,
    seed,
    nerve_sweeps,
    direct_sweeps,
    resume,
    apply_unknown,
    quantal_begin,
    quantal_end,
    curve_point,
};

inline bool is_setting(Action a) { return a <= Action::set_duration; }
inline bool is_sweep(Action a) { return a == Action::nerve_sweeps || a == Action::direct_sweeps; }
// The marks of the quantal analysis: they neither run nor change anything.
inline bool is_mark(Action a) { return a >= Action::quantal_begin; }

struct Command {
    Action action = Action::nerve_sweeps;
    double value = 0.0;       // a setting as written, in the unit of its command
    long count = 1;           // sweeps of nerve_sweeps and direct_sweeps; asked of quantal_begin
    int pause_step = -1;      // nerve@K, direct@K, resume@K: K; -1 for whole sweeps and resume
    std::uint64_t seed = 0;   // seed=N
    char unknown = 0;         // unknown=X: the letter
    int line = 1;             // the line of the text that holds the command
};

// Larger counts are refused: each sweep prints 799 values.
inline constexpr long max_sweep_count = 1000000;
// The sweeps a batch of the quantal analysis asks for: the limits of the
// simulator's panel.
inline constexpr long min_quantal_batch = 10;
inline constexpr long max_quantal_batch = 5000;

// One of the twelve settings: its word, what it sets, the unit it is written
// in, and the limits of the simulator's dialog control that sets the same
// value (the panel and control names in resources/zel.json; a test holds the
// two together).
enum class SettingGroup : std::uint8_t { bath, drugs, pulse };

struct SettingInfo {
    std::string_view word;      // "k"
    Action action;
    SettingGroup group;
    std::string_view quantity;  // "potassium"
    std::string_view unit;      // "mM"
    std::string_view field;     // "potassium_mM": its name in the outputs
    double start_value;         // at start-up, in `unit`
    double minimum;             // the dialog's limits, in `unit`
    double maximum;
    std::string_view panel;     // "ion_dialog"
    std::string_view control;   // "IonValue"
};

inline constexpr std::size_t setting_count = 12;

// In the order of Action, bath, drugs, pulse.
std::span<const SettingInfo, setting_count> settings();
inline const SettingInfo& setting_info(Action a) { return settings()[static_cast<std::size_t>(a)]; }

// The value of every setting in the units of its command: what a sweep ran
// under. Kept beside the model so that the outputs show the numbers as they
// were written (a pulse of 7 nA, not 7.000000000000001).
struct Conditions {
    std::array<double, setting_count> values{};
    // The exercise's unknown drugs applied (bit 0 X, 1 Y, 2 Z); the drug
    // values are the student's own parts (experiment/unknowns.h).
    std::uint8_t unknowns = 0;
};
Conditions start_up_conditions();
// Follows a setting or reset command; other commands change nothing.
void apply_to_conditions(Conditions& conditions, const Command& command);

// The lines of a saved session that name the exercise it came from.
struct ExerciseOrigin {
    std::string exercise;  // the exercise file's name; empty for none
    int exercise_line = 0;
    std::string student;
    bool seed_derived = false;
    std::uint64_t exercise_seed = 0;  // derived-seed N
};

struct ParsedProtocol {
    std::vector<Command> commands;
    // The lines of a saved session that are not model commands (results
    // rows, range presets, keeps and clears), each with the count of commands
    // before it, in the order they stand.
    std::vector<SessionLine> session_lines;
    // The exercise a session came from.
    ExerciseOrigin origin;
    // The line of the offending word and what is wrong with it, the word
    // quoted; `what` is empty when the text was read. The caller names the
    // file.
    platform::TextError error;
    bool ok() const { return error.what.empty(); }
};

ParsedProtocol parse_protocol(std::string_view text);

// The first setting outside the limits of its dialog, as a message naming
// them ("\"k=0.001\": potassium must lie between 0.01 and 300 mM, the limits
// of the simulator's dialog"), with its line; an empty `what` when every
// value lies within.
platform::TextError check_dialog_limits(const ParsedProtocol& protocol);

// Sweeps the protocol runs (each nerve@K or direct@K counts as one).
long sweep_count(const ParsedProtocol& protocol);

// Carries out a command that is not a sweep: stores the value in the model's
// units, resets, or seeds the stream. Sweep commands are left to the caller.
void apply_setting(model::JunctionModel& model, const Command& command);

// A command as the protocol would spell it ("k=10", "reset-bath", "seed=7").
std::string command_text(const Command& command);

// A seed as seed=N, --seed N and the simulator's --seed take it: digits only,
// 0 to 2^64 - 1.
bool read_seed(std::string_view text, std::uint64_t& seed);
inline constexpr std::string_view seed_range = "0 to 18446744073709551615";

// The heading the simulator writes on a saved session, with the student's
// name in UTF-8 ("# endplate session of Zoë: 4 sweeps"); the text without
// the name has "# endplate session: 4 sweeps".
inline constexpr std::string_view session_heading = "# endplate session";
// The student named by the heading among a saved session's first comment
// lines; empty when there is none, or when the name is not valid UTF-8 (a
// session saved before names were written in UTF-8).
std::string session_student(std::string_view text);

}  // namespace endplate::run
