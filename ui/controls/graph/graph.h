#pragma once

// Graphs and strip charts: layout, tick labels, scaling, plots, traces,
// cursors. Called by the control operations and by the kit's plotting
// operations.

#include <cstdint>
#include <memory>

#include "ui/controls/control/control_ops.h"

namespace endplate::ui {

// Plot list and other run-time data of one graph or strip chart.
struct GraphRuntime;
std::shared_ptr<GraphRuntime> make_graph_runtime(const uir::ControlRecord& control);

void lay_out_graph(uir::ControlRecord& control, GraphRuntime& runtime, const ControlEnv& env);
void draw_graph(const ControlEnv& env, uir::ControlRecord& control, GraphRuntime& runtime, bool full,
                bool focused);
bool graph_can_take_focus(const uir::ControlRecord& control);  // version 5 graphs with cursors
InputOutcome graph_key(const ControlEnv& env, uir::ControlRecord& control, GraphRuntime& runtime,
                       std::uint16_t key);
InputOutcome graph_mouse_press(const ControlEnv& env, uir::ControlRecord& control, GraphRuntime& runtime, int x,
                               int y);

// The plotting operations; results Ok, NotGraphOrChart, OutOfMemory or
// ValueOutOfRange. Changes are drawn at once on the panel's surface.
KitResult clear_plots(const ControlEnv& env, uir::ControlRecord& control, GraphRuntime& runtime);
KitResult append_strip_chart(const ControlEnv& env, uir::ControlRecord& control, GraphRuntime& runtime,
                             const void* values, int count, int start, int skip, int element_type);
// Without bit 0 of graph_flags the graph keeps `values` itself, not a copy:
// the caller's array must then stay valid, and every later redraw shows what
// it holds, until the plots are cleared or the panel is discarded. With the
// bit the values are copied at once.
KitResult add_waveform_plot(const ControlEnv& env, uir::ControlRecord& control, GraphRuntime& runtime,
                            const void* values, int count, int element_type, double y_gain, double y_offset,
                            double x_start, double x_increment, int plot_style, int point_style, int marker_frequency,
                            int colour);
KitResult set_axis_scaling(const ControlEnv& env, uir::ControlRecord& control, GraphRuntime& runtime, int x_mode,
                           double x_minimum, double x_maximum, int y_mode, double y_minimum, double y_maximum);

int plot_count(const GraphRuntime& runtime);  // for the state dump

// The highest and lowest values that a graph's plots, or a strip chart's
// traces, show, in the y axis's measure, and how many points show them; for
// the state dump, whose readers are told what a sweep did. A strip chart
// keeps its points as pixel rows, so its values are those of the rows.
struct GraphExtremes {
    int points = 0;
    double highest = 0;
    double lowest = 0;
};
GraphExtremes graph_extremes(const uir::ControlRecord& control, const GraphRuntime& runtime);

}  // namespace endplate::ui
