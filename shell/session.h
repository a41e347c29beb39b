#pragma once

// The session record: what the student did to the model, kept as the
// protocol that endplate-run replays to the same numbers, and the sweeps the
// student kept, each with the conditions it ran under.
//
// A command runs between two steps of the loop, so a sweep that is running
// when a dialog opens stands at a step K: the record marks it nerve@K (or
// direct@K), the changes follow, and `resume` runs it on; a second dialog in
// the same sweep is resume@K. A new stimulus abandons a running sweep where
// it stands, as the runner's next sweep command does.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "model/junction_model.h"
#include "experiment/formats.h"
#include "experiment/protocol.h"
#include "experiment/session_lines.h"
#include "experiment/sweeps.h"

namespace endplate::shell {

// Where the sweep stands when a command runs.
struct SweepProgress {
    bool running = false;
    int steps = 0;  // trace entries computed
};
SweepProgress sweep_progress(const model::JunctionModel& model);

class SessionRecord {
public:
    // The stream was started from `seed` right after init_model.
    void seed(std::uint64_t seed);
    // A setting or reset, carried out on the model while its sweep stood at
    // `progress`.
    void command(const run::Command& command, SweepProgress progress);
    // A stimulus started a sweep on `model` while the previous sweep stood at
    // `before`.
    void sweep_started(const model::JunctionModel& model, SweepProgress before);
    // KeepSweep: the trace as it stands, as far as the sweep has computed it.
    // Returns the trace kept, to be shared with the kept graph: the record
    // keeps one copy of each, and keeping a sweep that stands as when it was
    // last kept adds no copy and returns that one. Before the first sweep
    // nothing is kept and a copy of the model's trace is returned. The
    // session marks each keep (and each clear) where the sweep stands, so
    // that a reopened session keeps the same traces.
    std::shared_ptr<const model::SweepTrace> keep(const model::JunctionModel& model);
    void clear_kept(const model::JunctionModel& model);
    // Lines the model does not see: a results-table row (Record), which
    // Delete row takes out again (`row` counts the rows from 0), and the
    // range preset chosen.
    void record_row(const run::RecordedRow& row);
    void delete_row(std::size_t row);
    void range(run::RangePreset preset);
    std::vector<run::RecordedRow> recorded_rows() const;
    // The seed the stream was started from, if any.
    std::optional<std::uint64_t> start_seed() const { return seed_; }
    // The exercise the session came from, its student and the derived seed:
    // lines after the heading.
    void set_origin(const run::ExerciseOrigin& origin) { origin_ = origin; }
    const run::ExerciseOrigin& origin() const { return origin_; }
    // A mark of the quantal analysis (quantal-begin=N, quantal-end,
    // curve-point), made while the sweep stood at `progress`; it changes
    // nothing, so no sweep holds it as a change.
    void mark(const run::Command& command, SweepProgress progress);
    // What the bath, the drugs and the pulse are now, as the commands set them.
    const run::Conditions& conditions() const { return conditions_; }
    // Nothing recorded yet.
    bool empty() const { return commands_.empty(); }
    long sweep_count() const { return current_.index; }

    // The session as a protocol file, one command a line, as it stands with
    // `model`: a sweep still running is written as far as it ran. The
    // heading names `student` (typed in code page 437) in UTF-8.
    std::string protocol_text(const model::JunctionModel& model, std::string_view student) const;
    // The kept sweeps and the last sweep, each once (the copy that ran
    // furthest), in the order they were first kept; sweeps are numbered as
    // in the session, so that a column is the runner's column of the same
    // number.
    std::vector<run::KeptSweep> sweeps_to_save(const model::JunctionModel& model) const;

private:
    // Brings the open sweep's commands up to `progress`: the pause or
    // resume@K of a sweep still running, the resume of one that ended. True
    // while it runs.
    bool catch_up(SweepProgress progress, std::vector<run::Command>& commands, int& paused_at) const;
    // A kept sweep: its record, and its trace shared with the kept graph.
    struct Kept {
        run::SweepRecord record;
        std::shared_ptr<const model::SweepTrace> trace;
    };
    run::SweepRecord snapshot_record(const model::JunctionModel& model) const;
    // A line of `kind` (keep, clear-kept) where the commands stand.
    void add_line(run::SessionLineKind kind);

    std::vector<run::Command> commands_;
    std::optional<std::uint64_t> seed_;
    run::Conditions conditions_ = run::start_up_conditions();
    run::SweepRecord current_;  // the last sweep started; index 0 before any
    bool open_ = false;         // the last sweep has not been seen to end
    std::size_t open_command_ = 0;  // its command in commands_
    int paused_at_ = -1;        // the steps it stood at when last paused; -1 never paused
    std::vector<Kept> kept_;
    // Results rows, range presets, keeps and clears, in the order they were
    // made, at their positions in commands_.
    std::vector<run::SessionLine> lines_;
    run::ExerciseOrigin origin_;
};

}  // namespace endplate::shell
