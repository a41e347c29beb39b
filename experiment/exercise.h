#pragma once

// Exercise files: what a teacher hands out. A readable UTF-8 text, one
// statement a line; `#` starts a comment line. The first line names the
// format, so that a program can tell an exercise from a saved session
// (which starts "# endplate session"):
//
//   # endplate exercise 1
//   title Identify the unknown drug
//   start ca=0.5 mg=2 amp=2       settings in the words of the protocols
//   seed per-student 20270103     or: seed 42 (a fixed stream for everyone)
//   unknown X tubocurarine 1e-6   a hidden amount added to that drug (X, Y, Z)
//   hide m_true m_expected regime what the quantal analysis keeps to itself
//   disable 256                   a menu item by command id, or a menu by
//   disable "Drugs"               its title (all of its items)
//   instructions                  paragraphs, separated by blank lines,
//   Stimulate the nerve ...       up to a line that holds only `end`
//   end
//
// Every statement but `title` and `instructions` is optional, and each may
// be given once, except `unknown` (up to three) and `disable`. A value is
// held to the limits of the dialog that sets it. Reading is all or nothing:
// the first bad line is reported with its number and nothing is applied.
//
// A per-student stream starts from student_seed(exercise seed, name): the
// name as typed, trimmed, its inner runs of blanks made one space and its
// letters case-folded, taken as UTF-8 bytes b1..bn; then
//   h = mix(exercise seed); for each byte: h = mix(h xor b); seed = h,
// where mix is the SplitMix64 step (add 0x9E3779B97F4A7C15, then the
// finaliser x ^= x >> 30; x *= 0xBF58476D1CE4E5B9; x ^= x >> 27;
// x *= 0x94D049BB133111EB; x ^= x >> 31). The function never changes, so a
// teacher regenerates any student's sweeps from the name.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "experiment/protocol.h"
#include "experiment/unknowns.h"
#include "platform/files/text_error.h"

namespace endplate::run {

inline constexpr std::string_view exercise_first_line = "# endplate exercise 1";
// Larger files are refused before they are read.
inline constexpr std::size_t max_exercise_bytes = 64 * 1024;
inline constexpr std::size_t max_title_characters = 60;
inline constexpr std::size_t max_line_characters = 200;
// The instructions panel shows this many lines of this many characters; a
// longer text is refused.
inline constexpr std::size_t instruction_columns = 72;
inline constexpr std::size_t instruction_rows = 18;

enum class SeedRule : std::uint8_t { none, fixed, per_student };

struct MenuLock {
    int line = 0;
    std::optional<int> command_id;   // a menu item
    std::string menu_title;          // or a whole menu, by its title
};

struct Exercise {
    std::string title;
    std::vector<std::string> paragraphs;  // each one paragraph, its lines joined by spaces
    std::vector<Command> start;            // settings only
    SeedRule seed_rule = SeedRule::none;
    std::uint64_t seed = 0;
    std::vector<UnknownDrug> unknowns;
    bool hide_m_true = false;
    bool hide_m_expected = false;
    bool hide_regime = false;
    std::vector<MenuLock> disabled;
};

// Characters the screen's font cannot show are refused; the caller says
// which it can (without a test every character is taken).
using CanShow = std::function<bool(char32_t)>;

// The exercise, or where it went wrong: the line (0 for the file as a
// whole) and what; the caller names the file.
struct ReadExercise {
    std::optional<Exercise> exercise;
    platform::TextError error;
};

ReadExercise parse_exercise(std::string_view text, const CanShow& can_show = {});

// The instructions as the panel shows them: each paragraph wrapped at
// blanks to instruction_columns characters (a longer word is cut), a blank
// line between paragraphs.
std::vector<std::string> instruction_lines(const std::vector<std::string>& paragraphs);

// Whether a text opens like an exercise file.
bool looks_like_exercise(std::string_view text);

// The name as the seed takes it: trimmed, blanks collapsed, case-folded.
std::string normalised_student_name(std::string_view name);
std::uint64_t student_seed(std::uint64_t exercise_seed, std::string_view name);

// The seed a session of this exercise starts from for a student: the
// exercise's fixed seed, the student's own, or none.
std::optional<std::uint64_t> exercise_seed_for(const Exercise& exercise, std::string_view name);

// The commands a session of the exercise opens with, in this order: seed=N
// when a seed is given, the start settings, then unknown=X for each unknown.
// The simulator and endplate-run both carry them out, so that a student's
// session and the teacher's run of it start alike.
std::vector<Command> opening_commands(const Exercise& exercise, std::optional<std::uint64_t> seed);

// The drug names an exercise may name an unknown by ("tubocurarine", or the
// protocol's word "tub").
std::optional<Action> drug_by_name(std::string_view name);

}  // namespace endplate::run
