#pragma once

// Axis arithmetic of graphs and strip charts: tick label values and texts,
// the division count, logarithmic decades, value to pixel and automatic
// scaling. Pure functions over AxisRecord; no drawing.

#include <optional>
#include <string>

#include "ui/resource/records.h"

namespace endplate::ui {

inline bool logarithmic(const uir::AxisRecord& axis) { return (axis.axis_flags & uir::axis_logarithmic) != 0; }

// Candidates of the automatic division count, in the order they are tried.
inline constexpr int division_candidates[] = {9, 7, 3, 2, 10, 8, 6, 4, 5};

// The shown value of label i (0 to divisions, and divisions + 1 for the
// layout's right margin): minimum + i * increment (exactly 0 when it is
// within 1e-15 increments of 0), or 10^(first_decade + i * increment) on a
// logarithmic axis; then divided by 10^label_exponent.
double tick_value(const uir::AxisRecord& axis, int i);
// The text of a shown value in the axis' format: scientific with bit 4, or
// with bit 11 when the value is not 0; fixed point otherwise.
std::string tick_text(const uir::AxisRecord& axis, double value);
inline std::string tick_label(const uir::AxisRecord& axis, int i) { return tick_text(axis, tick_value(axis, i)); }

// Increment of a linear axis, or the decades of a logarithmic one, from the
// range and the division count (which becomes at least 1). The x axis of a
// strip chart keeps its increment: it is the x step per point.
void compute_axis_scale(uir::AxisRecord& axis, bool strip_chart_x);

// Bit 11 (labels need scientific notation) and, with bit 13, the precision.
// Runs before every layout, after compute_axis_scale.
void prepare_tick_labels(uir::AxisRecord& axis);

// A copy of a strip chart's x axis for writing its two labels (left_value
// and right_value): bit 11 when either needs scientific notation, and with
// bit 13 the precision of the x step.
uir::AxisRecord strip_chart_x_label_axis(const uir::AxisRecord& axis);

// Whether the precision rule of the automatic division count passes over a
// candidate whose increment is `increment`.
bool division_skipped(const uir::AxisRecord& axis, int n, double increment);

// The automatic division count of a linear axis whose range was set by hand.
void choose_divisions(uir::AxisRecord& axis);

// A range from `minimum` in steps of `increment` that covers [lo, hi] with n divisions.
struct RoundedRange {
    double minimum = 0;
    double increment = 0;
};
RoundedRange rounded_range(double lo, double hi, int n);

// Automatic scaling of one axis for new data spanning [lo, hi] (for a
// logarithmic axis, the span of the positive values). Returns true when the
// range or the division count changed. Sets bit 6.
bool autoscale_axis(uir::AxisRecord& axis, double lo, double hi);

// The pixel of value v on an axis that runs from pixel `low` (at minimum) to
// pixel `high` (at maximum): clamped to +-32000, rounded half away from zero.
// Nothing for values that cannot be shown (0 or less on a logarithmic axis,
// not a number).
std::optional<int> value_to_pixel(const uir::AxisRecord& axis, double v, int low, int high);

// The shown span of an axis in its own measure: maximum - minimum, or for a
// logarithmic axis divisions * increment decades from first_decade.
double axis_origin(const uir::AxisRecord& axis);
double axis_span(const uir::AxisRecord& axis);

}  // namespace endplate::ui
