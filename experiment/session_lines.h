#pragma once

// The lines of a saved session that are not model commands: what the
// student did that the model does not see but a replay must show again.
// Each takes its own line, up to a `#` or `;`:
//
//   record 3:120 5:300           a results-table row: cursor 1 on sweep 3
//   record 3:120/512 5:300 active=2
//                                at trace entry 120, cursor 2 on sweep 5 at
//                                entry 300; /512 when the sweep had computed
//                                only 512 entries then; active=2 when the
//                                measures are those of cursor 2's sweep
//   range narrow                 the vertical range preset chosen (wide,
//                                medium or narrow)
//
// A saved session opens with the line `# endplate session 2`; sessions saved
// before carry no number and still replay.

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace endplate::run {

inline constexpr int session_format_version = 2;
inline constexpr std::string_view session_version_line = "# endplate session 2";

// 0 for a text that is not a saved session, 1 for a session saved without a
// version number, else the number of its first line.
int session_version(std::string_view text);

enum class RangePreset : std::uint8_t { wide, medium, narrow };
std::string_view range_word(RangePreset preset);

// A cursor's place: the sweep (numbered in the session from 1), the trace
// entry it stands on, and the entries the sweep had computed when recorded
// (799 for a whole sweep).
struct CursorPlace {
    long sweep = 0;
    int point = 0;
    int steps = 799;
};

struct RecordedRow {
    std::array<CursorPlace, 2> cursors{};
    int active = 0;  // 0 or 1: the cursor whose sweep is measured
};

// keep and clear-kept are written by the simulator where Keep sweep and
// Clear kept sweeps were chosen; each stands alone on its line.
enum class SessionLineKind : std::uint8_t { record, range, keep, clear_kept };

struct SessionLine {
    SessionLineKind kind = SessionLineKind::record;
    RecordedRow row;                        // record
    RangePreset range = RangePreset::wide;  // range
    std::size_t position = 0;               // the model commands before it
    int line = 1;
};

// Reads the line after its word ("record" or "range"); an empty string when
// it reads, else what is wrong.
bool is_session_word(std::string_view word);
std::string read_session_line(std::string_view word, std::string_view rest, SessionLine& line);
std::string session_line_text(const SessionLine& line);

}  // namespace endplate::run
