// Graphs and strip charts: the run-time record, drawing entry points and
// the plotting operations (clear, waveform plots, axis scaling).

#include "ui/controls/graph/graph.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <new>

#include "ui/controls/graph/graph_internal.h"

namespace endplate::ui {

namespace {

// The span of the values an axis can show, or nothing when there is none.
struct Span {
    // Starting at +infinity and -infinity lets the first accepted value set both ends, and leaves
    // lo > hi while nothing has been taken, which is what empty() tests.
    double lo = std::numeric_limits<double>::infinity();
    double hi = -std::numeric_limits<double>::infinity();
    void take(double v, bool log_axis) {
        // A NaN or an infinity cannot bound a range, and zero or a negative value has no
        // logarithm. Taking 3, NaN, -2 and 50 on a logarithmic axis leaves 3 to 50.
        if (!std::isfinite(v) || (log_axis && v <= 0)) return;
        lo = std::min(lo, v);
        hi = std::max(hi, v);
    }
    bool empty() const { return lo > hi; }
};

// Checks one axis' request without changing it. Mode -1 leaves the axis alone, 0 sets its range by
// hand, and 1 and 2 switch autoscaling on and off, ignoring lo and hi. A strip chart accepts only
// -1 and 0.
bool valid_scaling(const uir::AxisRecord& axis, int mode, double lo, double hi, bool strip_chart, bool x_axis) {
    if (mode == -1) return true;
    if (strip_chart) {
        if (mode != 0) return false;
        // On a strip chart's x axis lo is the starting x and hi the step per point, so hi must be
        // positive but may lie below lo: 100 with 0.5 is accepted.
        if (x_axis) return std::isfinite(lo) && std::isfinite(hi) && hi > 0;
    } else if (mode == 1 || mode == 2) {
        return true;
    } else if (mode != 0) {
        return false;
    }
    return std::isfinite(lo) && std::isfinite(hi) && lo < hi && (!logarithmic(axis) || lo > 0);
}

// Applies one axis' mode; true when the shown range changed.
bool apply_scaling(uir::AxisRecord& axis, int mode, double lo, double hi, bool strip_chart_x) {
    switch (mode) {
        case 0: {
            if (strip_chart_x) {
                axis.minimum = lo;
                axis.left_value = lo;
                axis.right_value = lo;
                axis.increment = hi;
                return true;
            }
            // The copy lets the function report a real change only; setting the range an axis
            // already has returns false unless the division count moves.
            const uir::AxisRecord before = axis;
            axis.minimum = lo;
            axis.maximum = hi;
            axis.axis_flags &= static_cast<std::uint16_t>(~uir::axis_autoscale);
            // The division count has to be settled first, because compute_axis_scale divides the
            // range by it to get the increment. A logarithmic axis with automatic divisions gets
            // its count inside compute_axis_scale instead.
            if ((axis.axis_flags & uir::axis_auto_divisions) && !logarithmic(axis)) choose_divisions(axis);
            compute_axis_scale(axis, false);
            return axis.minimum != before.minimum || axis.maximum != before.maximum ||
                   axis.divisions != before.divisions;
        }
        case 1:
            axis.axis_flags |= uir::axis_autoscale;
            // With this bit clear, the next autoscaled plot sets the range from its own data
            // instead of widening the present one. The shown range stays as it is until then,
            // hence the false.
            axis.axis_flags &= static_cast<std::uint16_t>(~uir::axis_range_established);
            return false;
        case 2: axis.axis_flags &= static_cast<std::uint16_t>(~uir::axis_autoscale); return false;
        default: return false;
    }
}

bool valid_plot_arguments(const void* values, int count, int element_type, int plot_style, int point_style,
                          int marker_frequency) {
    if (element_type < 0 || element_type > 5) return false;
    // The minimum of two points also guarantees that a copied plot's vector is not empty, which
    // Plot::value relies on to tell a copy from the caller's array.
    if (count < 2 || count > max_plot_points(element_type)) return false;
    if (values == nullptr && element_type != 5) return false;
    if (plot_style < 0 || plot_style > 2 || point_style < 0 || point_style > platform::marker_none) return false;
    // Plot style 0 skips this test: it takes point styles up to marker_none and any marker
    // frequency, even 0.
    if (plot_style != 0 && (point_style > 10 || marker_frequency <= 0)) return false;
    return true;
}

// Relays out and redraws the whole control, keeping the arrows of a focused graph.
void redraw_after_relayout(const ControlEnv& env, uir::ControlRecord& control, uir::GraphAttributes& g,
                           GraphRuntime& runtime) {
    const bool focused = runtime.arrows.drawn;
    lay_out_graph(control, runtime, env);
    draw_whole_graph(env, control, g, runtime, focused);
}

}  // namespace

uir::GraphAttributes* graph_attributes(uir::ControlRecord& control) { return uir::graph_part(control.attributes); }
const uir::GraphAttributes* graph_attributes(const uir::ControlRecord& control) {
    return uir::graph_part(control.attributes);
}

double Plot::value(int i) const {
    return values ? values.get()[i] : read_element(data, element_type, i);
}

int max_plot_points(int type) {
    switch (type) {
        case 2:
        case 3: return 16384;
        case 4: return 8192;
        default: return 32767;
    }
}

std::shared_ptr<GraphRuntime> make_graph_runtime(const uir::ControlRecord& control) {
    auto runtime = std::make_shared<GraphRuntime>();
    // The plotting operations below branch on this flag and not on control_type, so a runtime
    // belongs with the kind of record it was made from.
    runtime->strip_chart = control.control_type == static_cast<std::uint16_t>(uir::ControlType::StripChart);
    return runtime;
}

void draw_graph(const ControlEnv& env, uir::ControlRecord& control, GraphRuntime& runtime, bool full, bool focused) {
    uir::GraphAttributes* graph = graph_attributes(control);
    if (graph == nullptr) return;
    if (!runtime.laid_out) lay_out_graph(control, runtime, env);
    if (full) {
        draw_whole_graph(env, control, *graph, runtime, focused);
        return;
    }
    // A partial draw does nothing more for a strip chart. A graph gets just its undrawn plots,
    // then its arrows are brought in line with the focus.
    if (runtime.strip_chart) return;
    draw_undrawn_plots(env, *graph, runtime);
    Painter c(env.draw);
    update_arrows(c, control, *graph, runtime, arrows_wanted(control, *graph, focused));
}

bool graph_can_take_focus(const uir::ControlRecord& control) {
    const uir::GraphAttributes* graph = graph_attributes(control);
    return graph != nullptr && control.control_type == static_cast<std::uint16_t>(uir::ControlType::Graph) &&
           cursor_count(*graph) > 0;
}

int plot_count(const GraphRuntime& runtime) { return static_cast<int>(runtime.plots.size()); }

namespace {

GraphRuntime& runtime_of(const uir::ControlRecord& c, ControlState& state) {
    if (!state.graph) state.graph = make_graph_runtime(c);
    return *state.graph;
}

std::string plots_text(const ControlState& state) {
    return state.graph ? std::to_string(plot_count(*state.graph)) : std::string{};
}

}  // namespace

void lay_out(const ControlEnv& env, uir::ControlRecord& c, ControlState& state, uir::GraphAttributes&) {
    lay_out_label(c, env);
    lay_out_graph(c, runtime_of(c, state), env);
}

void draw(const ControlEnv& env, uir::ControlRecord& c, ControlState& state, uir::GraphAttributes&,
          const DrawPass& pass) {
    draw_label(pass, env, c);
    draw_graph(env, c, runtime_of(c, state), pass.full, pass.focused);
}

bool can_take_focus(const uir::ControlRecord& c, const uir::GraphAttributes&) {
    return uir::control_mode(c.control_flags) != uir::ControlMode::DisplayOnly && graph_can_take_focus(c);
}

InputOutcome control_key(const ControlEnv& env, uir::ControlRecord& c, ControlState& state, uir::GraphAttributes&,
                         std::uint16_t key) {
    return graph_key(env, c, runtime_of(c, state), key);
}

InputOutcome control_mouse_press(const ControlEnv& env, uir::ControlRecord& c, ControlState& state,
                                 uir::GraphAttributes&, int x, int y) {
    return graph_mouse_press(env, c, runtime_of(c, state), x, y);
}

std::string value_text(const uir::ControlRecord&, const ControlState& state, const uir::GraphAttributes&) {
    return plots_text(state);
}

void lay_out(const ControlEnv& env, uir::ControlRecord& c, ControlState& state, uir::StripChartAttributes& s) {
    lay_out(env, c, state, static_cast<uir::GraphAttributes&>(s));
}

void draw(const ControlEnv& env, uir::ControlRecord& c, ControlState& state, uir::StripChartAttributes& s,
          const DrawPass& pass) {
    draw(env, c, state, static_cast<uir::GraphAttributes&>(s), pass);
}

InputOutcome control_key(const ControlEnv& env, uir::ControlRecord& c, ControlState& state,
                         uir::StripChartAttributes& s, std::uint16_t key) {
    return control_key(env, c, state, static_cast<uir::GraphAttributes&>(s), key);
}

InputOutcome control_mouse_press(const ControlEnv& env, uir::ControlRecord& c, ControlState& state,
                                 uir::StripChartAttributes& s, int x, int y) {
    return control_mouse_press(env, c, state, static_cast<uir::GraphAttributes&>(s), x, y);
}

std::string value_text(const uir::ControlRecord&, const ControlState& state, const uir::StripChartAttributes&) {
    return plots_text(state);
}

GraphExtremes graph_extremes(const uir::ControlRecord& control, const GraphRuntime& runtime) {
    GraphExtremes e;
    const uir::GraphAttributes* g = graph_attributes(control);
    if (g == nullptr) return e;
    const auto take = [&](double v) {
        if (std::isnan(v)) return;
        e.highest = e.points == 0 ? v : std::max(e.highest, v);
        e.lowest = e.points == 0 ? v : std::min(e.lowest, v);
        ++e.points;
    };
    if (g->strip_chart) {
        const platform::Rect pr = to_rect(g->plot_rect);
        if (pr.bottom == pr.top) return e;
        for (const uir::TraceEntry& trace : g->strip_chart->traces) {
            for (const std::int16_t row : trace.point_rows) {
                if (row == uir::no_point_row) continue;
                const double v =
                    axis_origin(g->y_axis) + (row - pr.bottom) * axis_span(g->y_axis) / (pr.top - pr.bottom);
                take(logarithmic(g->y_axis) ? std::pow(10.0, v) : v);
            }
        }
    } else {
        for (const Plot& plot : runtime.plots)
            for (int k = 0; k < plot.count; ++k) take(plot.y(k));
    }
    return e;
}

KitResult clear_plots(const ControlEnv& env, uir::ControlRecord& control, GraphRuntime& runtime) {
    uir::GraphAttributes* graph = graph_attributes(control);
    if (graph == nullptr) return KitResult::NotGraphOrChart;
    uir::GraphAttributes& g = *graph;
    if (runtime.strip_chart)
        return g.strip_chart ? clear_strip_chart(env, control, g, runtime) : KitResult::NotGraphOrChart;
    // Layout is done on first use, so an operation may arrive before the control has ever been
    // drawn.
    if (!runtime.laid_out) lay_out_graph(control, runtime, env);
    runtime.plots.clear();
    runtime.undrawn = 0;
    spread_cursors(g);
    // The next autoscaled plot then takes its range from its own data alone, not joined to that of
    // the plots just removed.
    g.x_axis.axis_flags &= static_cast<std::uint16_t>(~uir::axis_range_established);
    g.y_axis.axis_flags &= static_cast<std::uint16_t>(~uir::axis_range_established);
    draw_whole_graph(env, control, g, runtime, runtime.arrows.drawn);
    return KitResult::Ok;
}

namespace {

// The values of a plot that copies them, as doubles: the last plot's own
// when they are the same to the bit.
std::shared_ptr<const double> copied_values(const GraphRuntime& runtime, const void* values, int count,
                                            int element_type) {
    if (!runtime.plots.empty()) {
        const Plot& last = runtime.plots.back();
        bool same = last.values && last.count == count;
        for (int i = 0; same && i < count; ++i) {
            const double v = read_element(values, element_type, i);
            same = std::memcmp(&v, last.values.get() + i, sizeof v) == 0;
        }
        if (same) return last.values;
    }
    std::shared_ptr<double> copy(new double[static_cast<std::size_t>(count)], std::default_delete<double[]>());
    for (int i = 0; i < count; ++i) copy.get()[i] = read_element(values, element_type, i);
    return copy;
}

// Adds a plot made by one of the add_waveform_plot operations, rescales the
// autoscaled axes to it and draws it.
KitResult add_plot(const ControlEnv& env, uir::ControlRecord& control, GraphRuntime& runtime, Plot plot) {
    uir::GraphAttributes& g = *graph_attributes(control);
    const int count = plot.count;
    try {
        runtime.plots.push_back(std::move(plot));
    } catch (const std::bad_alloc&) {
        return KitResult::OutOfMemory;
    }
    const Plot& added = runtime.plots.back();

    bool changed = false;
    if (g.x_axis.axis_flags & uir::axis_autoscale) {
        Span span;
        for (int i = 0; i < count; ++i) span.take(added.x(i), logarithmic(g.x_axis));
        if (!span.empty()) changed = autoscale_axis(g.x_axis, span.lo, span.hi) || changed;
    }
    if (g.y_axis.axis_flags & uir::axis_autoscale) {
        Span span;
        for (int i = 0; i < count; ++i) span.take(added.y(i), logarithmic(g.y_axis));
        if (!span.empty()) changed = autoscale_axis(g.y_axis, span.lo, span.hi) || changed;
    }
    if (changed) {
        Painter c(env.draw);
        hide_cursors(c, g, runtime);
        lay_out_graph(control, runtime, env);
    }
    if (!(g.graph_flags & uir::graph_plots_not_kept)) {
        Painter c(env.draw);
        if (!changed) hide_cursors(c, g, runtime);
        attach_free_cursors(g, runtime, static_cast<int>(runtime.plots.size()) - 1);
        if (!changed) show_cursors(c, g, runtime);
    }
    if (changed)
        draw_whole_graph(env, control, g, runtime, runtime.arrows.drawn);
    else
        draw_undrawn_plots(env, g, runtime);
    return KitResult::Ok;
}

Plot plot_of(int count, int element_type, double y_gain, double y_offset, double x_start, double x_increment,
             int plot_style, int point_style, int marker_frequency, int colour) {
    Plot plot;
    plot.count = count;
    plot.element_type = element_type;
    plot.y_gain = y_gain;
    plot.y_offset = y_offset;
    plot.x_start = x_start;
    plot.x_increment = x_increment;
    plot.plot_style = plot_style;
    plot.point_style = point_style;
    plot.marker_frequency = marker_frequency;
    plot.colour = colour;
    return plot;
}

}  // namespace

KitResult add_waveform_plot(const ControlEnv& env, uir::ControlRecord& control, GraphRuntime& runtime,
                            const void* values, int count, int element_type, double y_gain, double y_offset,
                            double x_start, double x_increment, int plot_style, int point_style, int marker_frequency,
                            int colour) {
    uir::GraphAttributes* graph = graph_attributes(control);
    if (graph == nullptr || runtime.strip_chart) return KitResult::NotGraphOrChart;
    if (!valid_plot_arguments(values, count, element_type, plot_style, point_style, marker_frequency))
        return KitResult::ValueOutOfRange;
    if (!runtime.laid_out) lay_out_graph(control, runtime, env);

    Plot plot = plot_of(count, element_type, y_gain, y_offset, x_start, x_increment, plot_style, point_style,
                        marker_frequency, colour);
    if (graph->graph_flags & uir::graph_copies_data) {
        try {
            plot.values = copied_values(runtime, values, count, element_type);
        } catch (const std::bad_alloc&) {
            return KitResult::OutOfMemory;
        }
    } else {
        plot.data = values;
    }
    return add_plot(env, control, runtime, std::move(plot));
}

KitResult add_waveform_plot(const ControlEnv& env, uir::ControlRecord& control, GraphRuntime& runtime,
                            std::shared_ptr<const double> values, int count, double y_gain, double y_offset,
                            double x_start, double x_increment, int plot_style, int point_style, int marker_frequency,
                            int colour) {
    constexpr int doubles = 4;
    uir::GraphAttributes* graph = graph_attributes(control);
    if (graph == nullptr || runtime.strip_chart) return KitResult::NotGraphOrChart;
    if (!valid_plot_arguments(values.get(), count, doubles, plot_style, point_style, marker_frequency))
        return KitResult::ValueOutOfRange;
    if (!runtime.laid_out) lay_out_graph(control, runtime, env);

    Plot plot = plot_of(count, doubles, y_gain, y_offset, x_start, x_increment, plot_style, point_style,
                        marker_frequency, colour);
    plot.values = std::move(values);
    return add_plot(env, control, runtime, std::move(plot));
}

KitResult set_axis_scaling(const ControlEnv& env, uir::ControlRecord& control, GraphRuntime& runtime, int x_mode,
                           double x_minimum, double x_maximum, int y_mode, double y_minimum, double y_maximum) {
    uir::GraphAttributes* graph = graph_attributes(control);
    if (graph == nullptr) return KitResult::NotGraphOrChart;
    uir::GraphAttributes& g = *graph;
    const bool strip = runtime.strip_chart;
    if (strip && !g.strip_chart) return KitResult::NotGraphOrChart;
    // Both axes are checked before either is touched, so a bad y request does not leave x half
    // applied.
    if (!valid_scaling(g.x_axis, x_mode, x_minimum, x_maximum, strip, true) ||
        !valid_scaling(g.y_axis, y_mode, y_minimum, y_maximum, strip, false))
        return KitResult::ValueOutOfRange;
    if (!runtime.laid_out) lay_out_graph(control, runtime, env);
    bool changed = apply_scaling(g.x_axis, x_mode, x_minimum, x_maximum, strip);
    changed = apply_scaling(g.y_axis, y_mode, y_minimum, y_maximum, false) || changed;
    if (strip) {
        // Valid strip chart modes are -1 and 0, so this is the case where both axes are left
        // alone. Setting either one restarts the chart, even with the values it already had.
        if (x_mode != 0 && y_mode != 0) return KitResult::Ok;
        reset_strip_chart(g);
    } else if (!changed) {
        return KitResult::Ok;
    }
    redraw_after_relayout(env, control, g, runtime);
    return KitResult::Ok;
}

}  // namespace endplate::ui
