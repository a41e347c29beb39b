// The workbench's drawings as SVG: plain shapes and text, sized in pixels,
// readable by browsers and librsvg alike.

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

#include "experiment/quantal.h"

namespace endplate::run {

namespace {

constexpr double width = 640.0;
constexpr double height = 440.0;
constexpr double left = 78.0;
constexpr double right = 24.0;
constexpr double top = 70.0;
constexpr double bottom = 62.0;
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

std::string plus_minus(const Estimate& e) {
    if (!e.given) return "no estimate";
    std::string text = label(e.value);
    if (e.se_given) text += " \xc2\xb1 " + label(e.se, 2);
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

void write_histogram_svg(Output& out, const QuantalReport& r) {
    svg_open(out);
    text(out, width / 2, 24, conditions_title(r.conditions, r.sweeps) + ", " + std::to_string(r.failures) +
                                 (r.failures == 1 ? " failure" : " failures"),
         "middle", 15, " font-weight=\"bold\"");
    text(out, width / 2, 46,
         "m_true " + plus_minus(r.m_true) + ";  m_failures " + plus_minus(r.m_failures) + ";  m_direct " +
             plus_minus(r.m_direct) + ";  m_variance " + plus_minus(r.m_variance),
         "middle", 12);
    frame(out);
    if (!r.histogram_given || r.bins.empty()) {
        text(out, left + plot_width / 2, top + plot_height / 2, "No histogram: " + r.histogram_reason,
             "middle", 12);
        out.text("</svg>\n");
        return;
    }
    const double unit = r.unit_mV;
    const double x_low = -0.5 * unit;
    const double x_high = (static_cast<double>(r.bins.size()) - 0.5) * unit;
    double y_high = 1.0;
    for (const HistogramBin& b : r.bins) {
        y_high = std::max(y_high, static_cast<double>(b.observed));
        if (r.poisson_given) y_high = std::max(y_high, b.poisson);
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
    const double x_step = nice_step(x_high, 8);
    for (double v = 0.0; v <= x_high; v += x_step) {
        line(out, sx(v), top + plot_height, sx(v), top + plot_height + 5, "stroke=\"black\"");
        text(out, sx(v), top + plot_height + 19, label(v, 6), "middle", 12);
    }
    text(out, left + plot_width / 2, height - 16,
         "Evoked amplitude (mV); bins of one mean miniature, " + label(unit) + " mV", "middle", 13);
    text(out, 20, top + plot_height / 2, "Sweeps", "middle", 13,
         " transform=\"rotate(-90 20 " + label(top + plot_height / 2, 6) + ")\"");

    for (const HistogramBin& b : r.bins) {
        if (b.observed == 0) continue;
        const double x0 = sx((b.quanta - 0.42) * unit);
        const double x1 = sx((b.quanta + 0.42) * unit);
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
    // The legend, top right.
    const double lx = left + plot_width - 210;
    const double ly = top + 16;
    out.text("<rect x=\"");
    px(out, lx);
    out.text("\" y=\"");
    px(out, ly - 10);
    out.text("\" width=\"14\" height=\"12\" fill=\"#8fb3de\" stroke=\"#2b5d9b\"/>\n");
    text(out, lx + 22, ly, "observed", "start", 12);
    if (r.poisson_given) {
        out.text("<polyline fill=\"none\" stroke=\"#c0392b\" stroke-width=\"1.5\" points=\"");
        for (const HistogramBin& b : r.bins) {
            px(out, sx(b.quanta * unit));
            out.character(',');
            px(out, sy(b.poisson));
            out.character(' ');
        }
        out.text("\"/>\n");
        for (const HistogramBin& b : r.bins) {
            out.text("<circle cx=\"");
            px(out, sx(b.quanta * unit));
            out.text("\" cy=\"");
            px(out, sy(b.poisson));
            out.text("\" r=\"3.5\" fill=\"#c0392b\"/>\n");
        }
        line(out, lx, ly + 14, lx + 14, ly + 14, "stroke=\"#c0392b\" stroke-width=\"1.5\"");
        text(out, lx + 22, ly + 18, "Poisson, m = " + label(r.m_failures.value) + " (failures)", "start", 12);
    } else {
        text(out, lx + 22, ly + 18, "no Poisson prediction", "start", 12);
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
    std::string slopes = "slope " + plus_minus(curve.slope) + " (m_direct)";
    if (curve.slope_true.given) slopes += ", " + label(curve.slope_true.value) + " (m_true)";
    text(out, width / 2, 46, slopes, "middle", 12);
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
    text(out, left + plot_width / 2, height - 16, "Calcium (mM)", "middle", 13);
    text(out, 20, top + plot_height / 2, "Mean quantal content m", "middle", 13,
         " transform=\"rotate(-90 20 " + label(top + plot_height / 2, 6) + ")\"");

    if (curve.slope.given) {
        const double a = std::pow(10.0, lx0);
        const double b = std::pow(10.0, lx1);
        // The fitted line, cut to the plot.
        const auto m_at = [&](double ca) { return std::exp(curve.intercept + curve.slope.value * std::log(ca)); };
        const double y_lo = std::pow(10.0, ly0);
        const double y_hi = std::pow(10.0, ly1);
        double c0 = a, c1 = b;
        const auto ca_at = [&](double m) { return std::exp((std::log(m) - curve.intercept) / curve.slope.value); };
        if (curve.slope.value != 0.0) {
            const double e0 = ca_at(curve.slope.value > 0 ? y_lo : y_hi);
            const double e1 = ca_at(curve.slope.value > 0 ? y_hi : y_lo);
            c0 = std::max(a, e0);
            c1 = std::min(b, e1);
        }
        if (c0 < c1) {
            line(out, sx(c0), sy(m_at(c0)), sx(c1), sy(m_at(c1)), "stroke=\"#2b5d9b\" stroke-dasharray=\"6 4\"");
        }
    }
    for (const CurvePoint& p : curve.points) {
        const Estimate& t = p.report.m_true;
        if (t.given && t.value > 0.0) {
            out.text("<rect x=\"");
            px(out, sx(p.calcium_mM) - 4.5);
            out.text("\" y=\"");
            px(out, sy(t.value) - 4.5);
            out.text("\" width=\"9\" height=\"9\" fill=\"none\" stroke=\"#c0392b\" stroke-width=\"1.5\"/>\n");
        }
        const Estimate& e = p.report.m_direct;
        if (!e.given || e.value <= 0.0) continue;
        if (e.se_given && e.se > 0.0) {
            const double lo = e.value - e.se > 0.0 ? e.value - e.se : std::pow(10.0, ly0);
            line(out, sx(p.calcium_mM), sy(lo), sx(p.calcium_mM), sy(e.value + e.se), "stroke=\"#2b5d9b\"");
        }
        out.text("<circle cx=\"");
        px(out, sx(p.calcium_mM));
        out.text("\" cy=\"");
        px(out, sy(e.value));
        out.text("\" r=\"4\" fill=\"#2b5d9b\"/>\n");
    }
    const double lx = left + 14;
    const double ly = top + 18;
    out.text("<circle cx=\"");
    px(out, lx + 7);
    out.text("\" cy=\"");
    px(out, ly - 4);
    out.text("\" r=\"4\" fill=\"#2b5d9b\"/>\n");
    text(out, lx + 22, ly, "m_direct \xc2\xb1 se, fitted line dashed", "start", 12);
    out.text("<rect x=\"");
    px(out, lx + 2.5);
    out.text("\" y=\"");
    px(out, ly + 9.5);
    out.text("\" width=\"9\" height=\"9\" fill=\"none\" stroke=\"#c0392b\" stroke-width=\"1.5\"/>\n");
    text(out, lx + 22, ly + 18, "m_true", "start", 12);
    if (curve.points.empty()) text(out, left + plot_width / 2, top + plot_height / 2, "No calcium values", "middle", 12);
    out.text("</svg>\n");
}

}  // namespace endplate::run
