#include "ui/controls/graph/graph_axis.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "ui/controls/common/number_text.h"

namespace endplate::ui {

namespace {

// Two ranges compare equal within this factor, so that rounding noise in a
// product does not decide between candidates.
constexpr double tie_factor = 1.000000000000001;

int clamp_int(int v, int lo, int hi) { return std::min(std::max(v, lo), hi); }

std::int16_t to_s16(double v) { return static_cast<std::int16_t>(std::clamp(v, -32768.0, 32767.0)); }

// Digits after the point of "%.15f" with the trailing zeros removed.
int printed_decimals(double v) {
    // Room for the largest double: 309 digits, a sign, the point, 15 decimals and the terminator.
    char text[400];
    std::snprintf(text, sizeof text, "%.15f", v);
    std::string s = text;
    std::size_t point = s.find('.');
    if (point == std::string::npos) return 0;
    while (s.size() > point + 1 && s.back() == '0') s.pop_back();
    return static_cast<int>(s.size() - point - 1);
}

bool needs_scientific(double v) {
    double m = std::fabs(v);
    return m >= 1000000.0 || (m != 0 && m <= 1e-06);
}

double exponent_scale(const uir::AxisRecord& axis) {
    return axis.label_exponent == 0 ? 1.0 : std::pow(10.0, axis.label_exponent);
}

}  // namespace

double tick_value(const uir::AxisRecord& axis, int i) {
    double v;
    if (logarithmic(axis)) {
        v = std::pow(10.0, axis.first_decade + i * axis.increment);
    } else {
        v = axis.minimum + i * axis.increment;
        // Rounding can leave a trace where 0 belongs: with minimum -0.3 and increment 0.1, label 3
        // comes to about 5.6e-17, which would otherwise ask for scientific notation.
        if (axis.increment != 0 && std::fabs(v / axis.increment) < 1e-15) v = 0;
    }
    v /= exponent_scale(axis);
    return v == 0 ? 0.0 : v;  // no "-0"
}

std::string tick_text(const uir::AxisRecord& axis, double value) {
    const int precision = clamp_int(axis.precision, 0, 30);
    const bool scientific = (axis.axis_flags & uir::axis_scientific) != 0 ||
                            ((axis.axis_flags & uir::axis_needs_scientific) != 0 && value != 0);
    if (scientific) return format_scientific(value, precision);
    char text[400];
    // Limiting the value to 1e300 in size keeps the text inside the buffer: 301 digits, sign,
    // point and at most 30 decimals.
    std::snprintf(text, sizeof text, "%.*f", precision, std::clamp(value, -1e300, 1e300));
    return text;
}

double axis_origin(const uir::AxisRecord& axis) { return logarithmic(axis) ? axis.first_decade : axis.minimum; }

double axis_span(const uir::AxisRecord& axis) {
    return logarithmic(axis) ? axis.divisions * axis.increment : axis.maximum - axis.minimum;
}

void compute_axis_scale(uir::AxisRecord& axis, bool strip_chart_x) {
    if (axis.divisions < 1) axis.divisions = 1;
    if (logarithmic(axis)) {
        // The range is widened to whole decades: 3 to 5000 becomes decades 0 to 4. A maximum of 0
        // or less counts as decade 1, and such a minimum as one decade below the last.
        double last = axis.maximum > 0 ? std::ceil(std::log10(axis.maximum)) : 1.0;
        double first = axis.minimum > 0 ? std::floor(std::log10(axis.minimum)) : last - 1;
        if (!std::isfinite(first) || !std::isfinite(last)) first = 0, last = 1;
        if (last <= first) last = first + 1;
        axis.first_decade = to_s16(first);
        axis.last_decade = to_s16(last);
        const int decades = axis.last_decade - axis.first_decade;
        // Up to ten decades get one division each; more are shared among five.
        if (axis.axis_flags & uir::axis_auto_divisions)
            axis.divisions = static_cast<std::int16_t>(decades > 10 ? 5 : decades);
        // Rounding up keeps each tick on a whole decade, so the axis may run past last_decade: 12
        // decades in 5 divisions give steps of 3 and a span of 15.
        axis.increment = std::ceil(static_cast<double>(decades) / axis.divisions);
    } else if (!strip_chart_x) {
        axis.increment = (axis.maximum - axis.minimum) / axis.divisions;
    }
}

namespace {

void set_scientific(uir::AxisRecord& axis, bool scientific) {
    if (scientific)
        axis.axis_flags |= uir::axis_needs_scientific;
    else
        axis.axis_flags &= static_cast<std::uint16_t>(~uir::axis_needs_scientific);
}

// The precision of bit 13, from the range in `minimum` and `maximum` and the
// increment.
void automatic_precision(uir::AxisRecord& axis, bool scientific) {
    int precision = 0;
    const double step = axis.increment;
    if (logarithmic(axis)) {
        // The smallest label needs the most decimals: a first decade of -3 starts at 0.001 and
        // asks for 3. Positive decades give a negative count, which the clamp below turns into 0.
        precision = scientific ? 0 : -axis.first_decade;
    } else if (step > 0 && std::isfinite(step)) {
        const int step_exponent = static_cast<int>(std::floor(std::log10(step)));
        if (scientific) {
            const double largest = std::max(std::fabs(axis.minimum), std::fabs(axis.maximum));
            precision = largest > 0 && std::isfinite(largest)
                            ? static_cast<int>(std::floor(std::log10(largest))) - step_exponent
                            : 0;
        } else {
            // Uses the decimals the step really has, limited to three significant digits. A step
            // of 0.25 needs 2; a step of 1/3 prints 15 but is held to 2 - (-1) = 3.
            precision = std::min(printed_decimals(step), 2 - step_exponent);
        }
    }
    // tick_value divides by 10^label_exponent, which moves the digits that many places to the
    // right, so the precision grows with it.
    axis.precision = static_cast<std::int16_t>(clamp_int(precision + axis.label_exponent, 0, 15));
}

}  // namespace

void prepare_tick_labels(uir::AxisRecord& axis) {
    // Each label value is computed afresh rather than summed step by step, so
    // that the label at 0 is exactly 0 and does not ask for scientific notation.
    bool scientific = (axis.axis_flags & uir::axis_scientific) != 0;
    for (int i = 0; i <= axis.divisions && !scientific; ++i) scientific = needs_scientific(tick_value(axis, i));
    set_scientific(axis, scientific);
    if (axis.axis_flags & uir::axis_auto_precision) automatic_precision(axis, scientific);
}

uir::AxisRecord strip_chart_x_label_axis(const uir::AxisRecord& axis) {
    uir::AxisRecord shown = axis;
    // With the logarithmic bit cleared in the copy, automatic_precision works from the x step and
    // not from decades.
    shown.axis_flags &= static_cast<std::uint16_t>(~uir::axis_logarithmic);
    const double scale = exponent_scale(axis);
    const bool scientific = (axis.axis_flags & uir::axis_scientific) != 0 ||
                            needs_scientific(axis.left_value / scale) || needs_scientific(axis.right_value / scale);
    set_scientific(shown, scientific);
    if (axis.axis_flags & uir::axis_auto_precision) {
        // The precision follows the x step; the range is that of the two labels.
        shown.minimum = axis.left_value;
        shown.maximum = axis.right_value;
        automatic_precision(shown, scientific);
    }
    return shown;
}

bool division_skipped(const uir::AxisRecord& axis, int n, double increment) {
    if ((axis.axis_flags & uir::axis_auto_precision) || n == 1) return false;
    const double exponent = std::trunc(std::log10(increment));
    // A step this small would not show at the axis' fixed precision. A step of 0.05 has exponent
    // -1 after truncation, so precision 1 skips it and precision 2 keeps it; steps above 0.1
    // truncate to 0 and pass.
    return exponent < 0 && -exponent >= axis.precision;
}

// Picks the count whose increment has the smallest fractional part, later candidates winning ties.
// For a range of 10, the counts 2, 10 and 5 give whole increments, and 5, tried last, is chosen.
// If all are skipped, the count is 1.
void choose_divisions(uir::AxisRecord& axis) {
    const double range = axis.maximum - axis.minimum;
    int best = 0;
    double best_fraction = 0;
    for (int n : division_candidates) {
        const double increment = range / n;
        if (division_skipped(axis, n, increment)) continue;
        const double fraction = increment - std::floor(increment);
        if (best == 0 || fraction <= best_fraction * tie_factor) {
            best = n;
            best_fraction = fraction;
        }
    }
    axis.divisions = static_cast<std::int16_t>(best == 0 ? 1 : best);
}

RoundedRange rounded_range(double lo, double hi, int n) {
    if (n < 1) n = 1;
    // p is the power of ten at or below the exact step, so the factors below try round steps from
    // that size upwards.
    const double p = std::pow(10.0, std::floor(std::log10((hi - lo) / n)));
    // An empty range or an unusable power of ten falls back to the exact, unrounded step.
    if (!(hi > lo) || !std::isfinite(p) || p <= 0) return {lo, (hi - lo) / n};
    static constexpr double factors[] = {1.0, 2.0, 4.0, 5.0, 6.0, 8.0, 10.0, 20.0};
    for (int i = 1; i <= 2; ++i) {
        for (double k : factors) {
            const double step = k * p;
            const double start = std::floor(lo / step) * step;
            // Flooring the start to a multiple of the step can cost coverage, so the test measures
            // from start, not lo. For 0.3 to 9.7 in 5 divisions, p is 1; step 1 covers 5 and
            // fails, step 2 from 0 covers 10 and is taken.
            if (i * step * n * tie_factor >= hi - start) return {start, i * step};
        }
    }
    return {lo, (hi - lo) / n};
}

bool autoscale_axis(uir::AxisRecord& axis, double lo, double hi) {
    if (!std::isfinite(lo) || !std::isfinite(hi) || hi < lo) return false;
    const bool log_axis = logarithmic(axis);
    if (log_axis && lo <= 0) return false;
    if (axis.axis_flags & uir::axis_range_established) {
        // An established range only grows: data inside it change nothing, and with 0 to 10 in
        // place, data from 3 to 12 ask for 0 to 12.
        if (axis.minimum <= lo && hi <= axis.maximum) return false;
        lo = std::min(lo, axis.minimum);
        hi = std::max(hi, axis.maximum);
        if (log_axis && lo <= 0) lo = std::min(lo, hi);
    } else if (lo == hi) {
        // A single value has no width, so it is given some: 5 becomes 4.5 to 5.5, and 0 becomes -1
        // to 1.
        if (lo != 0) {
            const double d = std::fabs(lo) / 10;
            lo -= d;
            hi += d;
        } else {
            lo = -1.0;
            hi = 1.0;
        }
    }
    const uir::AxisRecord before = axis;
    if (log_axis) {
        axis.minimum = lo;
        axis.maximum = hi;
        compute_axis_scale(axis, false);
    } else {
        int n = std::max<int>(axis.divisions, 1);
        RoundedRange range = rounded_range(lo, hi, n);
        if (axis.axis_flags & uir::axis_auto_divisions) {
            n = 1;
            range = rounded_range(lo, hi, 1);
            bool fallback = true;
            for (int candidate : division_candidates) {
                if (division_skipped(axis, candidate, (hi - lo) / candidate)) continue;
                const RoundedRange r = rounded_range(lo, hi, candidate);
                // Keeps the count whose rounded range is tightest, the later one on a tie. For 0
                // to 10, counts 2, 10 and 5 each cover exactly 10, so the result is 5 steps of 2.
                // The first usable candidate always replaces the single-division fallback.
                if (fallback || r.increment * candidate <= range.increment * n * tie_factor) {
                    n = candidate;
                    range = r;
                    fallback = false;
                }
            }
        }
        axis.minimum = range.minimum;
        axis.increment = range.increment;
        // The maximum is rebuilt from the rounded steps so that the last tick falls on the end of
        // the axis.
        axis.maximum = range.minimum + n * range.increment;
        axis.divisions = static_cast<std::int16_t>(n);
    }
    axis.axis_flags |= uir::axis_range_established;
    return axis.minimum != before.minimum || axis.maximum != before.maximum || axis.divisions != before.divisions ||
           axis.first_decade != before.first_decade || axis.last_decade != before.last_decade;
}

std::optional<int> value_to_pixel(const uir::AxisRecord& axis, double v, int low, int high) {
    if (logarithmic(axis)) {
        // Written as a negated test so that NaN is turned away along with 0 and negative values.
        if (!(v > 0)) return std::nullopt;
        v = std::log10(v);
    }
    if (std::isnan(v)) return std::nullopt;
    // The formula also holds when low exceeds high: on an axis from 0 to 10 with low 200 and high
    // 100, the value 2.5 lands on 175. A span of 0 can give 0/0, which the next test catches.
    const double p = (v - axis_origin(axis)) * (high - low) / axis_span(axis) + low;
    if (std::isnan(p)) return std::nullopt;
    if (p > 32000) return 32000;
    if (p < -32000) return -32000;
    return static_cast<int>(std::round(p));
}

}  // namespace endplate::ui
