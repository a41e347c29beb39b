#pragma once

// The results table of the simulator's Measure panel: a row per Record,
// with the measures of the active cursor's sweep (the columns of --summary,
// value for value) and the two cursors' readings. The simulator saves it as
// CSV and endplate-run --results prints it from a saved session.

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "experiment/output.h"
#include "experiment/protocol.h"
#include "experiment/sweeps.h"

namespace endplate::run {

struct CursorReading {
    long sweep = 0;
    int point = 0;
    double time_ms = 0.0;       // point x 0.02 ms
    double potential_mV = 0.0;  // the trace entry at the point
};

struct ResultRow {
    SweepRecord record;  // the measured sweep as far as it had run; no trace
    SweepMeasures measures;
    int active = 0;  // the cursor whose sweep is measured
    std::array<CursorReading, 2> cursors{};
    double delta_t_ms = 0.0;  // cursor 2 minus cursor 1
    double delta_mV = 0.0;
};

// The reading of a cursor at `point` of `trace` (the point within the
// sweep's computed entries).
CursorReading read_cursor(long sweep, const model::SweepTrace& trace, int point);

// The row for `places`: `sweeps[i]` is cursor i's sweep, its trace pointer
// set, seen as far as places.cursors[i].steps entries.
ResultRow make_result_row(std::span<const SweepRecord, 2> sweeps, const RecordedRow& places);

// "# Endplate results of NAME" and "# seed N" (or "# seed none: the stream
// every run shares"), the header with units, a row per result numbered from 1.
void write_results_csv(Output& out, std::string_view student, std::optional<std::uint64_t> seed,
                       std::span<const ResultRow> rows, std::string_view exercise = {});

// The rows a saved session recorded, replayed: each record line measured on
// the sweeps as the protocol left them at that line. An error names the line
// of a record that points at a sweep not yet run.
struct ReplayedResults {
    std::vector<ResultRow> rows;
    std::string error;
    int error_line = 0;
};
ReplayedResults replay_results(model::JunctionModel& model, Conditions& conditions, const ParsedProtocol& protocol,
                               const RunOptions& options = {});

// The seed the session's first command gives its stream, if it is one.
std::optional<std::uint64_t> session_seed(const ParsedProtocol& protocol);

}  // namespace endplate::run
