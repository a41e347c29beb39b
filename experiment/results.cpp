#include "experiment/results.h"

#include <algorithm>
#include <cmath>

#include "experiment/formats.h"

namespace endplate::run {

namespace {

void number_cell(Output& out, double v) {
    out.character(',');
    if (std::isfinite(v)) out.number(v);
}

}  // namespace

CursorReading read_cursor(long sweep, const model::SweepTrace& trace, int point) {
    return {sweep, point, step_time_ms(point), trace[static_cast<std::size_t>(point)]};
}

ResultRow make_result_row(std::span<const SweepRecord, 2> sweeps, const RecordedRow& places) {
    ResultRow row;
    row.active = places.active;
    for (std::size_t i = 0; i < 2; ++i) {
        row.cursors[i] = read_cursor(sweeps[i].index, *sweeps[i].trace, places.cursors[i].point);
    }
    SweepRecord measured = sweeps[static_cast<std::size_t>(places.active)];
    measured.steps = std::min(measured.steps, places.cursors[static_cast<std::size_t>(places.active)].steps);
    row.measures = measure_sweep(measured);
    measured.trace = nullptr;
    row.record = measured;
    row.delta_t_ms = row.cursors[1].time_ms - row.cursors[0].time_ms;
    row.delta_mV = row.cursors[1].potential_mV - row.cursors[0].potential_mV;
    return row;
}

void write_results_csv(Output& out, std::string_view student, std::optional<std::uint64_t> seed,
                       std::span<const ResultRow> rows, std::string_view exercise) {
    out.text("# Endplate results");
    if (!student.empty()) {
        out.text(" of ");
        out.text(comment_text(student));
    }
    out.character('\n');
    if (seed) {
        out.text("# seed ");
        out.text(std::to_string(*seed));
    } else {
        out.text("# seed none: the stream every run shares");
    }
    out.character('\n');
    if (!exercise.empty()) {
        out.text("# exercise ");
        out.text(comment_text(exercise));
        out.character('\n');
    }
    out.text("row,measured_cursor,");
    write_summary_columns(out, ',');
    for (const char* name : {"cursor1_sweep", "cursor1_point", "cursor1_time_ms", "cursor1_mV", "cursor2_sweep",
                             "cursor2_point", "cursor2_time_ms", "cursor2_mV", "delta_t_ms", "delta_mV"}) {
        out.character(',');
        out.text(name);
    }
    out.character('\n');
    long number = 0;
    for (const ResultRow& row : rows) {
        out.integer(++number);
        out.character(',');
        out.integer(row.active + 1);
        out.character(',');
        write_summary_cells(out, row.record, row.measures, ',');
        for (const CursorReading& c : row.cursors) {
            out.character(',');
            out.integer(c.sweep);
            out.character(',');
            out.integer(c.point);
            number_cell(out, c.time_ms);
            number_cell(out, c.potential_mV);
        }
        number_cell(out, row.delta_t_ms);
        number_cell(out, row.delta_mV);
        out.character('\n');
    }
}

ReplayedResults replay_results(model::JunctionModel& model, Conditions& conditions, const ParsedProtocol& protocol,
                               const RunOptions& options) {
    ReplayedResults results;
    SweepKeeper keeper;
    run_protocol(model, conditions, protocol, keeper, options);
    for (const SessionLine& line : protocol.session_lines) {
        if (line.kind != SessionLineKind::record) continue;
        long started = 0;
        for (std::size_t i = 0; i < line.position && i < protocol.commands.size(); ++i) {
            const Command& c = protocol.commands[i];
            if (is_sweep(c.action)) started += c.pause_step >= 0 ? 1 : c.count;
        }
        std::array<SweepRecord, 2> sweeps;
        for (std::size_t i = 0; i < 2; ++i) {
            const CursorPlace& place = line.row.cursors[i];
            const long index = place.sweep;
            if (index > started || index > static_cast<long>(keeper.sweeps.size())) {
                results.error = "record: sweep " + std::to_string(index) + " has not run by this line";
                results.error_line = line.line;
                return results;
            }
            KeptSweep& kept = keeper.sweeps[static_cast<std::size_t>(index - 1)];
            sweeps[i] = kept.record;
            sweeps[i].trace = &kept.trace;
            if (place.point >= std::min(kept.record.steps, place.steps)) {
                results.error = "record: sweep " + std::to_string(index) + " has no point " +
                                std::to_string(place.point);
                results.error_line = line.line;
                return results;
            }
        }
        results.rows.push_back(make_result_row(sweeps, line.row));
    }
    return results;
}

std::optional<std::uint64_t> session_seed(const ParsedProtocol& protocol) {
    if (!protocol.commands.empty() && protocol.commands.front().action == Action::seed) {
        return protocol.commands.front().seed;
    }
    return std::nullopt;
}

}  // namespace endplate::run
