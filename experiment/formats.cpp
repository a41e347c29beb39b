#include "experiment/formats.h"

#include <cmath>

#include "experiment/summation.h"

namespace endplate::run {

namespace {

using model::ModelConstants;
using model::StimulusKind;

void json_number(Output& out, double v) {
    if (std::isfinite(v)) {
        out.number(v);
    } else {
        out.text("null");
    }
}

void cell_number(Output& out, double v) {
    if (std::isfinite(v)) out.number(v);
}

const char* kind_name(StimulusKind kind) { return kind == StimulusKind::nerve ? "nerve" : "direct"; }

void json_group(Output& out, const Conditions& c, SettingGroup group) {
    bool first = true;
    out.character('{');
    for (std::size_t i = 0; i < setting_count; ++i) {
        const SettingInfo& s = settings()[i];
        if (s.group != group) continue;
        if (!first) out.text(", ");
        first = false;
        out.character('"');
        out.text(s.field);
        out.text("\": ");
        json_number(out, c.values[i]);
    }
    out.character('}');
}

void json_step(Output& out, int step) {
    if (step >= 0) {
        out.integer(step);
    } else {
        out.text("null");
    }
}

// The conditions as protocol commands: "na=120 k=5 ... dur=1".
void protocol_words(Output& out, const Conditions& c) {
    for (std::size_t i = 0; i < setting_count; ++i) {
        if (i != 0) out.character(' ');
        out.text(settings()[i].word);
        out.character('=');
        cell_number(out, c.values[i]);
    }
    // An exercise's unknown drugs by their letters only.
    for (const char letter : unknown_letters(c.unknowns)) {
        out.text(" unknown=");
        out.character(letter);
    }
}

// The 20 us steps as milliseconds, written from whole microseconds so that no
// binary rounding shows: 0.00, 0.02, ... 15.96.
void time_cell(Output& out, int step) {
    const int micros = step * 20;
    out.integer(micros / 1000);
    out.character('.');
    out.character(static_cast<char>('0' + micros % 1000 / 100));
    out.character(static_cast<char>('0' + micros % 100 / 10));
}

}  // namespace

void write_json_sweep(Output& out, const SweepRecord& r) {
    out.text("{\"sweep\": ");
    out.integer(r.index);
    out.text(", \"kind\": \"");
    out.text(kind_name(r.kind));
    out.text(r.diverged ? "\", \"diverged\": true" : "\", \"diverged\": false");
    out.text(r.complete() ? ", \"complete\": true, \"bath\": " : ", \"complete\": false, \"bath\": ");
    json_group(out, r.conditions, SettingGroup::bath);
    out.text(", \"drugs\": ");
    json_group(out, r.conditions, SettingGroup::drugs);
    if (r.conditions.unknowns != 0) {
        out.text(", \"unknowns\": \"");
        out.text(unknown_letters(r.conditions.unknowns));
        out.character('"');
    }
    out.text(", \"pulse\": ");
    json_group(out, r.conditions, SettingGroup::pulse);
    out.text(", \"quantal_content\": ");
    if (r.kind == StimulusKind::nerve) {
        json_number(out, r.quantal_content);
    } else {
        out.text("null");
    }
    out.text(", \"miniature_step\": ");
    json_step(out, r.miniature_step);
    out.text(", \"pulse_end_step\": ");
    json_step(out, r.pulse_end_step);
    if (!r.changes.empty()) {
        out.text(", \"changes\": [");
        for (std::size_t i = 0; i < r.changes.size(); ++i) {
            if (i != 0) out.text(", ");
            out.text("{\"step\": ");
            out.integer(r.changes[i].step);
            out.text(", \"command\": \"");
            out.text(command_text(r.changes[i].command));
            out.text("\"}");
        }
        out.character(']');
    }
    out.text(", \"trace\": [");
    for (int k = 0; k < r.steps; ++k) {
        if (k != 0) out.text(", ");
        json_number(out, (*r.trace)[static_cast<std::size_t>(k)]);
    }
    out.text("]}\n");
}

namespace {

// The peak time, overshoot, threshold, onset, latency, rise and half-decay
// cells, each after its separator; empty where the measure does not apply.
void write_time_course_cells(Output& out, const SweepMeasures& m, char sep) {
    out.character(sep);
    if (m.evoked) cell_number(out, step_time_ms(m.evoked_peak_step));
    out.character(sep);
    if (m.fired) cell_number(out, m.overshoot_mV);
    out.character(sep);
    if (m.fired) cell_number(out, m.threshold_mV);
    const bool rose = m.evoked && m.onset_step >= 0;
    out.character(sep);
    if (rose) out.integer(m.onset_step);
    out.character(sep);
    if (rose) cell_number(out, m.latency_ms);
    out.character(sep);
    if (rose) cell_number(out, m.rise_time_ms);
    out.character(sep);
    if (rose && m.has_half_decay) cell_number(out, m.half_decay_ms);
}

}  // namespace

void write_summary_columns(Output& out, char sep) {
    out.text("sweep");
    out.character(sep);
    out.text("kind");
    out.character(sep);
    out.text("diverged");
    out.character(sep);
    out.text("steps");
    for (const SettingInfo& s : settings()) {
        out.character(sep);
        out.text(s.field);
    }
    for (const char* name : {"quantal_content", "baseline_mV", "evoked_peak_mV", "evoked_peak_step",
                             "evoked_amplitude_mV", "fired", "miniature_onset_step",
                             "miniature_amplitude_mV", "miniature_peak_step", "evoked_peak_ms", "overshoot_mV",
                             "threshold_mV", "onset_step", "latency_ms", "rise_time_ms", "half_decay_ms",
                             "miniature_peak_ms", "corrected_amplitude_mV", "quanta", "quantum_unit_mV",
                             "quantum_unit_source"}) {
        out.character(sep);
        out.text(name);
    }
}

void write_summary_header(Output& out, char sep) {
    write_summary_columns(out, sep);
    out.character('\n');
}

void write_summary_cells(Output& out, const SweepRecord& r, const SweepMeasures& m, char sep) {
    out.integer(r.index);
    out.character(sep);
    out.text(kind_name(r.kind));
    out.character(sep);
    out.text(r.diverged ? "yes" : "no");
    out.character(sep);
    out.integer(r.steps);
    for (double v : r.conditions.values) {
        out.character(sep);
        cell_number(out, v);
    }
    out.character(sep);
    if (r.kind == StimulusKind::nerve) cell_number(out, r.quantal_content);
    out.character(sep);
    if (m.evoked) {
        cell_number(out, m.baseline_mV);
        out.character(sep);
        cell_number(out, m.evoked_peak_mV);
        out.character(sep);
        out.integer(m.evoked_peak_step);
        out.character(sep);
        cell_number(out, m.evoked_amplitude_mV);
        out.character(sep);
        out.text(m.fired ? "yes" : "no");
    } else {
        for (int i = 0; i < 4; ++i) out.character(sep);
    }
    out.character(sep);
    if (r.miniature_step >= 0) out.integer(r.miniature_step);
    out.character(sep);
    if (m.miniature) {
        cell_number(out, m.miniature_amplitude_mV);
        out.character(sep);
        out.integer(m.miniature_peak_step);
    } else {
        out.character(sep);
    }
    write_time_course_cells(out, m, sep);
    out.character(sep);
    if (m.miniature) cell_number(out, step_time_ms(m.miniature_peak_step));
    const QuantaEstimate q = estimate_quanta(r, m, default_summation_factor);
    out.character(sep);
    if (q.estimated) {
        cell_number(out, q.corrected_amplitude_mV);
        out.character(sep);
        cell_number(out, q.quanta);
        out.character(sep);
        cell_number(out, q.unit_mV);
        out.character(sep);
        out.text(unit_source_text(q.source));
    } else {
        for (int i = 0; i < 3; ++i) out.character(sep);
    }
}

void write_summary_row(Output& out, const SweepRecord& r, const SweepMeasures& m, char sep) {
    write_summary_cells(out, r, m, sep);
    out.character('\n');
}

bool JsonReceiver::sweep(const SweepRecord& record) {
    write_json_sweep(out_, record);
    return !out_.failed();
}

bool SummaryReceiver::sweep(const SweepRecord& record) {
    write_summary_row(out_, record, measure_sweep(record), separator_);
    return !out_.failed();
}

bool SweepKeeper::sweep(const SweepRecord& record) {
    KeptSweep& kept = sweeps.emplace_back();
    kept.record = record;
    kept.record.trace = nullptr;  // the model's trace moves on; the copy is `trace`
    kept.trace = *record.trace;
    return true;
}

std::vector<SeedEvent> seed_events(const ParsedProtocol& protocol, std::optional<std::uint64_t> start) {
    std::vector<SeedEvent> events;
    const auto seeded = [&](std::uint64_t seed, long before_sweep) {
        if (!events.empty() && events.back().before_sweep == before_sweep) events.pop_back();
        events.push_back({seed, before_sweep});
    };
    if (start) seeded(*start, 1);
    long started = 0;
    for (const Command& c : protocol.commands) {
        if (c.action == Action::seed) seeded(c.seed, started + 1);
        if (is_sweep(c.action)) started += c.pause_step >= 0 ? 1 : c.count;
    }
    if (!events.empty() && events.back().before_sweep > started) events.pop_back();
    return events;
}

std::string comment_text(std::string_view text) {
    std::string s(text);
    for (char& c : s) {
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) c = ' ';
    }
    return s;
}

void write_csv(Output& out, std::span<const KeptSweep> sweeps, const CsvHeading& heading) {
    out.text("# Endplate sweeps: membrane potential in mV; row k is trace entry k, at k x 0.02 ms\n");
    if (!heading.student.empty()) {
        out.text("# student: ");
        out.text(comment_text(heading.student));
        out.character('\n');
    }
    if (!heading.exercise.empty()) {
        out.text("# exercise: ");
        out.text(comment_text(heading.exercise));
        out.character('\n');
    }
    out.text("# seed: ");
    if (heading.seeds.empty() || heading.seeds.front().before_sweep != 1) out.text("none (the stream every start shares)");
    for (std::size_t i = 0; i < heading.seeds.size(); ++i) {
        const SeedEvent& e = heading.seeds[i];
        if (e.before_sweep == 1) {
            out.text(std::to_string(e.seed));
        } else {
            out.text("; seed=");
            out.text(std::to_string(e.seed));
            out.text(" before sweep ");
            out.integer(e.before_sweep);
        }
    }
    out.character('\n');
    for (const KeptSweep& kept : sweeps) {
        const SweepRecord& r = kept.record;
        out.text("# sweep");
        out.integer(r.index);
        out.text(": ");
        protocol_words(out, r.conditions);
        out.character(' ');
        out.text(kind_name(r.kind));
        if (r.diverged) {
            out.text("; diverged at step ");
            out.integer(r.steps);
        } else if (!r.complete()) {
            out.text("; ran ");
            out.integer(r.steps);
            out.text(" of 799 steps");
        }
        for (const Change& c : r.changes) {
            out.text("; ");
            out.text(command_text(c.command));
            out.text(" at step ");
            out.integer(c.step);
        }
        out.character('\n');
    }
    out.text("time_ms");
    for (const KeptSweep& kept : sweeps) {
        out.text(",sweep");
        out.integer(kept.record.index);
    }
    out.character('\n');
    for (int k = 0; k < ModelConstants::sweep_steps; ++k) {
        time_cell(out, k);
        for (const KeptSweep& kept : sweeps) {
            out.character(',');
            if (k < kept.record.steps) cell_number(out, kept.trace[static_cast<std::size_t>(k)]);
        }
        out.character('\n');
    }
}

}  // namespace endplate::run
