// Layout of graphs and strip charts: the plot area inside the control with
// room for the title, axis names and tick labels, the pixels per division,
// the label steps and the strip-chart geometry.

#include <algorithm>
#include <climits>

#include "ui/controls/graph/graph_internal.h"

namespace endplate::ui {

namespace {

// Values past the 16-bit range stop at the limit instead of wrapping, so an oversized coordinate
// or pixel count keeps its sign when stored.
std::int16_t to_s16(int v) { return static_cast<std::int16_t>(std::clamp(v, -32768, 32767)); }

bool has_text(const uir::BlockText& text) { return text && !text->empty(); }

// The loop includes `divisions` itself because n divisions are bounded by n + 1 ticks. The result
// is in pixels of the given font.
int widest_label(const uir::AxisRecord& axis, const platform::Font& font) {
    int widest = 0;
    for (int i = 0; i <= axis.divisions; ++i) widest = std::max(widest, font.text_width(tick_label(axis, i)));
    return widest;
}

// A label at every step-th division: at least 1, at most `divisions`, and a
// divisor of it.
int label_step(int needed_pixels, int division_pixels, int divisions) {
    // For example, a label needing 45 pixels with 20 per division starts at step 3. With 10
    // divisions neither 3 nor 4 divides evenly, so the result is 5. The search ends at `divisions`
    // at the latest, since the step was capped there first; it needs at least one division.
    const int p = std::max(division_pixels, 1);
    int step = std::max((needed_pixels + p - 1) / p, 1);
    step = std::min(step, divisions);
    while (divisions % step != 0) ++step;
    return step;
}

// The record holds a step of at most 15, while the run-time record keeps the full one. The other
// axis flags are left as they were.
void store_label_step(uir::AxisRecord& axis, int step) {
    const int stored = std::min(step, 15);
    axis.axis_flags = static_cast<std::uint16_t>((axis.axis_flags & ~uir::axis_label_step_field.mask()) |
                                                 uir::axis_label_step_field.of(static_cast<unsigned>(stored)));
}

}  // namespace

// The gap depends on the y axis's labels, not the x axis's: without them it is 8 pixels. With them
// it is 2 plus half the font height, so a 16-pixel font gives 10 and a 12-pixel font gives 8.
int x_label_offset(const ControlEnv& env, const uir::GraphAttributes& g) {
    if (!(g.y_axis.axis_flags & uir::axis_tick_labels)) return 8;
    return std::max(8, 2 + font_of(env, g.tick_label_font).height() / 2);
}

// Margins are taken off the control's rectangle first, then whole division sizes are fitted into
// what is left. Label steps, chart geometry and cursors come last because they depend on the final
// plot area.
void lay_out_graph(uir::ControlRecord& control, GraphRuntime& runtime, const ControlEnv& env) {
    uir::GraphAttributes* graph = graph_attributes(control);
    if (graph == nullptr) return;
    uir::GraphAttributes& g = *graph;
    const bool strip = runtime.strip_chart;

    // Scales and tick labels are prepared before any text is measured, as the margins below depend
    // on the label widths. A strip chart's x labels are left out here because they are formatted
    // whenever they are drawn.
    compute_axis_scale(g.x_axis, strip);
    compute_axis_scale(g.y_axis, false);
    if (!strip) prepare_tick_labels(g.x_axis);
    prepare_tick_labels(g.y_axis);

    const platform::Font& tick_font = font_of(env, g.tick_label_font);
    const int name_height = font_of(env, g.axis_name_font).height();
    const int tick_height = tick_font.height();

    // Right and bottom are inclusive, hence the -1: a control at x = 10 with width 100 ends at
    // column 109.
    const platform::Rect control_rect{control.control_x, control.control_y, control.control_x + g.graph_width - 1,
                                      control.control_y + g.graph_height - 1};
    control.control_rect = to_rect16(control_rect);
    platform::Rect r = control_rect;

    r.top += has_text(g.title) ? font_of(env, g.title_font).height() + 5 : 10;
    if (has_text(g.x_axis.axis_name)) r.bottom -= name_height + 5;
    int m1 = 0;
    int m2 = 0;
    // A graph's first x label needs room for half its width beside the plot area, plus 4 pixels. A
    // strip chart keeps its two labels inside the plot's width, so both side margins stay 0.
    if (g.x_axis.axis_flags & uir::axis_tick_labels) {
        if (!strip) {
            m1 = tick_font.text_width(tick_label(g.x_axis, 0)) / 2 + 4;
            m2 = tick_font.text_width(tick_label(g.x_axis, g.x_axis.divisions + 1)) / 2 + 4;
        }
        r.bottom -= tick_height + std::max(tick_height / 2, 8);
    }
    r.right -= std::max(m2, 10);
    // Only a control with neither an x-axis name nor x labels still has its bottom edge untouched
    // here, and it gets a minimum margin of 10.
    if (r.bottom == control_rect.bottom) r.bottom -= 10;
    if (has_text(g.y_axis.axis_name)) r.left += name_height + 9;
    // The y labels and the overhanging half of the first x label share the same space, so the
    // larger of the two is taken, not their sum.
    if (g.y_axis.axis_flags & uir::axis_tick_labels)
        r.left += std::max(widest_label(g.y_axis, tick_font) + 10, m1);
    else
        r.left += m1;
    if (r.left == control_rect.left) r.left += 10;
    // One pixel is kept free on each side for the frame, which is later set to the plot area grown
    // by one.
    r = r.grown(-1);

    // Whole pixels per division: the remainder is taken off the far edge and
    // half of it given back on both sides, which centres the plot area.
    const int width = std::max(r.right - r.left, 0);
    // The width is the distance between the edge columns, so division lines at whole multiples can
    // land on both edges. For example, 203 pixels in 10 divisions give 20 each with 3 left over:
    // the right edge moves in by 3, then the area shifts right by 1.
    g.x_axis.division_pixels = to_s16(width / g.x_axis.divisions);
    if (const int rest = width % g.x_axis.divisions; rest != 0) {
        r.right -= rest;
        r = r.moved(rest / 2, 0);
    }
    const int height = std::max(r.bottom - r.top, 0);
    g.y_axis.division_pixels = to_s16(height / g.y_axis.divisions);
    if (const int rest = height % g.y_axis.divisions; rest != 0) {
        r.top += rest;
        r = r.moved(0, -(rest / 2));
    }
    g.plot_rect = to_rect16(r);
    g.frame_rect = to_rect16(r.grown(1));

    // A strip chart labels only the two ends of its x axis, so its step spans all divisions. A
    // graph keeps at least 4 pixels between neighbouring labels.
    runtime.x_label_step =
        strip ? g.x_axis.divisions
              : label_step(widest_label(g.x_axis, tick_font) + 4, g.x_axis.division_pixels, g.x_axis.divisions);
    runtime.y_label_step = label_step(tick_height, g.y_axis.division_pixels, g.y_axis.divisions);
    store_label_step(g.x_axis, runtime.x_label_step);
    store_label_step(g.y_axis, runtime.y_label_step);

    if (strip && g.strip_chart) {
        uir::StripChartRecord& chart = *g.strip_chart;
        const int plot_width = r.right - r.left;
        // The first and last points lie on the plot's edges, so there is one interval fewer than
        // points: 400 pixels and 101 points give 4.0. A single point takes the whole width, which
        // avoids dividing by zero.
        chart.point_pixels = chart.point_count > 1 ? static_cast<double>(plot_width) / (chart.point_count - 1)
                                                   : static_cast<double>(plot_width);
        chart.plot_left = to_s16(r.left);
        chart.label_chars = to_s16(plot_width / (2 * std::max(tick_font.cell_width(), 1)));
        // A buffer of the wrong size loses its rows and starts as all gaps; one that already fits
        // keeps its contents.
        for (uir::TraceEntry& trace : chart.traces)
            if (trace.point_rows.size() != chart.point_count)
                trace.point_rows.assign(chart.point_count, uir::no_point_row);
        // Run-time fields that do not fit the chart (from a file, or a
        // changed geometry) are brought back into range.
        if (chart.point_count > 0) {
            chart.newest_point = static_cast<std::uint16_t>(chart.newest_point % chart.point_count);
            chart.oldest_point = static_cast<std::uint16_t>(chart.oldest_point % chart.point_count);
        }
        // The test is written as a negated range so that a NaN also resets the remainder to 0.
        if (!(chart.scroll_remainder >= 0 && chart.scroll_remainder <= plot_width + 8)) chart.scroll_remainder = 0;
        if (g.x_axis.grid_phase < 0 || g.x_axis.grid_phase >= std::max<int>(g.x_axis.division_pixels, 1))
            g.x_axis.grid_phase = 0;
    }

    // The first layout gives the cursors their starting places; later ones keep them and only
    // adjust them. The flag is therefore set after this choice.
    if (!strip) {
        if (!runtime.laid_out)
            spread_cursors(g);
        else
            place_cursors(g, runtime);
    }
    runtime.laid_out = true;
}

}  // namespace endplate::ui
