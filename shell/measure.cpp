#include "shell/measure.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "experiment/output.h"
#include "experiment/summation.h"
#include "shell/shell.h"

namespace endplate::shell {

namespace {

constexpr int plot_lines_and_markers = 1;
constexpr std::size_t legend_room = 35;
// The legend names each plot's marker (the kit's point markers 0 to 10:
// square, filled square, cross, plus, circle, filled circle, diamond, filled
// diamond, triangle, filled triangle, point), for the monochrome display.
constexpr const char* marker_hints[] = {"[]", "##", "x ", "+ ", "o ", "@ ", "<>", "* ", "/\\", "^ ", ". "};
constexpr std::size_t sweep_list_room = 22;

std::string printed(const char* format, double a, double b = 0.0, double c = 0.0, double d = 0.0) {
    char text[160];
    std::snprintf(text, sizeof text, format, a, b, c, d);
    return text;
}

const run::KeptSweep* find_sweep(const MeasureState& m, long index) {
    for (const run::KeptSweep& s : m.sweeps) {
        if (s.record.index == index) return &s;
    }
    return nullptr;
}

// The record of a kept sweep, its trace pointer on the kept copy.
run::SweepRecord with_trace(const run::KeptSweep& kept) {
    run::SweepRecord r = kept.record;
    r.trace = &kept.trace;
    return r;
}

std::string kind_word(const run::SweepRecord& r) {
    return r.kind == model::StimulusKind::nerve ? "nerve" : "direct";
}

// The sweeps that ran at least a step, by number from the newest: the
// sweep list's order.
std::vector<long> listed_sweeps(const MeasureState& m) {
    std::vector<long> all;
    for (const run::KeptSweep& s : m.sweeps) {
        if (s.record.steps > 0) all.push_back(s.record.index);
    }
    std::sort(all.rbegin(), all.rend());
    return all;
}

// The sweeps on the graph: those the student added, then the last sweep and
// the most recent others, at most legend_lines, in order of their numbers
// from the newest.
std::vector<long> sweeps_to_show(const MeasureState& m) {
    const std::vector<long> all = listed_sweeps(m);
    std::vector<long> shown;
    for (long chosen : m.chosen) {
        if (shown.size() < legend_lines && std::find(all.begin(), all.end(), chosen) != all.end() &&
            std::find(shown.begin(), shown.end(), chosen) == shown.end()) {
            shown.push_back(chosen);
        }
    }
    for (long index : all) {
        if (shown.size() >= legend_lines) break;
        if (std::find(shown.begin(), shown.end(), index) == shown.end()) shown.push_back(index);
    }
    std::sort(shown.rbegin(), shown.rend());
    return shown;
}

// A step of 1, 2 or 5 times a power of ten of at least `wanted`, never
// below 1 mV.
double nice_step(double wanted) {
    if (!(wanted > 1.0)) return 1.0;
    const double power = std::pow(10.0, std::floor(std::log10(wanted)));
    for (double f : {1.0, 2.0, 5.0, 10.0}) {
        if (f * power >= wanted) return f * power;
    }
    return 10.0 * power;
}

// The vertical range of ten divisions that holds every point shown.
void fit_range(App& app, const MeasureState& m) {
    double lo = INFINITY;
    double hi = -INFINITY;
    for (long index : m.shown) {
        const run::KeptSweep* s = find_sweep(m, index);
        for (int k = 0; k < s->record.steps; ++k) {
            const double v = s->trace[static_cast<std::size_t>(k)];
            if (!std::isfinite(v)) continue;
            lo = std::min(lo, v);
            hi = std::max(hi, v);
        }
    }
    if (!std::isfinite(lo)) {
        lo = -100.0;
        hi = 80.0;
    }
    double step = nice_step((hi - lo) / 10.0);
    double bottom = std::floor(lo / step) * step;
    while (bottom + 10.0 * step < hi) {
        step = nice_step(step * 1.01);
        bottom = std::floor(lo / step) * step;
    }
    app.kit.set_axis_scaling(app.handles.measure_panel, MeasureGraph, 0, 0.0,
                             run::step_time_ms(model::ModelConstants::sweep_steps - 1), 0, bottom,
                             bottom + 10.0 * step);
}

int plot_of(const MeasureState& m, long sweep) {
    const auto it = std::find(m.shown.begin(), m.shown.end(), sweep);
    return it == m.shown.end() ? -1 : static_cast<int>(it - m.shown.begin());
}

// The graph, its legend and the list of sweeps, from the sweeps as they
// stand; the cursors go back where they were.
void draw_sweeps(App& app) {
    MeasureState& m = app.measure;
    const int panel = app.handles.measure_panel;
    ui::Kit& kit = app.kit;
    m.shown = sweeps_to_show(m);
    kit.clear_plots(panel, MeasureGraph);
    fit_range(app, m);
    for (std::size_t slot = 0; slot < m.shown.size(); ++slot) {
        const run::KeptSweep* s = find_sweep(m, m.shown[slot]);
        kit.add_waveform_plot(panel, MeasureGraph, s->trace.data(), s->record.steps, plot_data_double, 1.0, 0.0, 0.0,
                              1.0 / run::steps_per_ms, plot_lines_and_markers, static_cast<int>(slot) % 11,
                              marker_every, sweep_colours[slot]);
    }
    for (int line = 0; line < legend_lines; ++line) {
        std::string text;
        if (static_cast<std::size_t>(line) < m.shown.size()) {
            const run::SweepRecord& r = find_sweep(m, m.shown[static_cast<std::size_t>(line)])->record;
            text = std::string(marker_hints[line % 11]) + " " + std::to_string(r.index) + " " + kind_word(r) + " " +
                   conditions_words(r);
            if (!r.complete()) text += r.diverged ? " (ran away)" : " (" + std::to_string(r.steps) + " steps)";
            if (text.size() > legend_room) text.resize(legend_room);
        }
        kit.set_control_value(panel, FirstLegend + line, text);
    }
    int listed = 0;
    kit.get_list_item_count(panel, SweepList, listed);
    while (listed-- > 0) kit.delete_list_item(panel, SweepList, 0);
    const std::vector<long> all = listed_sweeps(m);
    for (long index : all) {
        const run::SweepRecord& r = find_sweep(m, index)->record;
        std::string text = std::to_string(index) + " " + kind_word(r) + " " + conditions_words(r);
        if (text.size() > sweep_list_room) text.resize(sweep_list_room);
        kit.insert_list_item(panel, SweepList, -1, text);
    }
    // The cursors stand where they stood, on the same sweeps when those are
    // shown; otherwise on the newest sweep, cursor 1 at the stimulus and
    // cursor 2 at the response's peak.
    if (m.shown.empty()) return;
    const run::KeptSweep* newest = find_sweep(m, m.shown.front());
    const run::SweepMeasures newest_measures = run::measure_sweep(with_trace(*newest));
    for (int c = 0; c < 2; ++c) {
        run::CursorPlace& place = m.cursors[static_cast<std::size_t>(c)];
        int plot = m.placed ? plot_of(m, place.sweep) : -1;
        if (plot < 0) {
            plot = 0;
            place.sweep = newest->record.index;
            place.point = c == 0 ? run::baseline_step
                                 : (newest_measures.evoked ? newest_measures.evoked_peak_step : run::evoked_last_step);
        }
        const run::KeptSweep* s = find_sweep(m, place.sweep);
        place.point = std::clamp(place.point, 0, s->record.steps - 1);
        kit.set_graph_cursor(panel, MeasureGraph, c, plot, place.point);
    }
    m.placed = true;
    kit.set_active_graph_cursor(panel, MeasureGraph, m.active);
}

// Reads where the cursors stand now.
void read_cursors(App& app) {
    MeasureState& m = app.measure;
    if (m.shown.empty()) return;
    for (int c = 0; c < 2; ++c) {
        int plot = -1;
        int point = 0;
        if (app.kit.get_graph_cursor(app.handles.measure_panel, MeasureGraph, c, plot, point) != 0 || plot < 0 ||
            plot >= static_cast<int>(m.shown.size())) {
            continue;
        }
        m.cursors[static_cast<std::size_t>(c)].sweep = m.shown[static_cast<std::size_t>(plot)];
        m.cursors[static_cast<std::size_t>(c)].point = point;
    }
    int active = 0;
    if (app.kit.get_active_graph_cursor(app.handles.measure_panel, MeasureGraph, active) == 0) m.active = active;
}

std::vector<std::string> measure_lines(const run::SweepRecord& r) {
    const run::SweepMeasures m = run::measure_sweep(r);
    std::vector<std::string> lines;
    if (!m.evoked) {
        lines.push_back("Sweep " + std::to_string(r.index) + ": no response yet");
        lines.emplace_back("(it ran " + std::to_string(r.steps) + " of 799 steps)");
        return lines;
    }
    lines.push_back(printed("Resting %.2f mV", m.baseline_mV));
    lines.push_back(printed("Peak %.2f mV at %.2f ms", m.evoked_peak_mV, run::step_time_ms(m.evoked_peak_step)));
    if (m.fired) {
        lines.push_back(printed("Fired: overshoot %.2f mV", m.overshoot_mV));
        lines.push_back(printed("Threshold %.2f mV", m.threshold_mV));
    } else {
        lines.push_back(printed(r.kind == model::StimulusKind::nerve ? "EPP %.2f mV" : "Response %.2f mV",
                                m.evoked_amplitude_mV));
        lines.emplace_back("Threshold: not reached");
    }
    if (m.onset_step >= 0) {
        lines.push_back(printed("Latency %.2f rise %.2fms", m.latency_ms, m.rise_time_ms));
        lines.push_back(m.has_half_decay ? printed("Half-decay %.2f ms", m.half_decay_ms)
                                         : std::string("Half-decay: not reached"));
    } else {
        lines.emplace_back("No onset: nothing rose");
        lines.emplace_back("");
    }
    lines.push_back(m.miniature ? printed("Mini %.2f mV at %.2f ms", m.miniature_amplitude_mV,
                                          run::step_time_ms(m.miniature_peak_step))
                                : std::string("Mini: not in this sweep yet"));
    const run::QuantaEstimate q = run::estimate_quanta(r, m, run::default_summation_factor);
    if (q.estimated) {
        lines.push_back(printed("Quanta %.1f (mini x 0.94)", q.quanta));
    } else {
        lines.emplace_back(r.kind == model::StimulusKind::direct ? "Quanta: direct sweep"
                           : m.fired                              ? "Quanta: it fired"
                                                                  : "Quanta: no unit");
    }
    return lines;
}

// Readouts, measures and the results heading, from the cursors.
void show_readings(App& app) {
    MeasureState& m = app.measure;
    const int panel = app.handles.measure_panel;
    ui::Kit& kit = app.kit;
    kit.reset_control(panel, MeasuresBox);
    if (m.shown.empty()) {
        kit.set_control_value(panel, Readout1, std::string("Cursor 1: no sweep yet"));
        kit.set_control_value(panel, Readout2, std::string("Cursor 2: no sweep yet"));
        kit.set_control_value(panel, ReadoutDelta, std::string("Stimulate first, then measure here."));
        kit.set_control_value(panel, MeasuresBox, std::string("No sweep to measure yet."));
        return;
    }
    std::array<run::CursorReading, 2> reading{};
    for (int c = 0; c < 2; ++c) {
        const run::CursorPlace& place = m.cursors[static_cast<std::size_t>(c)];
        reading[static_cast<std::size_t>(c)] = run::read_cursor(place.sweep, find_sweep(m, place.sweep)->trace, place.point);
        const run::CursorReading& r = reading[static_cast<std::size_t>(c)];
        const std::string text = std::string(c == m.active ? "> " : "  ") + "Cursor " + std::to_string(c + 1) +
                                 ": sweep " + std::to_string(r.sweep) +
                                 printed(", %.2f ms, %.2f mV", r.time_ms, r.potential_mV);
        kit.set_control_value(panel, c == 0 ? Readout1 : Readout2, text);
    }
    kit.set_control_value(panel, ReadoutDelta,
                          printed("  dt %.2f ms, dV %.2f mV (2 minus 1)", reading[1].time_ms - reading[0].time_ms,
                                  reading[1].potential_mV - reading[0].potential_mV));
    const run::KeptSweep* measured = find_sweep(m, m.cursors[static_cast<std::size_t>(m.active)].sweep);
    for (const std::string& line : measure_lines(with_trace(*measured))) {
        kit.set_control_value(panel, MeasuresBox, line);
    }
}

void record_row(App& app) {
    MeasureState& m = app.measure;
    if (m.shown.empty()) {
        app.kit.show_message("No sweep to measure yet: stimulate first.");
        return;
    }
    run::RecordedRow places;
    places.active = m.active;
    std::array<run::SweepRecord, 2> pair;
    for (std::size_t c = 0; c < 2; ++c) {
        places.cursors[c] = m.cursors[c];
        const run::KeptSweep* s = find_sweep(m, m.cursors[c].sweep);
        places.cursors[c].steps = s->record.steps;
        pair[c] = with_trace(*s);
    }
    m.rows.push_back(run::make_result_row(pair, places));
    app.session.record_row(places);
    const int panel = app.handles.measure_panel;
    app.kit.insert_list_item(panel, ResultsList, -1, result_row_text(m.rows.size(), m.rows.back()));
    app.kit.set_control_value(panel, ResultsList, static_cast<long long>(m.rows.size() - 1));
}

}  // namespace

// The rows are numbered in the list as they stand.
void renumber_rows(App& app) {
    const int panel = app.handles.measure_panel;
    int selected = 0;
    app.kit.get_list_selected_index(app.handles.measure_panel, ResultsList, selected);
    int count = 0;
    app.kit.get_list_item_count(panel, ResultsList, count);
    while (count-- > 0) app.kit.delete_list_item(panel, ResultsList, 0);
    for (std::size_t i = 0; i < app.measure.rows.size(); ++i) {
        app.kit.insert_list_item(panel, ResultsList, -1, result_row_text(i + 1, app.measure.rows[i]));
    }
    if (!app.measure.rows.empty()) {
        selected = std::min(selected, static_cast<int>(app.measure.rows.size()) - 1);
        app.kit.set_control_value(panel, ResultsList, static_cast<long long>(selected));
    }
}

namespace {

void delete_row(App& app) {
    int selected = -1;
    if (app.kit.get_list_selected_index(app.handles.measure_panel, ResultsList, selected) != 0) {
        app.kit.show_message("No row to delete: Record adds one.");
        return;
    }
    app.measure.rows.erase(app.measure.rows.begin() + selected);
    app.session.delete_row(static_cast<std::size_t>(selected));
    renumber_rows(app);
}

void save_results(App& app) {
    if (app.measure.rows.empty()) {
        app.kit.show_message("No results to save yet: Record adds a row.");
        return;
    }
    std::string text;
    run::Output out(text);
    run::write_results_csv(out, app.state.student_name, app.session.start_seed(), app.measure.rows,
                           app.session.origin().exercise);
    out.flush();
    save_numbered(app, saved_results_pattern, text, "Results");
}

void add_chosen_sweep(App& app) {
    MeasureState& m = app.measure;
    int selected = -1;
    if (app.kit.get_list_selected_index(app.handles.measure_panel, SweepList, selected) != 0) return;
    const std::vector<long> all = listed_sweeps(m);
    if (selected < 0 || selected >= static_cast<int>(all.size())) return;
    const long sweep = all[static_cast<std::size_t>(selected)];
    std::erase(m.chosen, sweep);
    m.chosen.insert(m.chosen.begin(), sweep);
    // The active cursor goes to the sweep chosen, at the same point.
    read_cursors(app);
    m.cursors[static_cast<std::size_t>(m.active)].sweep = sweep;
    draw_sweeps(app);
    app.kit.set_control_value(app.handles.measure_panel, SweepList, static_cast<long long>(selected));
}

}  // namespace

std::string conditions_words(const run::SweepRecord& r) {
    const run::Conditions start = run::start_up_conditions();
    std::string words;
    const auto add = [&](const std::string& w) {
        if (!words.empty()) words += ' ';
        words += w;
    };
    struct Word {
        run::Action action;
        const char* format;
        double scale;
    };
    // The status box's names and units: ions in mM, drugs in uM.
    constexpr Word status_words[] = {
        {run::Action::set_sodium, "[Na]= %.1fmM", 1.0},        {run::Action::set_potassium, "[K]= %.1fmM", 1.0},
        {run::Action::set_calcium, "[Ca]= %.1fmM", 1.0},       {run::Action::set_magnesium, "[Mg]= %.1fmM", 1.0},
        {run::Action::set_tetrodotoxin, "TTX= %.1fuM", 1e6},   {run::Action::set_mu_conotoxin, "CTX= %.1fuM", 1e6},
        {run::Action::set_lincomycin, "LINC= %.1fuM", 1e6},    {run::Action::set_tubocurarine, "TUB= %.1fuM", 1e6},
        {run::Action::set_diaminopyridine, "DAP= %.1fuM", 1e6}, {run::Action::set_neostigmine, "NEO= %.1fuM", 1e6},
    };
    for (const Word& w : status_words) {
        const auto i = static_cast<std::size_t>(w.action);
        if (r.conditions.values[i] != start.values[i]) add(printed(w.format, r.conditions.values[i] * w.scale));
    }
    if (r.kind == model::StimulusKind::direct) {
        add(printed("%.1fnA %.1fms", r.conditions.values[static_cast<std::size_t>(run::Action::set_amplitude)],
                    r.conditions.values[static_cast<std::size_t>(run::Action::set_duration)]));
    }
    return words.empty() ? "normal bath" : words;
}

std::string result_row_text(std::size_t number, const run::ResultRow& row) {
    const run::SweepMeasures& m = row.measures;
    std::string measure = "no response";
    if (m.evoked) {
        measure = m.fired ? printed("AP %.1f mV", m.evoked_peak_mV)
                          : printed(row.record.kind == model::StimulusKind::nerve ? "EPP %.2f" : "dV %.2f",
                                    m.evoked_amplitude_mV);
    }
    return std::to_string(number) + " s" + std::to_string(row.record.index) + " " + measure +
           printed(" |%.2fms %.2f |%.2fms %.2f", row.cursors[0].time_ms, row.cursors[0].potential_mV,
                   row.cursors[1].time_ms, row.cursors[1].potential_mV);
}

void open_measure_panel(App& app) {
    ui::Kit& kit = app.kit;
    const int panel = app.handles.measure_panel;
    app.measure.sweeps = app.session.sweeps_to_save(app.model);
    if (kit.show_popup(panel) < 0) return;
    draw_sweeps(app);
    show_readings(app);
    kit.set_input_focus(MeasureGraph);
    int event = -1;
    while (!kit.quit_requested()) {
        if (kit.wait_popup_event(true, event) < 0 || kit.quit_requested()) break;
        if (event == MeasureCloseButton) break;
        read_cursors(app);
        switch (event) {
            case RecordButton:
                record_row(app);
                // Back to the cursors, for the next reading.
                kit.set_input_focus(MeasureGraph);
                break;
            case DeleteRowButton: delete_row(app); break;
            case SaveResultsButton: save_results(app); break;
            case MeasurePrintButton: print_screen(app); break;
            case AddSweepButton:
            case SweepList: add_chosen_sweep(app); break;
            default: break;
        }
        show_readings(app);
    }
    read_cursors(app);
    kit.close_popup(top_popup_only);
}

}  // namespace endplate::shell
