#pragma once

// Graphs and strip charts: layout, tick labels, scaling, plots, traces,
// cursors. Called by the control operations and by the kit's plotting
// operations.

#include <cstdint>
#include <memory>
#include <string>

#include "ui/controls/common/control_env.h"
#include "ui/controls/common/control_frame.h"
#include "ui/controls/common/kit_result.h"

namespace endplate::ui {

// The operations of the two control types. A graph takes the focus with
// cursors (version 5), its arrow keys and clicks move them; a strip chart
// only shows. Neither holds a value the control operations set or get
// (WrongControlType): the plotting operations below fill them.
void lay_out(const ControlEnv& env, uir::ControlRecord& c, ControlState& state, uir::GraphAttributes& g);
void draw(const ControlEnv& env, uir::ControlRecord& c, ControlState& state, uir::GraphAttributes& g,
          const DrawPass& pass);
bool can_take_focus(const uir::ControlRecord& c, const uir::GraphAttributes& g);
inline void focus_arrived(uir::ControlRecord&, ControlState&, uir::GraphAttributes&) {}  // nothing to prepare
inline void event_reported(const ControlEnv&, uir::ControlRecord&, ControlState&, uir::GraphAttributes&) {}
InputOutcome control_key(const ControlEnv& env, uir::ControlRecord& c, ControlState& state, uir::GraphAttributes& g,
                         std::uint16_t key);
InputOutcome control_mouse_press(const ControlEnv& env, uir::ControlRecord& c, ControlState& state,
                                 uir::GraphAttributes& g, int x, int y);
// Its axes are set by the program; the wheel does not scroll them.
inline InputOutcome control_wheel(const ControlEnv&, uir::ControlRecord&, ControlState&, uir::GraphAttributes&, int) {
    return {};
}
inline KitResult set_value(const ControlEnv&, uir::ControlRecord&, ControlState&, uir::GraphAttributes&,
                           const ControlValue&) {
    return KitResult::WrongControlType;
}
inline KitResult get_value(const uir::ControlRecord&, const ControlState&, const uir::GraphAttributes&,
                           ControlValue&) {
    return KitResult::WrongControlType;
}
inline KitResult reset_value(const ControlEnv&, uir::ControlRecord&, ControlState&, uir::GraphAttributes&) {
    return KitResult::WrongControlType;
}
// The number of plots held.
std::string value_text(const uir::ControlRecord& c, const ControlState& state, const uir::GraphAttributes& g);

void lay_out(const ControlEnv& env, uir::ControlRecord& c, ControlState& state, uir::StripChartAttributes& s);
void draw(const ControlEnv& env, uir::ControlRecord& c, ControlState& state, uir::StripChartAttributes& s,
          const DrawPass& pass);
// Never focused: no cursors; keys and clicks are the graph's, which has
// nothing for them without cursors.
inline bool can_take_focus(const uir::ControlRecord&, const uir::StripChartAttributes&) { return false; }
inline void focus_arrived(uir::ControlRecord&, ControlState&, uir::StripChartAttributes&) {}
inline void event_reported(const ControlEnv&, uir::ControlRecord&, ControlState&, uir::StripChartAttributes&) {}
InputOutcome control_key(const ControlEnv& env, uir::ControlRecord& c, ControlState& state,
                         uir::StripChartAttributes& s, std::uint16_t key);
InputOutcome control_mouse_press(const ControlEnv& env, uir::ControlRecord& c, ControlState& state,
                                 uir::StripChartAttributes& s, int x, int y);
inline InputOutcome control_wheel(const ControlEnv&, uir::ControlRecord&, ControlState&, uir::StripChartAttributes&,
                                  int) {
    return {};
}
inline KitResult set_value(const ControlEnv&, uir::ControlRecord&, ControlState&, uir::StripChartAttributes&,
                           const ControlValue&) {
    return KitResult::WrongControlType;
}
inline KitResult get_value(const uir::ControlRecord&, const ControlState&, const uir::StripChartAttributes&,
                           ControlValue&) {
    return KitResult::WrongControlType;
}
inline KitResult reset_value(const ControlEnv&, uir::ControlRecord&, ControlState&, uir::StripChartAttributes&) {
    return KitResult::WrongControlType;
}
std::string value_text(const uir::ControlRecord& c, const ControlState& state, const uir::StripChartAttributes& s);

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
// bit the values are copied at once; a copy equal to the last plot's values,
// to the bit, shares them (a sweep kept again costs a plot, not its data).
KitResult add_waveform_plot(const ControlEnv& env, uir::ControlRecord& control, GraphRuntime& runtime,
                            const void* values, int count, int element_type, double y_gain, double y_offset,
                            double x_start, double x_increment, int plot_style, int point_style, int marker_frequency,
                            int colour);
// The same for doubles the caller shares with the graph and never changes:
// the graph holds `values` (a reference, not a copy) whatever bit 0 says.
KitResult add_waveform_plot(const ControlEnv& env, uir::ControlRecord& control, GraphRuntime& runtime,
                            std::shared_ptr<const double> values, int count, double y_gain, double y_offset,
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
