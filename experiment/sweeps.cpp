#include "experiment/sweeps.h"

#include <algorithm>
#include <cmath>

#include "experiment/summation.h"

namespace endplate::run {

namespace {

using model::JunctionModel;
using model::ModelConstants;

class Run {
public:
    Run(JunctionModel& model, Conditions& conditions, SweepReceiver& receiver, const RunOptions& options)
        : model_(model), conditions_(conditions), receiver_(receiver), options_(options) {}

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
        if (!options_.unknowns.empty()) set_model_drugs(model_, conditions_, options_.unknowns);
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
        record_.conditions = options_.reveal ? revealed(conditions_, options_.unknowns) : conditions_;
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
    const RunOptions& options_;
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

// Walking the trace from step `from` to step `to` (either way), the
// fractional step at which it first reaches `level` (from below when
// `rising`, else from above), interpolated linearly between the two steps
// either side; -1 when it does not within the walk.
double first_crossing(const model::SweepTrace& trace, int from, int to, double level, bool rising) {
    const int direction = to >= from ? 1 : -1;
    for (int k = from; k != to + direction; k += direction) {
        const double v = trace[static_cast<std::size_t>(k)];
        const bool reached = rising ? v >= level : v <= level;
        if (!reached) continue;
        if (k == from) return k;
        const double before = trace[static_cast<std::size_t>(k - direction)];
        return (k - direction) + direction * (level - before) / (v - before);
    }
    return -1.0;
}

// Below this rise in a step (0.5 V/s) the growth of the rate is not looked at.
constexpr double min_threshold_rise_mV = 0.01;

// Onset, latency, rise and half-decay, overshoot and threshold of a response
// already found in its window.
void measure_time_course(const SweepRecord& record, SweepMeasures& m) {
    const model::SweepTrace& trace = *record.trace;
    const double onset_level = m.baseline_mV + onset_above_mV;
    for (int k = evoked_first_step; k <= m.evoked_peak_step; ++k) {
        if (trace[static_cast<std::size_t>(k)] > onset_level) {
            m.onset_step = k;
            break;
        }
    }
    if (m.onset_step < 0) return;
    m.latency_ms = step_time_ms(m.onset_step - baseline_step);
    const double ten = first_crossing(trace, baseline_step, m.evoked_peak_step,
                                      m.baseline_mV + 0.1 * m.evoked_amplitude_mV, true);
    const double ninety = first_crossing(trace, baseline_step, m.evoked_peak_step,
                                         m.baseline_mV + 0.9 * m.evoked_amplitude_mV, true);
    m.rise_time_ms = step_time_ms(ninety - ten);
    // The decay is followed while the miniature has not yet acted.
    int decay_last = record.steps - 1;
    if (record.miniature_step >= 0) decay_last = std::min(decay_last, record.miniature_step);
    if (decay_last > m.evoked_peak_step) {
        const double half = first_crossing(trace, m.evoked_peak_step, decay_last,
                                           m.baseline_mV + 0.5 * m.evoked_amplitude_mV, false);
        if (half >= 0.0) {
            bool finite = true;
            for (int k = m.evoked_peak_step; k <= static_cast<int>(std::ceil(half)); ++k) {
                finite = finite && std::isfinite(trace[static_cast<std::size_t>(k)]);
            }
            m.has_half_decay = finite;
            if (finite) m.half_decay_ms = step_time_ms(half - m.evoked_peak_step);
        }
    }
    if (!m.fired) return;
    m.overshoot_mV = m.evoked_peak_mV - fired_above_mV;
    // The stimulus itself starts a rise (the endplate current or the pulse
    // switching on), whose rate jumps at once: the threshold is looked for
    // after that rise has slowed most, up to the steepest step of the
    // upstroke, as the step where the rate of rise grows fastest for its size
    // (the largest ratio of the second to the first difference), the kink
    // where the sodium current takes over.
    const auto at = [&](int i) { return trace[static_cast<std::size_t>(i)]; };
    const auto rise = [&](int k) { return at(k) - at(k - 1); };
    int steepest = m.onset_step;
    for (int k = m.onset_step; k <= m.evoked_peak_step; ++k) {
        if (rise(k) > rise(steepest)) steepest = k;
    }
    // The onset step's second difference spans the switching on itself.
    int slowest = std::min(m.onset_step + 1, steepest);
    for (int k = slowest; k <= steepest; ++k) {
        if (rise(k) < rise(slowest)) slowest = k;
    }
    double growth = -INFINITY;
    m.threshold_step = slowest;
    for (int k = slowest; k < steepest; ++k) {
        if (rise(k) < min_threshold_rise_mV) continue;
        const double g = (at(k + 1) - 2.0 * at(k) + at(k - 1)) / rise(k);
        if (g > growth) {
            growth = g;
            m.threshold_step = k;
        }
    }
    m.threshold_mV = trace[static_cast<std::size_t>(m.threshold_step)];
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
                  SweepReceiver& receiver, const RunOptions& options) {
    Run run(model, conditions, receiver, options);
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
            measure_time_course(record, m);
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

QuantaEstimate estimate_quanta(const SweepRecord& record, const SweepMeasures& m, double summation_factor,
                               double analysed_unit_mV) {
    QuantaEstimate q;
    if (record.kind != model::StimulusKind::nerve || !m.evoked || m.fired) return q;
    if (analysed_unit_mV > 0.0) {
        q.unit_mV = analysed_unit_mV;
        q.source = QuantumUnitSource::quantal_analysis;
    } else if (m.miniature && m.miniature_amplitude_mV > 0.0) {
        q.unit_mV = m.miniature_amplitude_mV * evoked_to_miniature_ratio;
        q.source = QuantumUnitSource::miniature;
    } else {
        return q;
    }
    // A response that reaches the reversal potential cannot be corrected.
    const double amplitude = std::max(m.evoked_amplitude_mV, 0.0);
    const double corrected = summation_corrected_mV(amplitude, m.baseline_mV, summation_factor);
    if (!std::isfinite(corrected) || corrected < 0.0) return q;
    q.estimated = true;
    q.corrected_amplitude_mV = corrected;
    q.quanta = corrected / q.unit_mV;
    return q;
}

std::string_view unit_source_text(QuantumUnitSource source) {
    switch (source) {
        case QuantumUnitSource::miniature: return "miniature x 0.94";
        case QuantumUnitSource::quantal_analysis: return "quantal analysis";
        case QuantumUnitSource::none: break;
    }
    return "";
}

}  // namespace endplate::run
