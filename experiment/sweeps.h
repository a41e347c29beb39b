#pragma once

// Carrying out a protocol sweep by sweep, and measuring a sweep from its trace
// as a student measures it on the screen.

#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "model/junction_model.h"
#include "experiment/protocol.h"
#include "experiment/unknowns.h"

namespace endplate::run {

// A command carried out while a sweep was running (after nerve@K or
// direct@K): it acted from trace entry `step` on.
struct Change {
    int step = 0;
    Command command;
};

struct SweepRecord {
    long index = 0;  // 1, 2, ... in the order the sweeps started
    model::StimulusKind kind = model::StimulusKind::nerve;
    Conditions conditions;  // when the sweep started
    double quantal_content = 0.0;  // nerve sweeps: the quanta the stimulus released
    int miniature_step = -1;  // the miniature acts after this step; -1 before step 0 ran
    int pulse_end_step = -1;  // the last step of the pulse; -1 before step 0 ran
    // Trace entries computed: 799 for a whole sweep, fewer for one that
    // diverged (the entry of the step that left the computable range is not
    // written) or that was abandoned or left running at the protocol's end.
    int steps = 0;
    bool diverged = false;
    std::vector<Change> changes;
    const model::SweepTrace* trace = nullptr;  // entries 0 .. steps - 1 hold the sweep

    bool complete() const { return !diverged && steps == model::ModelConstants::sweep_steps; }
};

// Trace entries of the model's sweep computed so far.
inline int computed_steps(const model::JunctionModel& model) {
    return model.sweep.first_step ? 0 : model.sweep.step;
}

// Fills what `record` says of how far the model's sweep ran: its steps, its
// divergence, and the miniature and pulse steps once step 0 ran. The trace
// pointer is the caller's.
void take_progress(SweepRecord& record, const model::JunctionModel& model);

// Receives each sweep as it ends; returns false to stop the run (a write
// failed).
class SweepReceiver {
public:
    virtual ~SweepReceiver() = default;
    virtual bool sweep(const SweepRecord& record) = 0;
};

// What an exercise adds to a run: the unknown drugs that unknown=X applies,
// and whether the sweeps report the real drugs (the hidden amounts added)
// rather than the student's own parts and the letters.
struct RunOptions {
    std::span<const UnknownDrug> unknowns;
    bool reveal = false;
};

// Carries out the protocol on `model` and `conditions` (their start state is
// the caller's: start-up, perhaps a seed). False when the receiver stopped it.
// An unknown=X that `options` does not define changes nothing in the model.
bool run_protocol(model::JunctionModel& model, Conditions& conditions, const ParsedProtocol& protocol,
                  SweepReceiver& receiver, const RunOptions& options = {});

// One whole nerve sweep started on `model` and run to its end under
// `conditions`, as the protocol's `nerve` runs it, given to the receiver as
// sweep `index`; what the receiver returns. A sweep left running before is
// abandoned where it stands.
bool run_nerve_sweep(model::JunctionModel& model, const Conditions& conditions, long index, SweepReceiver& receiver);

// The windows in which a sweep is measured. The stimulus acts from step 81;
// the evoked response is looked for up to step 439, the last step before the
// earliest miniature can act (its onset step is never below 439), so a
// miniature is never taken for a response. The miniature is measured from
// its onset step over the next 60 steps (1.2 ms; it peaks about 25 steps
// after onset).
inline constexpr int baseline_step = model::ModelConstants::stimulus_step;
inline constexpr int evoked_first_step = model::ModelConstants::stimulus_step + 1;
inline constexpr int evoked_last_step = 439;
inline constexpr int miniature_window_steps = 60;
// The fibre fired when the response overshoots this potential.
inline constexpr double fired_above_mV = 0.0;

struct SweepMeasures {
    // The evoked response, when trace entries 80 to 439 were computed: the
    // baseline is the potential at step 80, before the stimulus acts (the
    // resting potential); the peak is the highest potential of the window
    // (the first step that reaches it), the amplitude the peak minus the
    // baseline.
    bool evoked = false;
    double baseline_mV = 0.0;
    double evoked_peak_mV = 0.0;
    int evoked_peak_step = 0;
    double evoked_amplitude_mV = 0.0;
    bool fired = false;
    // The miniature, when its window was computed: the baseline is the
    // potential at its onset step, the amplitude the highest potential of the
    // window minus that.
    bool miniature = false;
    double miniature_baseline_mV = 0.0;
    double miniature_amplitude_mV = 0.0;
    int miniature_peak_step = 0;

    // The time course of the evoked response (when `evoked` and the response
    // rose, onset_step >= 0). The onset is the first step of the window whose
    // potential exceeds the baseline by onset_above_mV; the latency runs from
    // the stimulus (step 80) to it. The rise time runs from 10 to 90 % of the
    // amplitude, the half-decay time from the peak to the fall through half
    // the amplitude, both between steps by linear interpolation; the decay is
    // followed up to the miniature's onset, and has_half_decay is false when
    // it did not fall so far by then.
    int onset_step = -1;
    double latency_ms = 0.0;
    double rise_time_ms = 0.0;
    bool has_half_decay = false;
    double half_decay_ms = 0.0;
    // A fired response: the overshoot above 0 mV, and the threshold, the
    // potential of the step where the rate of rise grows fastest for its size
    // (the largest ratio of second to first difference), looked for between
    // the step where the stimulus's own rise is slowest and the steepest step
    // of the upstroke.
    double overshoot_mV = 0.0;
    double threshold_mV = 0.0;
    int threshold_step = 0;
};

inline constexpr double onset_above_mV = 0.05;
// Trace entry k lies at k x 0.02 ms (divided, so that entry 35 is 0.7 ms and
// not 0.7000000000000001).
inline constexpr double steps_per_ms = 50.0;
inline double step_time_ms(double step) { return step / steps_per_ms; }

SweepMeasures measure_sweep(const SweepRecord& record);

// The number of quanta of a nerve sweep's response that did not fire: its
// amplitude corrected for non-linear summation (summation_corrected_mV with
// `summation_factor`) over the unit, one quantum's amplitude. The unit is
// `analysed_unit_mV` when a quantal analysis of the same bath and drugs
// gives one, else the sweep's own miniature x evoked_to_miniature_ratio.
enum class QuantumUnitSource : std::uint8_t { none, miniature, quantal_analysis };
struct QuantaEstimate {
    bool estimated = false;
    double quanta = 0.0;
    double corrected_amplitude_mV = 0.0;
    double unit_mV = 0.0;
    QuantumUnitSource source = QuantumUnitSource::none;
};
QuantaEstimate estimate_quanta(const SweepRecord& record, const SweepMeasures& measures,
                               double summation_factor, double analysed_unit_mV = 0.0);
// "miniature x 0.94", "quantal analysis", "" for none.
std::string_view unit_source_text(QuantumUnitSource source);

}  // namespace endplate::run
