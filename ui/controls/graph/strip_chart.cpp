// Strip charts: appending points one time step at a time in sweep or scroll
// mode, drawing the traces, the two x labels, and clearing.
//
// An append costs a line segment and a marker per trace plus the two x
// labels; the plot area is only moved (scroll mode, by whole multiples of 8
// pixels) or cleared (sweep mode, when the chart is full).

#include <algorithm>
#include <cmath>
#include <cstring>

#include "ui/controls/graph/graph_internal.h"

namespace endplate::ui {

namespace {

// Equal indices mean one point, so an empty chart can be told apart only by its flag. The count
// wraps around the ring: with 100 slots, oldest 95 and newest 4 it is (4 + 100 - 95) % 100 + 1 =
// 10.
int points_held(const uir::StripChartRecord& chart) {
    if ((chart.chart_flags & uir::chart_empty) || chart.point_count == 0) return 0;
    return (chart.newest_point + chart.point_count - chart.oldest_point) % chart.point_count + 1;
}

// Point i counted from the left edge.
int point_x(const uir::StripChartRecord& chart, int i) {
    // The remainder is the distance the picture has already moved left beyond whole points. With
    // 2.5 pixels per point, remainder 4 and left edge 50, point 3 lies at 50 + trunc(3.5) = 53.
    return static_cast<int>(std::trunc(chart.point_pixels * i - chart.scroll_remainder)) + chart.plot_left;
}

// Style 0 draws lines only, 1 lines with markers, 2 markers only; any other value draws neither.
bool draws_lines(const uir::TraceEntry& trace) { return trace.trace_style == 0 || trace.trace_style == 1; }
bool draws_markers(const uir::TraceEntry& trace) { return trace.trace_style == 1 || trace.trace_style == 2; }

// The newest point of each trace, joined to the one before it.
void draw_newest_points(const Painter& c, const uir::StripChartRecord& chart) {
    // Only the last segment and marker are drawn, so the earlier ones must already be on the
    // screen. Each trace's row for the newest slot must be stored before this is called.
    const int held = points_held(chart);
    if (held == 0) return;
    const int i = held - 1;
    const int x = point_x(chart, i);
    const int previous_slot = (chart.newest_point + chart.point_count - 1) % chart.point_count;
    for (const uir::TraceEntry& trace : chart.traces) {
        const std::int16_t row = trace.point_rows[chart.newest_point];
        if (row == uir::no_point_row) continue;
        const int colour = c.colour(trace.trace_colour);
        // With a single point held, the slot before it may still contain a row from before a clear
        // or sweep, so no line may start there.
        if (draws_lines(trace) && i > 0) {
            const std::int16_t previous = trace.point_rows[static_cast<std::size_t>(previous_slot)];
            if (previous != uir::no_point_row) c.line(point_x(chart, i - 1), previous, x, row, colour);
        }
        if (draws_markers(trace)) c.marker(x, row, trace.marker_shape, colour);
    }
}

// The clip is set again at the end so that the caller's next drawing stays in the plot area,
// whatever clip the grid left behind.
void clear_plot_area(const Painter& c, const uir::GraphAttributes& g) {
    const platform::Rect pr = to_rect(g.plot_rect);
    c.clip(pr);
    c.fill(pr, c.colour(g.plot_area_colour));
    draw_grid(c, g, true, pr);
    c.clip(pr);
}

// Scroll mode, chart full: the oldest point leaves on the left.
void scroll_one_point(const Painter& c, uir::GraphAttributes& g) {
    uir::StripChartRecord& chart = *g.strip_chart;
    uir::AxisRecord& x = g.x_axis;
    x.left_value += x.increment;
    chart.oldest_point = static_cast<std::uint16_t>((chart.oldest_point + 1) % chart.point_count);
    // An earlier shift may already have made room for this point. Dropping the oldest point lowers
    // every index by one, and lowering the remainder by one spacing cancels that, so the points on
    // the screen keep their columns and nothing is moved.
    if (chart.scroll_remainder >= chart.point_pixels) {
        chart.scroll_remainder -= chart.point_pixels;
        return;
    }
    // The shift is rounded up to a multiple of 8 and the excess kept for later points. At 2.5
    // pixels per point and remainder 0, 3 becomes 8 and leaves 5.5; the next two points use that
    // up to 3.0 and 0.5, and the one after shifts again. The remainder after a shift is at least 0
    // and below 8.
    int d = static_cast<int>(std::ceil(chart.point_pixels - chart.scroll_remainder));
    d = std::max((d + 7) / 8 * 8, 8);
    chart.scroll_remainder += d - chart.point_pixels;
    // The grid moved left with the picture, so its phase advances by the same distance within one
    // division: 15 + 8 with 20-pixel divisions gives 3.
    x.grid_phase = static_cast<std::int16_t>((x.grid_phase + d) % std::max<int>(x.division_pixels, 1));
    const platform::Rect pr = to_rect(g.plot_rect);
    c.clip(pr);
    c.scroll(pr, -d, 0, c.colour(g.plot_area_colour));
    // The column that was the right edge moved in too: a grid line may stand
    // there now that was not drawn on the edge.
    draw_grid(c, g, true, {pr.right - d, pr.top, pr.right, pr.bottom});
    c.clip(pr);
}

// Moves to the slot of the next time step.
void advance(const Painter& c, uir::GraphAttributes& g) {
    uir::StripChartRecord& chart = *g.strip_chart;
    // The first point uses the slot `newest_point` already names and leaves the axis values alone,
    // so both labels start at the minimum.
    if (chart.chart_flags & uir::chart_empty) {
        chart.chart_flags = static_cast<std::uint8_t>(chart.chart_flags & ~uir::chart_empty);
        return;
    }
    chart.newest_point = static_cast<std::uint16_t>((chart.newest_point + 1) % chart.point_count);
    g.x_axis.right_value += g.x_axis.increment;
    // The newest index meets the oldest only when every slot was in use. With 100 slots the 101st
    // point is the first to get past this line.
    if (chart.newest_point != chart.oldest_point) return;
    // A sweep starts over with the new point as the only one held, so the left value becomes the
    // new point's own.
    if (chart.chart_flags & uir::chart_sweep_mode) {
        chart.newest_point = 0;
        chart.oldest_point = 0;
        g.x_axis.left_value = g.x_axis.right_value;
        clear_plot_area(c, g);
    } else {
        scroll_one_point(c, g);
    }
}

}  // namespace

// Elements are copied out bytewise, so the caller's array need not be aligned. The index counts
// elements, not bytes, and is not checked against the array's length. Type 5 returns 0 without
// touching the pointer, which may then be null.
double read_element(const void* values, int type, long long i) {
    const auto* bytes = static_cast<const unsigned char*>(values);
    switch (type) {
        case 0: return static_cast<signed char>(bytes[i]);
        case 1: {
            std::int16_t v;
            std::memcpy(&v, bytes + i * 2, 2);
            return v;
        }
        case 2: {
            std::int32_t v;
            std::memcpy(&v, bytes + i * 4, 4);
            return v;
        }
        case 3: {
            float v;
            std::memcpy(&v, bytes + i * 4, 4);
            return v;
        }
        case 4: {
            double v;
            std::memcpy(&v, bytes + i * 8, 8);
            return v;
        }
        default: return 0;
    }
}

// Redraws each trace from the stored rows, oldest to newest, for a repaint. The area must already
// hold its background and grid.
void draw_traces(const Painter& c, const uir::GraphAttributes& g) {
    if (!g.strip_chart) return;
    const uir::StripChartRecord& chart = *g.strip_chart;
    const int held = points_held(chart);
    for (const uir::TraceEntry& trace : chart.traces) {
        const int colour = c.colour(trace.trace_colour);
        bool have_previous = false;
        int px = 0;
        int py = 0;
        for (int i = 0; i < held; ++i) {
            const std::int16_t row =
                trace.point_rows[static_cast<std::size_t>((chart.oldest_point + i) % chart.point_count)];
            // A missing row breaks the line: the next valid point starts a new segment instead of
            // being joined across the gap.
            if (row == uir::no_point_row) {
                have_previous = false;
                continue;
            }
            const int x = point_x(chart, i);
            if (draws_lines(trace) && have_previous) c.line(px, py, x, row, colour);
            if (draws_markers(trace)) c.marker(x, row, trace.marker_shape, colour);
            px = x;
            py = row;
            have_previous = true;
        }
    }
}

void draw_strip_chart_x_labels(const ControlEnv& env, const Painter& c, const uir::GraphAttributes& g,
                               GraphRuntime& runtime, bool force) {
    if (!(g.x_axis.axis_flags & uir::axis_tick_labels) || !g.strip_chart) return;
    const platform::Rect pr = to_rect(g.plot_rect);
    const platform::Font& font = font_of(env, g.tick_label_font);
    const int top = pr.bottom + x_label_offset(env, g);
    const int background = c.colour(g.graph_colour);
    const int colour = c.colour(g.tick_label_colour);
    const uir::AxisRecord axis = strip_chart_x_label_axis(g.x_axis);
    // Both labels are divided by the same power of ten: with exponent 3, a value of 5000 is
    // formatted as 5.
    const double scale = axis.label_exponent == 0 ? 1.0 : std::pow(10.0, axis.label_exponent);
    const auto chars = static_cast<std::size_t>(std::max<int>(g.strip_chart->label_chars, 0));
    std::string left = tick_text(axis, axis.left_value / scale).substr(0, chars);
    std::string right = tick_text(axis, axis.right_value / scale).substr(0, chars);
    // Each label has its half of the row: at most label_chars characters,
    // half the plot width.
    const int middle = (pr.left + pr.right) / 2;
    // The texts are compared after being cut to length, so a change beyond the cut causes no
    // redraw. The whole half is filled first because a shorter text would leave parts of the old
    // one standing.
    if (force || left != runtime.drawn_left_label) {
        c.fill({pr.left, top, middle, top + font.height() - 1}, background);
        c.text_aligned(font, pr.left, top, platform::TextAlign::Left, left, colour, background);
        runtime.drawn_left_label = std::move(left);
    }
    if (force || right != runtime.drawn_right_label) {
        c.fill({middle + 1, top, pr.right, top + font.height() - 1}, background);
        c.text_aligned(font, pr.right, top, platform::TextAlign::Right, right, colour, background);
        runtime.drawn_right_label = std::move(right);
    }
}

// Changes the record only and draws nothing. The stored rows stay in their buffers but are out of
// reach, since an empty chart holds no points. Both x values return to the minimum because the
// first point appended does not advance them.
void reset_strip_chart(uir::GraphAttributes& g) {
    uir::StripChartRecord& chart = *g.strip_chart;
    chart.chart_flags |= uir::chart_empty;
    chart.scroll_remainder = 0;
    chart.newest_point = 0;
    chart.oldest_point = 0;
    g.x_axis.grid_phase = 0;
    g.x_axis.left_value = g.x_axis.minimum;
    g.x_axis.right_value = g.x_axis.minimum;
}

KitResult clear_strip_chart(const ControlEnv& env, const uir::ControlRecord& control, uir::GraphAttributes& g,
                            GraphRuntime& runtime) {
    if (g.strip_chart->chart_flags & uir::chart_empty) return KitResult::Ok;
    reset_strip_chart(g);
    Painter c(env.draw);
    clear_plot_area(c, g);
    // The labels lie below the plot area, so the clip left by clearing it has to be widened before
    // they are drawn.
    c.clip(to_rect(control.control_rect).grown(-1));
    draw_strip_chart_x_labels(env, c, g, runtime, false);
    return KitResult::Ok;
}

// `count` covers plotted values only, one per trace for each time step; a remainder too small for
// a full step is ignored. `skip` elements are passed over after each step. With 2 traces, count 6,
// start 1 and skip 1, the elements read are 1, 2, then 4, 5, then 7, 8, so the array must hold 9.
KitResult append_strip_chart(const ControlEnv& env, uir::ControlRecord& control, GraphRuntime& runtime,
                             const void* values, int count, int start, int skip, int element_type) {
    uir::GraphAttributes* graph = graph_attributes(control);
    if (graph == nullptr || !runtime.strip_chart || !graph->strip_chart) return KitResult::NotGraphOrChart;
    uir::GraphAttributes& g = *graph;
    if (element_type < 0 || element_type > 5 || count < 0 || start < 0 || skip < 0) return KitResult::ValueOutOfRange;
    if (values == nullptr && count > 0 && element_type != 5) return KitResult::ValueOutOfRange;
    uir::StripChartRecord& chart = *g.strip_chart;
    const int traces = static_cast<int>(chart.traces.size());
    // Too few values for one time step is not an error: the chart stays as it is.
    if (traces == 0 || chart.point_count == 0 || count < traces) return KitResult::Ok;
    // The plot rectangle and point spacing used below come from the layout, so it has to run
    // before the first append.
    if (!runtime.laid_out) lay_out_graph(control, runtime, env);
    // Every trace buffer holds point_count rows and the indices lie inside
    // it; a record changed behind the layout's back is mended here.
    for (uir::TraceEntry& trace : chart.traces)
        if (trace.point_rows.size() != chart.point_count) trace.point_rows.assign(chart.point_count, uir::no_point_row);
    chart.newest_point = static_cast<std::uint16_t>(chart.newest_point % chart.point_count);
    chart.oldest_point = static_cast<std::uint16_t>(chart.oldest_point % chart.point_count);

    const platform::Rect pr = to_rect(g.plot_rect);
    Painter c(env.draw);
    c.clip(pr);
    long long position = start;
    for (int step = 0; step < count / traces; ++step) {
        // The order matters: `advance` picks the slot and may clear or scroll the plot, then the
        // rows are stored, then the new points are drawn on the finished background.
        advance(c, g);
        for (uir::TraceEntry& trace : chart.traces) {
            // A value with no pixel row is stored as a gap, yet still uses up its element, so the
            // traces stay in step with the array.
            const auto row =
                value_to_pixel(g.y_axis, read_element(values, element_type, position++), pr.bottom, pr.top);
            trace.point_rows[chart.newest_point] = row ? static_cast<std::int16_t>(*row) : uir::no_point_row;
        }
        position += skip;
        draw_newest_points(c, chart);
    }
    // The labels are drawn once after all steps, showing the final range; intermediate texts never
    // reach the screen.
    c.clip(to_rect(control.control_rect).grown(-1));
    draw_strip_chart_x_labels(env, c, g, runtime, false);
    return KitResult::Ok;
}

}  // namespace endplate::ui
