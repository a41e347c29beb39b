#pragma once

// Carrying out a protocol sweep by sweep, and measuring a sweep from its trace
// as a student measures it on the screen.

#include <vector>

#include "model/junction_model.h"
#include "experiment/protocol.h"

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

// Carries out the protocol on `model` and `conditions` (their start state is
// the caller's: start-up, perhaps a seed). False when the receiver stopped it.
bool run_protocol(model::JunctionModel& model, Conditions& conditions, const ParsedProtocol& protocol,
                  SweepReceiver& receiver);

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
    // baseline is the potential at step 80, before the stimulus acts; the
    // peak is the highest potential of the window (the first step that
    // reaches it), the amplitude the peak minus the baseline.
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
};

SweepMeasures measure_sweep(const SweepRecord& record);

}  // namespace endplate::run
