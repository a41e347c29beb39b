#pragma once

// The outputs of endplate-run, written into an Output. Numbers are the
// shortest text that reads back as the same double; a value that is not
// finite is never written as a number (JSON null, an empty cell).

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "model/junction_model.h"
#include "experiment/output.h"
#include "experiment/sweeps.h"

namespace endplate::run {

// One JSON object on one line:
//   {"sweep": 1, "kind": "nerve", "diverged": false, "complete": true,
//    "bath": {"sodium_mM": 120, ...}, "drugs": {"tubocurarine_M": 0, ...},
//    "pulse": {"amplitude_nA": 2, "duration_ms": 1}, "quantal_content": 45,
//    "miniature_step": 600, "pulse_end_step": 129,
//    "changes": [{"step": 312, "command": "k=10"}], "trace": [-85.92..., ...]}
// The conditions are those the sweep started under; "changes" (only when
// there were any) lists the commands carried out while it ran. A direct
// sweep's quantal_content is null. "trace" holds the computed entries only:
// 799, or fewer for a sweep that diverged ("diverged": true) or did not run
// to its end ("complete": false).
void write_json_sweep(Output& out, const SweepRecord& record);

// The table of --summary: a header naming each column with its unit, then a
// row per sweep; `separator` is ',' (CSV) or '\t'. Columns: sweep, kind,
// diverged, steps, the conditions, quantal_content, then the measures of
// SweepMeasures (baseline_mV, evoked_peak_mV, evoked_peak_step,
// evoked_amplitude_mV, fired, miniature_onset_step, miniature_amplitude_mV,
// miniature_peak_step), and after them the time course and the quanta:
// evoked_peak_ms, overshoot_mV and threshold_mV (fired responses),
// onset_step, latency_ms, rise_time_ms, half_decay_ms, miniature_peak_ms,
// and for a nerve response that did not fire corrected_amplitude_mV, quanta,
// quantum_unit_mV and quantum_unit_source (estimate_quanta with the default
// summation factor and the sweep's miniature). A measure whose window was not
// computed, or that does not apply, is an empty cell, as is a direct sweep's
// quantal content.
void write_summary_header(Output& out, char separator);
// The header's names and a row's cells without the line end, for tables
// that carry more columns after them.
void write_summary_columns(Output& out, char separator);
void write_summary_cells(Output& out, const SweepRecord& record, const SweepMeasures& measures, char separator);
void write_summary_row(Output& out, const SweepRecord& record, const SweepMeasures& measures,
                       char separator);

// Receivers that write each sweep as it ends: the JSON line, or the summary
// row (after the header, which is the caller's). Both stop the run once a
// write has failed.
class JsonReceiver : public SweepReceiver {
public:
    explicit JsonReceiver(Output& out) : out_(out) {}
    bool sweep(const SweepRecord& record) override;

private:
    Output& out_;
};

class SummaryReceiver : public SweepReceiver {
public:
    SummaryReceiver(Output& out, char separator) : out_(out), separator_(separator) {}
    bool sweep(const SweepRecord& record) override;

private:
    Output& out_;
    char separator_;
};

// A sweep kept for the CSV table, which needs every sweep before its first
// row.
struct KeptSweep {
    SweepRecord record;  // write_csv reads `trace`, not record.trace
    model::SweepTrace trace;
};

// Keeps a copy of every sweep of a run.
class SweepKeeper : public SweepReceiver {
public:
    bool sweep(const SweepRecord& record) override;
    std::vector<KeptSweep> sweeps;
};

// A seed the random stream was started from, and the first sweep it drew for.
struct SeedEvent {
    std::uint64_t seed = 0;
    long before_sweep = 1;
};
// The seeds a run of `protocol` draws with: `start` (the command line's), then
// the protocol's seed commands, each with the sweep it first acts on. Only
// the last of several seeds before one sweep is kept, and a seed after the
// last sweep acts on none.
std::vector<SeedEvent> seed_events(const ParsedProtocol& protocol, std::optional<std::uint64_t> start);

// A name as it goes into a comment line of a table: control characters
// become blanks, so that nothing in it ends the line.
std::string comment_text(std::string_view text);

// Who ran the sweeps and with which seeds, for the heading of the CSV table.
struct CsvHeading {
    std::string student;  // UTF-8; empty when no one is named
    std::string exercise;  // the exercise file the sweeps came from; empty for none
    std::vector<SeedEvent> seeds;  // empty: the stream every start shares
};

// The CSV table of --csv, the format the simulator's "Save sweeps" writes too:
//   # Endplate sweeps: membrane potential in mV; row k is trace entry k, at k x 0.02 ms
//   # student: Ada
//   # exercise: unknown-drug.endplate   (only for a session of an exercise)
//   # seed: 1234
//   # sweep1: na=120 k=5 ca=2 mg=1 tub=0 ttx=0 ctx=0 neo=0 dap=0 linc=0 amp=2 dur=1 nerve
//   time_ms,sweep1
//   0.00,-85.9296945228859
// The student line comes only with a name (control characters become
// blanks). The seed line reads "# seed: none (the stream every start
// shares)" without a seed, and names a later seed as "; seed=N before sweep
// K". Each sweep's comment line gives its conditions as protocol commands,
// then its kind, then (when it applies) "; diverged at step N", "; ran N of
// 799 steps" and "; k=10 at step 312" for each change. Cells beyond a
// sweep's computed entries are empty.
void write_csv(Output& out, std::span<const KeptSweep> sweeps, const CsvHeading& heading = {});

}  // namespace endplate::run
