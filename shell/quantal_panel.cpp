#include "shell/quantal_panel.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "experiment/output.h"
#include "experiment/shortest_decimal.h"
#include "shell/shell.h"

namespace endplate::shell {

namespace {

// Palette numbers and point markers of the drawings.
constexpr int observed_colour = 14;   // yellow
constexpr int poisson_colour = 12;    // light red
constexpr int binomial_colour = 11;   // light cyan
constexpr int fit_colour = 15;        // white
constexpr int model_colour = 10;      // light green
constexpr int used_colour = 14;
constexpr int marker_cross = 2;
constexpr int marker_diamond = 6;
constexpr int marker_circle = 4;
constexpr int marker_filled_circle = 5;
constexpr int marker_none = 11;
constexpr int lines_only = 0;
constexpr int lines_and_markers = 1;
constexpr int markers_only = 2;

// Every number as the runner's JSON writes it: the shortest text that
// reads back as the same double.
std::string number(double v) {
    char text[run::max_number_length];
    return std::string(text, run::write_number(text, v));
}

std::string estimate_text(const run::Estimate& e) {
    if (e.lower_given) return "above " + number(e.lower_95) + " (95 % lower bound: " + e.reason + ")";
    if (!e.given) return "none (" + e.reason + ")";
    if (e.upper_given) return number(e.value) + ", below " + number(e.upper_95) + " (95 % upper bound)";
    if (!e.se_given) return number(e.value);
    return number(e.value) + " +- " + number(e.se);
}

std::string chi2_text(const run::ChiSquared& c) {
    if (!c.given) return "none (" + c.reason + ")";
    return number(c.value) + ", df " + std::to_string(c.df) + ", p " + number(c.p);
}

// The settings that differ from the start-up bath, as the protocol spells
// them ("ca=0.5 mg=3 tub=1e-06").
std::string conditions_text(const run::Conditions& c) {
    const run::Conditions start = run::start_up_conditions();
    std::string text;
    for (const run::SettingInfo& s : run::settings()) {
        const auto i = static_cast<std::size_t>(s.action);
        if (s.group == run::SettingGroup::pulse) continue;
        if (s.action != run::Action::set_calcium && s.action != run::Action::set_magnesium &&
            c.values[i] == start.values[i])
            continue;
        if (!text.empty()) text += ' ';
        text += std::string(s.word) + "=" + number(c.values[i]);
    }
    return text;
}

const double& calcium_of(const run::Conditions& c) {
    return c.values[static_cast<std::size_t>(run::Action::set_calcium)];
}

void set_progress(App& app, const std::string& text) {
    app.kit.set_control_value(app.handles.quantal_panel, QuantalProgress, text);
}

void show_lines(App& app, int panel, int control, const std::vector<std::string>& lines) {
    app.kit.reset_control(panel, control);
    std::string text;
    for (const std::string& line : lines) {
        if (!text.empty()) text += '\n';
        text += line;
    }
    app.kit.set_control_value(panel, control, text);
}

void plot(App& app, int panel, int control, const std::vector<double>& values, double x_start, double x_increment,
          int style, int marker, int colour) {
    app.kit.add_waveform_plot(panel, control, values.data(), static_cast<int>(values.size()), plot_data_double, 1.0,
                              0.0, x_start, x_increment, style, marker, 1, colour);
}

// The histogram: each bin's sweeps as an open bar, the two predictions as
// markers joined by lines at the whole numbers of quanta.
void draw_histogram(App& app) {
    const int panel = app.handles.quantal_panel;
    const run::QuantalReport& r = app.quantal.report;
    app.kit.clear_plots(panel, QuantalHistogram);
    if (!r.histogram_given || r.bins.empty()) return;
    const auto bins = static_cast<int>(r.bins.size());
    double highest = 1.0;
    std::vector<double> poisson, binomial;
    for (const run::HistogramBin& b : r.bins) {
        highest = std::max({highest, static_cast<double>(b.observed), b.poisson, b.binomial});
        poisson.push_back(b.poisson);
        binomial.push_back(b.binomial);
    }
    app.kit.set_axis_scaling(panel, QuantalHistogram, 0, -0.5, bins - 0.5, 0, 0.0, std::ceil(highest * 1.1));
    for (const run::HistogramBin& b : r.bins) {
        if (b.observed == 0) continue;
        const double n = static_cast<double>(b.observed);
        const double left = b.quanta - 0.4;
        plot(app, panel, QuantalHistogram, {0.0, n}, left, 0.0, lines_only, marker_none, observed_colour);
        plot(app, panel, QuantalHistogram, {n, n}, left, 0.8, lines_only, marker_none, observed_colour);
        plot(app, panel, QuantalHistogram, {n, 0.0}, left + 0.8, 0.0, lines_only, marker_none, observed_colour);
    }
    if (r.poisson_given) {
        plot(app, panel, QuantalHistogram, poisson, 0.0, 1.0, lines_and_markers, marker_cross, poisson_colour);
    }
    if (r.binomial_given) {
        plot(app, panel, QuantalHistogram, binomial, 0.0, 1.0, lines_and_markers, marker_diamond, binomial_colour);
    }
}

// The analysis and the curve as the student may see them: without what the
// exercise hides.
run::QuantalReport student_report(const App& app) {
    run::QuantalReport r = app.quantal.report;
    run::hide_from_student(r, app.exercise.hiding);
    return r;
}
run::QuantalCurve student_curve(const App& app, run::QuantalCurve curve) {
    run::hide_from_student(curve, app.exercise.hiding);
    return curve;
}

void show_analysis(App& app) {
    const int panel = app.handles.quantal_panel;
    if (!app.quantal.analysed) return;
    draw_histogram(app);
    show_lines(app, panel, QuantalReport, report_lines(student_report(app)));
}

// The last sweep of the batch is the last sweep on the main screen, drawn at
// once as after any sweep.
void show_last_sweep(App& app) {
    const int main = app.handles.main_panel;
    const auto& m = app.model;
    begin_sweep_display(app);
    const int steps = run::computed_steps(m);
    if (steps > 0) app.kit.append_strip_chart(main, MainChart, m.trace.data(), steps, 0, 0, plot_data_double);
    if (m.sweep.diverged) {
        show_divergence(app);
    } else if (steps > 0) {
        app.kit.set_control_value(main, PotentialReadout, m.trace[static_cast<std::size_t>(steps - 1)]);
    }
}

run::Command mark(run::Action action, long count = 1) {
    run::Command c;
    c.action = action;
    c.count = count;
    return c;
}

// The one setting that makes a point belong to another curve: magnesium or
// a drug differs from the curve's. Empty when none does.
std::string other_curve_reason(const run::Conditions& curve, const run::Conditions& point) {
    for (const run::SettingInfo& s : run::settings()) {
        const auto i = static_cast<std::size_t>(s.action);
        if (s.group == run::SettingGroup::pulse || s.action == run::Action::set_calcium) continue;
        if (curve.values[i] == point.values[i]) continue;
        return std::string(s.quantity) + " is " + number(point.values[i]) + " " + std::string(s.unit) +
               " here, " + number(curve.values[i]) + " " +
               std::string(s.unit) + " on the curve";
    }
    return {};
}

void draw_curve(App& app) {
    const int panel = app.handles.curve_panel;
    const run::QuantalCurve curve = student_curve(app, app.quantal.curve);
    app.kit.clear_plots(panel, CurveGraph);
    show_lines(app, panel, CurveReport, curve_lines(curve));
    double x_lo = HUGE_VAL, x_hi = -HUGE_VAL, y_lo = HUGE_VAL, y_hi = -HUGE_VAL;
    for (const run::CurvePoint& p : curve.points) {
        const double x = std::log10(p.calcium_mM);
        x_lo = std::min(x_lo, x);
        x_hi = std::max(x_hi, x);
        const run::Estimate& e = p.report.m_direct;
        if (e.given && e.value > 0.0) {
            y_lo = std::min(y_lo, std::log10(e.value));
            y_hi = std::max(y_hi, std::log10(e.value));
        }
    }
    if (curve.points.empty()) return;
    x_lo -= 0.1;
    x_hi += 0.1;
    if (!(y_lo <= y_hi)) y_lo = -1.0, y_hi = 1.0;
    y_lo = std::floor((y_lo - 0.25) * 2.0) / 2.0;
    y_hi = std::ceil((y_hi + 0.25) * 2.0) / 2.0;
    app.kit.set_axis_scaling(panel, CurveGraph, 0, x_lo, x_hi, 0, y_lo, y_hi);
    // The model's own curve, then the fitted line, then the points above them.
    constexpr int model_points = 61;
    if (curve.model_given) {
        std::vector<double> model_log_m;
        const double dx = (x_hi - x_lo) / (model_points - 1);
        for (int i = 0; i < model_points; ++i) {
            const double m = run::model_curve_at(curve, std::pow(10.0, x_lo + i * dx));
            model_log_m.push_back(m > 0.0 ? std::log10(m) : NAN);
        }
        plot(app, panel, CurveGraph, model_log_m, x_lo, dx, lines_only, marker_none, model_colour);
    }
    if (curve.slope.given) {
        // ln m = intercept + slope ln Ca, drawn over the points' range.
        const double ln10 = std::log(10.0);
        const auto at = [&](double x) { return (curve.intercept + curve.slope.value * x * ln10) / ln10; };
        plot(app, panel, CurveGraph, {at(x_lo + 0.1), at(x_hi - 0.1)}, x_lo + 0.1, x_hi - x_lo - 0.2, lines_only,
             marker_none, fit_colour);
    }
    for (const run::CurvePoint& p : curve.points) {
        const run::Estimate& e = p.report.m_direct;
        if (!e.given || !(e.value > 0.0)) continue;
        // A plot holds two points at least: the point twice.
        const double y = std::log10(e.value);
        plot(app, panel, CurveGraph, {y, y}, std::log10(p.calcium_mM), 0.0, markers_only,
             p.used_direct ? marker_filled_circle : marker_circle, used_colour);
    }
}

void show_curve(App& app) {
    if (app.quantal.curve.points.empty()) {
        app.kit.show_message("No curve yet: run an analysis and choose Add to curve.");
        return;
    }
    const int panel = app.handles.curve_panel;
    app.kit.show_popup(panel);
    draw_curve(app);
    app.kit.set_input_focus(CurveClose);
    int event = -1;
    while (!app.kit.quit_requested()) {
        if (app.kit.wait_popup_event(true, event) < 0) break;
        if (event == CurveClose) break;
        if (event == CurvePrint) print_panel(app, panel);
    }
    app.kit.close_popup(top_popup_only);
}

std::string saved_text(const auto& write) {
    std::string text;
    run::Output out(text);
    write(out);
    out.flush();
    return text;
}

void save_analysis(App& app) {
    if (!app.quantal.analysed) {
        app.kit.show_message("Nothing to save yet: run an analysis first.");
        return;
    }
    const run::QuantalReport r = student_report(app);
    // Without points the curve is this analysis alone.
    run::QuantalCurve whole = app.quantal.curve;
    if (whole.points.empty()) {
        run::CurvePoint p;
        p.calcium_mM = calcium_of(app.quantal.report.conditions);
        p.report = app.quantal.report;
        whole.points.push_back(std::move(p));
        run::fit_curve(whole);
    }
    const run::QuantalCurve curve = student_curve(app, std::move(whole));
    const std::string stem(saved_analysis_pattern);
    std::vector<SavedFile> files;
    files.push_back({stem + ".json", saved_text([&](run::Output& out) {
                         run::write_quantal_json(out, r, app.quantal.protocol, false, 0);
                     })});
    files.push_back({stem + ".csv", saved_text([&](run::Output& out) { run::write_quantal_csv(out, r); })});
    files.push_back({stem + "-histogram.svg", saved_text([&](run::Output& out) { run::write_histogram_svg(out, r); })});
    files.push_back({stem + "-curve.svg", saved_text([&](run::Output& out) { run::write_curve_svg(out, curve); })});
    save_numbered_set(app, files, "Analysis (JSON, CSV, two SVGs)");
}

// The session as a protocol, each command spelled as the runner spells it,
// on one line.
std::string spelled_session(App& app) {
    const run::ParsedProtocol p = run::parse_protocol(app.session.protocol_text(app.model, {}));
    std::string text;
    for (const run::Command& c : p.commands) {
        if (!text.empty()) text += ' ';
        text += run::command_text(c);
    }
    return text;
}

}  // namespace

void run_quantal_batch(App& app, long sweeps) {
    auto& m = app.model;
    app.session.mark(mark(run::Action::quantal_begin, sweeps), sweep_progress(m));
    run::QuantalCollector collector;
    collector.sweeps.reserve(static_cast<std::size_t>(sweeps));
    const std::string of = " of " + std::to_string(sweeps) + " sweeps";
    set_progress(app, "0" + of);
    long done = 0;
    bool halted = false;
    while (done < sweeps) {
        const SweepProgress before = sweep_progress(m);
        run::run_nerve_sweep(m, app.session.conditions(), app.session.sweep_count() + 1, collector);
        app.session.sweep_started(m, before);
        ++done;
        if (done % quantal_check_every == 0 && done < sweeps) {
            set_progress(app, std::to_string(done) + of);
            if (app.kit.take_key() != 0) {
                halted = true;
                break;
            }
        }
    }
    app.session.mark(mark(run::Action::quantal_end), sweep_progress(m));
    app.quantal.report = run::analyse_quanta(collector);
    app.quantal.analysed = true;
    app.quantal.halted = halted;
    app.quantal.sweeps_run = done;
    app.quantal.protocol = spelled_session(app);
    set_progress(app, (halted ? "Halted: " : "Done: ") + std::to_string(done) + of);
    show_last_sweep(app);
    show_analysis(app);
}

bool add_to_curve(App& app) {
    QuantalWork& q = app.quantal;
    if (!q.analysed) {
        app.kit.show_message("No analysis to add yet: choose Run first.");
        return false;
    }
    if (!q.curve.points.empty()) {
        const std::string reason = other_curve_reason(q.curve.points.front().report.conditions, q.report.conditions);
        if (!reason.empty()) {
            app.kit.show_message("A new curve begins: " + reason + ".");
            q.curve = run::QuantalCurve{};
        }
    }
    run::CurvePoint point;
    point.calcium_mM = calcium_of(q.report.conditions);
    point.report = q.report;
    q.curve.points.push_back(std::move(point));
    run::fit_curve(q.curve);
    app.session.mark(mark(run::Action::curve_point), sweep_progress(app.model));
    set_progress(app, "Point " + std::to_string(q.curve.points.size()) + " of the curve, at " +
                          number(q.curve.points.back().calcium_mM) + " mM calcium");
    return true;
}

void open_quantal_analysis(App& app) {
    auto& kit = app.kit;
    const int panel = app.handles.quantal_panel;
    kit.show_popup(panel);
    kit.set_control_value(panel, QuantalSweeps, static_cast<double>(app.quantal.asked));
    if (!app.quantal.analysed) set_progress(app, "Ready: " + conditions_text(app.session.conditions()));
    kit.set_input_focus(QuantalSweeps);
    int event = -1;
    while (!kit.quit_requested()) {
        if (kit.wait_popup_event(true, event) < 0) break;
        switch (event) {
            case QuantalRun: {
                double asked = 0.0;
                if (kit.get_control_value(panel, QuantalSweeps, asked) != 0) break;
                app.quantal.asked = std::clamp(std::lround(asked), run::min_quantal_batch, run::max_quantal_batch);
                run_quantal_batch(app, app.quantal.asked);
                break;
            }
            case QuantalAdd: add_to_curve(app); break;
            case QuantalShowCurve: show_curve(app); break;
            case QuantalSave: save_analysis(app); break;
            case QuantalPrint: print_panel(app, panel); break;
            default: break;
        }
        if (event == QuantalClose) break;
    }
    kit.close_popup(top_popup_only);
}

std::vector<std::string> report_lines(const run::QuantalReport& r) {
    std::vector<std::string> lines;
    lines.push_back(std::to_string(r.sweeps) + " nerve sweeps measured in " + conditions_text(r.conditions) + ": " +
                    std::to_string(r.failures) + " failures, " + std::to_string(r.fired) +
                    " fired (left out of the amplitudes)");
    std::string unit = "unit " + (r.unit_given ? number(r.unit_mV) + " mV" : std::string("none"));
    if (r.unit_given) {
        unit += r.unit_evoked ? " (one evoked quantum, " + std::to_string(r.unit_sweeps) + " sweeps)"
                              : " (the miniature x 0.94)";
    }
    lines.push_back("threshold " + (r.threshold_given ? number(r.detection_threshold_mV) + " mV" : "none") + ", " +
                    unit + ", miniature " + estimate_text(r.miniature_mV) + " mV, summation factor " +
                    number(r.summation_factor));
    lines.push_back("m_failures  " + estimate_text(r.m_failures));
    lines.push_back("m_direct    " + estimate_text(r.m_direct));
    lines.push_back("  over the miniature " + estimate_text(r.m_direct_miniature));
    lines.push_back("  uncorrected        " + estimate_text(r.m_direct_raw));
    lines.push_back("m_variance  " + estimate_text(r.m_variance) + "  (1/CV^2: m if Poisson, m/(1-p) if binomial)");
    lines.push_back("binomial n  " + estimate_text(r.binomial.n));
    lines.push_back("binomial p  " + estimate_text(r.binomial.p));
    lines.push_back("dispersion  " + estimate_text(r.dispersion_index) +
                    (r.regime_hidden ? "" : r.regime_binomial ? ", regime binomial" : ", regime poisson"));
    lines.push_back("chi2 Poisson   " + chi2_text(r.chi2_poisson));
    lines.push_back("chi2 binomial  " + chi2_text(r.chi2_binomial));
    lines.push_back("m_true      " + estimate_text(r.m_true) + ";  m_expected  " + estimate_text(r.m_expected));
    for (const std::string& w : r.warnings) lines.push_back("! " + w);
    return lines;
}

std::vector<std::string> curve_lines(const run::QuantalCurve& curve) {
    std::vector<std::string> lines;
    lines.push_back("slope (failures, binomial fit)  " + estimate_text(curve.slope));
    lines.push_back("slope (m_direct, weighted)      " + estimate_text(curve.slope_direct));
    for (const run::CurvePoint& p : curve.points) {
        std::string line = "ca=" + number(p.calcium_mM) + ": m_direct " + estimate_text(p.report.m_direct);
        line += p.used_direct ? "" : " (left out: " + p.reason_direct + ")";
        if (!p.used) line += "; failures left out: " + p.reason;
        lines.push_back(line);
    }
    lines.push_back(std::string("Hollow: left out of the fit.") +
                    (curve.model_given ? " Green: the model's own curve m = N r^3 / (1 + r^3)." : ""));
    lines.push_back("The model's calcium cooperativity is 3; frog junctions give about 4");
    lines.push_back("(Dodge & Rahamimoff 1967).");
    return lines;
}

}  // namespace endplate::shell
