#include "experiment/sweeps.h"

#include <algorithm>
#include <cmath>

namespace endplate::run {

namespace {

using model::JunctionModel;
using model::ModelConstants;

class Run {
public:
    Run(JunctionModel& model, Conditions& conditions, SweepReceiver& receiver)
        : model_(model), conditions_(conditions), receiver_(receiver) {}

    bool command(const Command& c) {
        if (is_mark(c.action)) return true;
        if (is_sweep(c.action)) {
            if (c.pause_step >= 0) return start(c.action) && advance_to(c.pause_step);
            for (long n = 0; n < c.count; ++n) {
                if (!start(c.action) || !advance_to(ModelConstants::sweep_steps)) return false;
            }
            return true;
        }
        if (c.action == Action::resume) {
            return advance_to(c.pause_step >= 0 ? c.pause_step : ModelConstants::sweep_steps);
        }
        if (pending_) record_.changes.push_back({computed_steps(model_), c});
        apply_setting(model_, c);
        apply_to_conditions(conditions_, c);
        return true;
    }

    // A sweep still running at the end of the protocol is reported as far as
    // it ran.
    bool finish() { return !pending_ || end_sweep(); }

private:
    // A new stimulus abandons a running sweep, which is reported first.
    bool start(Action action) {
        if (pending_ && !end_sweep()) return false;
        if (action == Action::nerve_sweeps) {
            model::start_nerve_sweep(model_);
        } else {
            model::start_direct_sweep(model_);
        }
        record_.index += 1;
        record_.kind = action == Action::nerve_sweeps ? model::StimulusKind::nerve
                                                      : model::StimulusKind::direct;
        record_.conditions = conditions_;
        record_.quantal_content = model_.sweep.quantal_content;
        record_.changes.clear();
        pending_ = true;
        return true;
    }

    // Runs the sweep until `steps` entries are computed or it ends; a sweep
    // that ended is reported.
    bool advance_to(int steps) {
        if (!pending_) return true;  // resume after a sweep that already ended
        while (model_.sweep.running && computed_steps(model_) < steps) {
            model::advance_sweep(model_);
        }
        return model_.sweep.running || end_sweep();
    }

    bool end_sweep() {
        pending_ = false;
        take_progress(record_, model_);
        record_.trace = &model_.trace;
        return receiver_.sweep(record_);
    }

    JunctionModel& model_;
    Conditions& conditions_;
    SweepReceiver& receiver_;
    SweepRecord record_;
    bool pending_ = false;  // a sweep was started and not yet reported
};

// The first step of [first, last] with the highest potential; false when the
// window holds a value that is not finite.
bool find_peak(const model::SweepTrace& trace, int first, int last, double& peak, int& peak_step) {
    peak = trace[static_cast<std::size_t>(first)];
    peak_step = first;
    for (int k = first; k <= last; ++k) {
        const double v = trace[static_cast<std::size_t>(k)];
        if (!std::isfinite(v)) return false;
        if (v > peak) {
            peak = v;
            peak_step = k;
        }
    }
    return true;
}

}  // namespace

void take_progress(SweepRecord& record, const JunctionModel& model) {
    record.steps = computed_steps(model);
    record.diverged = model.sweep.diverged;
    const bool initialised = record.steps > 0 || record.diverged;
    record.miniature_step = initialised ? model.sweep.miniature_step : -1;
    record.pulse_end_step = initialised ? model.sweep.pulse_end_step : -1;
}

bool run_protocol(JunctionModel& model, Conditions& conditions, const ParsedProtocol& protocol,
                  SweepReceiver& receiver) {
    Run run(model, conditions, receiver);
    for (const Command& c : protocol.commands) {
        if (!run.command(c)) return false;
    }
    return run.finish();
}

bool run_nerve_sweep(JunctionModel& model, const Conditions& conditions, long index, SweepReceiver& receiver) {
    model::start_nerve_sweep(model);
    SweepRecord record;
    record.index = index;
    record.kind = model::StimulusKind::nerve;
    record.conditions = conditions;
    record.quantal_content = model.sweep.quantal_content;
    while (model.sweep.running) model::advance_sweep(model);
    take_progress(record, model);
    record.trace = &model.trace;
    return receiver.sweep(record);
}

SweepMeasures measure_sweep(const SweepRecord& record) {
    SweepMeasures m;
    if (record.trace == nullptr) return m;
    const model::SweepTrace& trace = *record.trace;
    if (record.steps > evoked_last_step) {
        const double baseline = trace[baseline_step];
        double peak = 0.0;
        int peak_step = 0;
        if (std::isfinite(baseline) && find_peak(trace, evoked_first_step, evoked_last_step, peak, peak_step)) {
            m.evoked = true;
            m.baseline_mV = baseline;
            m.evoked_peak_mV = peak;
            m.evoked_peak_step = peak_step;
            m.evoked_amplitude_mV = peak - baseline;
            m.fired = peak > fired_above_mV;
        }
    }
    const int onset = record.miniature_step;
    const int last = std::min(onset + miniature_window_steps, ModelConstants::sweep_steps - 1);
    if (onset >= 0 && onset < last && record.steps > last) {
        const double baseline = trace[static_cast<std::size_t>(onset)];
        double peak = 0.0;
        int peak_step = 0;
        if (std::isfinite(baseline) && find_peak(trace, onset + 1, last, peak, peak_step)) {
            m.miniature = true;
            m.miniature_baseline_mV = baseline;
            m.miniature_amplitude_mV = peak - baseline;
            m.miniature_peak_step = peak_step;
        }
    }
    return m;
}

}  // namespace endplate::run
