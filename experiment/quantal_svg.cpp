// The workbench's drawings as SVG: plain shapes and text, sized in pixels,
// readable by browsers and librsvg alike.

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "experiment/quantal.h"

namespace endplate::run {

namespace {

constexpr double width = 640.0;
constexpr double height = 500.0;
constexpr double left = 78.0;
constexpr double right = 24.0;
constexpr double top = 96.0;
constexpr double bottom = 90.0;
constexpr double plot_width = width - left - right;
constexpr double plot_height = height - top - bottom;

const char* const font = "font-family=\"DejaVu Sans, Verdana, sans-serif\"";

// Coordinates to a hundredth of a pixel; -0 is written as 0.
void px(Output& out, double v) { out.number(std::round(v * 100.0) / 100.0 + 0.0); }

// A number for a label, with `digits` significant digits.
std::string label(double v, int digits = 3) {
    char text[32];
    std::snprintf(text, sizeof text, "%.*g", digits, v);
    return text;
}

// A standard error to two significant digits, or to the unit above 10.
std::string error_label(double se) { return se >= 10.0 ? label(std::round(se), 12) : label(se, 2); }

std::string plus_minus(const Estimate& e) {
    if (e.lower_given) return "> " + label(e.lower_95, 2);
    if (!e.given) return e.reason == hidden_reason ? "hidden" : "none";
    if (e.upper_given) return "< " + label(e.upper_95, 2);
    std::string text = label(e.value);
    if (e.se_given) text += " \xc2\xb1 " + error_label(e.se);
    return text;
}

void svg_open(Output& out) {
    out.text("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"");
    px(out, width);
    out.text("\" height=\"");
    px(out, height);
    out.text("\" viewBox=\"0 0 ");
    px(out, width);
    out.character(' ');
    px(out, height);
    out.text("\">\n<rect width=\"100%\" height=\"100%\" fill=\"white\"/>\n");
}

void text(Output& out, double x, double y, std::string_view s, const char* anchor = "middle",
          int size = 13, std::string_view extra = "") {
    out.text("<text x=\"");
    px(out, x);
    out.text("\" y=\"");
    px(out, y);
    out.text("\" ");
    out.text(font);
    out.text(" font-size=\"");
    out.integer(size);
    out.text("\" text-anchor=\"");
    out.text(anchor);
    out.text("\"");
    out.text(extra);
    out.character('>');
    for (char c : s) {
        if (c == '<') {
            out.text("&lt;");
        } else if (c == '&') {
            out.text("&amp;");
        } else if (c == '>') {
            out.text("&gt;");
        } else {
            out.character(c);
        }
    }
    out.text("</text>\n");
}

void line(Output& out, double x1, double y1, double x2, double y2, const char* style) {
    out.text("<line x1=\"");
    px(out, x1);
    out.text("\" y1=\"");
    px(out, y1);
    out.text("\" x2=\"");
    px(out, x2);
    out.text("\" y2=\"");
    px(out, y2);
    out.text("\" ");
    out.text(style);
    out.text("/>\n");
}

void frame(Output& out) {
    out.text("<rect x=\"");
    px(out, left);
    out.text("\" y=\"");
    px(out, top);
    out.text("\" width=\"");
    px(out, plot_width);
    out.text("\" height=\"");
    px(out, plot_height);
    out.text("\" fill=\"none\" stroke=\"black\"/>\n");
}

// A tick step of 1, 2 or 5 times a power of ten giving at most about `count`
// intervals over `span`.
double nice_step(double span, int count) {
    if (!(span > 0.0)) return 1.0;
    const double raw = span / count;
    const double power = std::pow(10.0, std::floor(std::log10(raw)));
    for (double f : {1.0, 2.0, 5.0, 10.0}) {
        if (f * power >= raw) return f * power;
    }
    return 10.0 * power;
}

std::string conditions_title(const Conditions& c, long sweeps) {
    return "Ca " + label(c.values[static_cast<std::size_t>(Action::set_calcium)]) + " mM, Mg " +
           label(c.values[static_cast<std::size_t>(Action::set_magnesium)]) + " mM: " +
           std::to_string(sweeps) + (sweeps == 1 ? " sweep" : " sweeps");
}

}  // namespace

namespace {

void circle(Output& out, double x, double y, double radius, std::string_view style) {
    out.text("<circle cx=\"");
    px(out, x);
    out.text("\" cy=\"");
    px(out, y);
    out.text("\" r=\"");
    px(out, radius);
    out.text("\" ");
    out.text(style);
    out.text("/>\n");
}

void square(Output& out, double x, double y, double half, std::string_view style) {
    out.text("<rect x=\"");
    px(out, x - half);
    out.text("\" y=\"");
    px(out, y - half);
    out.text("\" width=\"");
    px(out, 2 * half);
    out.text("\" height=\"");
    px(out, 2 * half);
    out.text("\" ");
    out.text(style);
    out.text("/>\n");
}

void polyline(Output& out, const std::vector<std::pair<double, double>>& points, std::string_view style) {
    if (points.size() < 2) return;
    out.text("<polyline fill=\"none\" ");
    out.text(style);
    out.text(" points=\"");
    for (const auto& [x, y] : points) {
        px(out, x);
        out.character(',');
        px(out, y);
        out.character(' ');
    }
    out.text("\"/>\n");
}

std::string chi2_text(const ChiSquared& c) {
    if (!c.given) return "no test";
    return "\xcf\x87\xc2\xb2 " + label(c.value) + ", df " + std::to_string(c.df) + ", p " + label(c.p, 2);
}

const char* const poisson_style = "stroke=\"#c0392b\" stroke-width=\"1.5\"";
const char* const binomial_style = "stroke=\"#1e8449\" stroke-width=\"1.5\" stroke-dasharray=\"5 3\"";

}  // namespace

void write_histogram_svg(Output& out, const QuantalReport& r) {
    svg_open(out);
    std::string title = conditions_title(r.conditions, r.sweeps) + ", " + std::to_string(r.failures) +
                        (r.failures == 1 ? " failure" : " failures");
    if (r.fired > 0) title += ", " + std::to_string(r.fired) + " fired (left out)";
    text(out, width / 2, 22, title, "middle", 15, " font-weight=\"bold\"");
    text(out, width / 2, 42,
         "m_true " + plus_minus(r.m_true) + ";  expected N\xc2\xb7p " +
             (r.m_expected.given ? label(r.m_expected.value) : plus_minus(r.m_expected)) + ";  m_failures " +
             plus_minus(r.m_failures),
         "middle", 12);
    text(out, width / 2, 58,
         "m_direct " + plus_minus(r.m_direct) + " (uncorrected " + plus_minus(r.m_direct_raw) + ", over the miniature " +
             plus_minus(r.m_direct_miniature) + ")",
         "middle", 12);
    std::string binomial = "binomial n " + plus_minus(r.binomial.n) + ", p " + plus_minus(r.binomial.p);
    std::string variance = "1/CV\xc2\xb2 " + plus_minus(r.m_variance);
    if (r.dispersion_index.given && !r.regime_hidden) {
        variance += r.regime_binomial ? " (estimates m/(1\xe2\x88\x92p))" : " (estimates m)";
    }
    text(out, width / 2, 74, variance + ";  " + binomial, "middle", 12);
    frame(out);
    if (!r.histogram_given || r.bins.empty()) {
        text(out, left + plot_width / 2, top + plot_height / 2, "No histogram: " + r.histogram_reason,
             "middle", 12);
        out.text("</svg>\n");
        return;
    }
    const double x_low = -0.5;
    const double x_high = static_cast<double>(r.bins.size()) - 0.5;
    double y_high = 1.0;
    for (const HistogramBin& b : r.bins) {
        y_high = std::max(y_high, static_cast<double>(b.observed));
        if (r.poisson_given) y_high = std::max(y_high, b.poisson);
        if (r.binomial_given) y_high = std::max(y_high, b.binomial);
    }
    const double y_step = nice_step(y_high, 6);
    y_high = std::ceil(y_high / y_step) * y_step;
    const auto sx = [&](double v) { return left + (v - x_low) / (x_high - x_low) * plot_width; };
    const auto sy = [&](double v) { return top + plot_height - v / y_high * plot_height; };

    for (double v = 0.0; v <= y_high + y_step / 2; v += y_step) {
        line(out, left - 5, sy(v), left, sy(v), "stroke=\"black\"");
        if (v > 0.0) line(out, left, sy(v), left + plot_width, sy(v), "stroke=\"#dddddd\"");
        text(out, left - 8, sy(v) + 4, label(v, 6), "end", 12);
    }
    const double x_step = std::max(1.0, nice_step(x_high, 10));
    for (double v = 0.0; v <= x_high; v += x_step) {
        line(out, sx(v), top + plot_height, sx(v), top + plot_height + 5, "stroke=\"black\"");
        text(out, sx(v), top + plot_height + 19, label(v, 6), "middle", 12);
    }
    std::string axis = "Quanta: corrected amplitude in units of one evoked quantum, " + label(r.unit_mV) + " mV (" +
                       (r.unit_evoked ? "one-quantum sweeps" : "miniature \xc3\x97 0.94") + ")";
    text(out, left + plot_width / 2, top + plot_height + 38, axis, "middle", 12);
    text(out, left + plot_width / 2, top + plot_height + 54,
         "bin 0: failures below " + label(r.detection_threshold_mV) + " mV (0.3 \xc3\x97 the miniature); summation factor " +
             label(r.summation_factor),
         "middle", 11);
    text(out, 20, top + plot_height / 2, "Sweeps", "middle", 13,
         " transform=\"rotate(-90 20 " + label(top + plot_height / 2, 6) + ")\"");

    for (const HistogramBin& b : r.bins) {
        if (b.observed == 0) continue;
        const double x0 = sx(b.quanta - 0.42);
        const double x1 = sx(b.quanta + 0.42);
        out.text("<rect x=\"");
        px(out, x0);
        out.text("\" y=\"");
        px(out, sy(static_cast<double>(b.observed)));
        out.text("\" width=\"");
        px(out, x1 - x0);
        out.text("\" height=\"");
        px(out, sy(0.0) - sy(static_cast<double>(b.observed)));
        out.text("\" fill=\"#8fb3de\" stroke=\"#2b5d9b\"/>\n");
    }
    std::vector<std::pair<double, double>> poisson, binomial_points;
    for (const HistogramBin& b : r.bins) {
        poisson.emplace_back(sx(b.quanta), sy(b.poisson));
        binomial_points.emplace_back(sx(b.quanta), sy(b.binomial));
    }
    if (r.poisson_given) {
        polyline(out, poisson, poisson_style);
        for (const auto& [x, y] : poisson) circle(out, x, y, 3.5, "fill=\"#c0392b\"");
    }
    if (r.binomial_given) {
        polyline(out, binomial_points, binomial_style);
        for (const auto& [x, y] : binomial_points) square(out, x, y, 3.0, "fill=\"#1e8449\"");
    }
    // The legend, top right, or top left when the sweeps lie mostly right.
    double weighted = 0.0;
    for (const HistogramBin& b : r.bins) weighted += static_cast<double>(b.quanta) * static_cast<double>(b.observed);
    const double centre = r.amplitude_sweeps > 0 ? weighted / static_cast<double>(r.amplitude_sweeps) : 0.0;
    const double lx = centre > 0.5 * x_high ? left + 12 : left + plot_width - 310;
    const double ly = top + 16;
    out.text("<rect x=\"");
    px(out, lx);
    out.text("\" y=\"");
    px(out, ly - 10);
    out.text("\" width=\"14\" height=\"12\" fill=\"#8fb3de\" stroke=\"#2b5d9b\"/>\n");
    text(out, lx + 22, ly, "observed", "start", 12);
    line(out, lx, ly + 14, lx + 14, ly + 14, poisson_style);
    text(out, lx + 22, ly + 18,
         r.poisson_given ? "Poisson, m " + label(r.m_direct.value) + ": " + chi2_text(r.chi2_poisson)
                         : std::string("no Poisson prediction"),
         "start", 11);
    line(out, lx, ly + 32, lx + 14, ly + 32, binomial_style);
    text(out, lx + 22, ly + 36,
         r.binomial_given ? "binomial, n " + label(r.binomial_n) + ", p " + label(r.binomial_p) +
                                ": " + chi2_text(r.chi2_binomial)
                          : std::string("no binomial prediction"),
         "start", 11);
    double wy = top + plot_height + 72;
    for (const std::string& warning : r.warnings) {
        if (wy > height - 4) break;
        text(out, left + plot_width / 2, wy,
             "\xe2\x9a\xa0 " + warning.substr(0, 100) + (warning.size() > 100 ? "\xe2\x80\xa6" : ""), "middle", 11,
             " fill=\"#a04000\"");
        wy += 14;
    }
    out.text("</svg>\n");
}

void write_curve_svg(Output& out, const QuantalCurve& curve) {
    svg_open(out);
    const Conditions& first = curve.points.empty() ? start_up_conditions() : curve.points.front().report.conditions;
    text(out, width / 2, 24,
         "Mean quantal content against calcium, Mg " +
             label(first.values[static_cast<std::size_t>(Action::set_magnesium)]) + " mM",
         "middle", 15, " font-weight=\"bold\"");
    std::string slopes = "slope " + plus_minus(curve.slope) + " (failures), " + plus_minus(curve.slope_direct) +
                         " (m_direct)";
    if (curve.slope_true.given) slopes += ", " + label(curve.slope_true.value) + " (m_true)";
    text(out, width / 2, 46, slopes, "middle", 12);
    text(out, width / 2, 64,
         "The model's calcium cooperativity is 3 (slope 3(1\xe2\x88\x92p)); frog junctions give about 4",
         "middle", 12);
    frame(out);

    // Decades that hold every point, an error bar's lower end where it stays
    // above 0.
    double x_min = HUGE_VAL, x_max = -HUGE_VAL, y_min = HUGE_VAL, y_max = -HUGE_VAL;
    for (const CurvePoint& p : curve.points) {
        x_min = std::min(x_min, p.calcium_mM);
        x_max = std::max(x_max, p.calcium_mM);
        for (const Estimate* e : {&p.report.m_direct, &p.report.m_true}) {
            if (!e->given || e->value <= 0.0) continue;
            y_min = std::min(y_min, e->se_given && e->value - e->se > 0.0 ? e->value - e->se : e->value);
            y_max = std::max(y_max, e->value + (e->se_given ? e->se : 0.0));
        }
        for (const double bound : {p.report.m_direct.upper_given ? p.report.m_direct.upper_95 : 0.0,
                                   p.report.m_failures.lower_given ? p.report.m_failures.lower_95 : 0.0}) {
            if (bound > 0.0) y_min = std::min(y_min, bound), y_max = std::max(y_max, bound);
        }
    }
    // Without points (or without estimates) the axes show one decade each.
    if (!(x_min > 0.0 && x_min <= x_max)) x_min = 0.1, x_max = 1.0;
    if (!(y_min > 0.0 && y_min <= y_max)) y_min = 0.01, y_max = 1.0;
    const double lx0 = std::floor(std::log10(x_min));
    const double lx1 = std::max(lx0 + 1.0, std::ceil(std::log10(x_max)));
    const double ly0 = std::floor(std::log10(y_min));
    const double ly1 = std::max(ly0 + 1.0, std::ceil(std::log10(y_max)));
    const auto sx = [&](double v) { return left + (std::log10(v) - lx0) / (lx1 - lx0) * plot_width; };
    const auto sy = [&](double v) { return top + plot_height - (std::log10(v) - ly0) / (ly1 - ly0) * plot_height; };

    for (double d = lx0; d <= lx1; d += 1.0) {
        for (int f = 1; f <= 9; ++f) {
            const double v = f * std::pow(10.0, d);
            if (std::log10(v) > lx1 + 1e-9) break;
            line(out, sx(v), top + plot_height, sx(v), top + plot_height + (f == 1 ? 6 : 3), "stroke=\"black\"");
            if (f == 1) line(out, sx(v), top, sx(v), top + plot_height, "stroke=\"#dddddd\"");
            if (f == 1 || f == 2 || f == 5) text(out, sx(v), top + plot_height + 20, label(v), "middle", 12);
        }
    }
    for (double d = ly0; d <= ly1; d += 1.0) {
        for (int f = 1; f <= 9; ++f) {
            const double v = f * std::pow(10.0, d);
            if (std::log10(v) > ly1 + 1e-9) break;
            line(out, left - (f == 1 ? 6 : 3), sy(v), left, sy(v), "stroke=\"black\"");
            if (f == 1) line(out, left, sy(v), left + plot_width, sy(v), "stroke=\"#dddddd\"");
            if (f == 1 || f == 2 || f == 5) text(out, left - 9, sy(v) + 4, label(v), "end", 12);
        }
    }
    text(out, left + plot_width / 2, height - 24, "Calcium (mM)", "middle", 13);
    text(out, 20, top + plot_height / 2, "Mean quantal content m", "middle", 13,
         " transform=\"rotate(-90 20 " + label(top + plot_height / 2, 6) + ")\"");

    // Curves sampled on the log axis, cut to the plot.
    const double c_lo = std::pow(10.0, lx0);
    const double c_hi = std::pow(10.0, lx1);
    const double y_lo = std::pow(10.0, ly0);
    const double y_hi = std::pow(10.0, ly1);
    const auto sampled = [&](auto m_at, std::string_view style, double from, double to) {
        std::vector<std::pair<double, double>> points;
        constexpr int samples = 120;
        for (int i = 0; i <= samples; ++i) {
            const double ca = from * std::pow(to / from, static_cast<double>(i) / samples);
            const double m = m_at(ca);
            if (m >= y_lo && m <= y_hi) {
                points.emplace_back(sx(ca), sy(m));
            } else {
                polyline(out, points, style);
                points.clear();
            }
        }
        polyline(out, points, style);
    };
    const char* const model_style = "stroke=\"#c0392b\" stroke-width=\"1.5\"";
    const char* const failures_style = "stroke=\"#2b5d9b\" stroke-width=\"1.5\"";
    const char* const direct_style = "stroke=\"#2b5d9b\" stroke-dasharray=\"6 4\"";
    const char* const used_style = "fill=\"#2b5d9b\"";
    const char* const left_out_style = "fill=\"white\" stroke=\"#2b5d9b\" stroke-width=\"1.5\"";
    // The fitted lines span the calcium values of their points.
    double used_lo = HUGE_VAL, used_hi = 0.0, direct_lo = HUGE_VAL, direct_hi = 0.0;
    for (const CurvePoint& p : curve.points) {
        if (p.used) used_lo = std::min(used_lo, p.calcium_mM), used_hi = std::max(used_hi, p.calcium_mM);
        if (p.used_direct) direct_lo = std::min(direct_lo, p.calcium_mM), direct_hi = std::max(direct_hi, p.calcium_mM);
    }
    if (curve.model_given) sampled([&](double ca) { return model_curve_at(curve, ca); }, model_style, c_lo, c_hi);
    if (curve.slope.given && used_lo < used_hi) {
        sampled([&](double ca) { return std::exp(curve.intercept + curve.slope.value * std::log(ca)); }, failures_style,
                used_lo, used_hi);
    }
    if (curve.slope_direct.given && direct_lo < direct_hi) {
        sampled([&](double ca) { return std::exp(curve.intercept_direct + curve.slope_direct.value * std::log(ca)); },
                direct_style, direct_lo, direct_hi);
    }
    for (const CurvePoint& p : curve.points) {
        const Estimate& t = p.report.m_true;
        if (t.given && t.value > 0.0) {
            square(out, sx(p.calcium_mM), sy(t.value), 4.5,
                   "fill=\"none\" stroke=\"#7d3c98\" stroke-width=\"1.2\"");
        }
        const Estimate& e = p.report.m_direct;
        const double x = sx(p.calcium_mM);
        if (e.given && e.value > 0.0) {
            if (e.se_given && e.se > 0.0) {
                const double lo = e.value - e.se > 0.0 ? e.value - e.se : y_lo;
                line(out, x, sy(lo), x, sy(e.value + e.se), "stroke=\"#2b5d9b\"");
            }
            circle(out, x, sy(e.value), 4, p.used_direct ? used_style : left_out_style);
            continue;
        }
        // A point left out with only a bound: hollow at the bound, a tick
        // pointing to where m lies.
        const Estimate& f = p.report.m_failures;
        double bound = 0.0, towards = 0.0;
        if (e.upper_given) {
            bound = e.upper_95, towards = -1.0;
        } else if (f.lower_given) {
            bound = f.lower_95, towards = 1.0;
        } else if (f.given && f.value > 0.0) {
            bound = f.value;
        }
        if (!(bound >= y_lo && bound <= y_hi)) continue;
        if (towards != 0.0) line(out, x, sy(bound), x, sy(bound) - towards * 14.0, "stroke=\"#2b5d9b\"");
        circle(out, x, sy(bound), 4, left_out_style);
    }
    const double lx = left + plot_width - 232;
    const double ly = top + plot_height - 84;
    out.text("<rect x=\"");
    px(out, lx - 6);
    out.text("\" y=\"");
    px(out, ly - 16);
    out.text("\" width=\"236\" height=\"94\" fill=\"white\" fill-opacity=\"0.85\"/>\n");
    circle(out, lx + 7, ly - 4, 4, "fill=\"#2b5d9b\"");
    text(out, lx + 22, ly, "m_direct \xc2\xb1 se (hollow: left out)", "start", 12);
    // m_true and the model's curve, kept from a student, leave their rows
    // empty.
    bool any_true = false;
    for (const CurvePoint& p : curve.points) any_true = any_true || p.report.m_true.given;
    if (any_true || curve.points.empty()) {
        square(out, lx + 7, ly + 14, 4.5, "fill=\"none\" stroke=\"#7d3c98\" stroke-width=\"1.2\"");
        text(out, lx + 22, ly + 18, "m_true", "start", 12);
    }
    line(out, lx, ly + 32, lx + 14, ly + 32, failures_style);
    text(out, lx + 22, ly + 36, "fitted to the failures", "start", 12);
    line(out, lx, ly + 50, lx + 14, ly + 50, direct_style);
    text(out, lx + 22, ly + 54, "fitted to m_direct", "start", 12);
    if (curve.model_given || curve.points.empty()) {
        line(out, lx, ly + 68, lx + 14, ly + 68, model_style);
        text(out, lx + 22, ly + 72, "the model: N r\xc2\xb3 / (1 + r\xc2\xb3)", "start", 12);
    }
    if (curve.points.empty()) text(out, left + plot_width / 2, top + plot_height / 2, "No calcium values", "middle", 12);
    out.text("</svg>\n");
}

}  // namespace endplate::run
