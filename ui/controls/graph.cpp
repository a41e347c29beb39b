// Placeholder definitions until graphs and strip charts land.
#include "ui/controls/graph.h"

namespace endplate::ui {
// Empty, yet it has to be a complete type here because make_shared constructs one; the operations
// below take it by reference and none reads it.
struct GraphRuntime {};
// Each call returns a fresh, non-null object and ignores the record, so a graph and a strip chart
// get the same kind of runtime.
std::shared_ptr<GraphRuntime> make_graph_runtime(const uir::ControlRecord&) { return std::make_shared<GraphRuntime>(); }
void lay_out_graph(uir::ControlRecord&, GraphRuntime&, const ControlEnv&) {}
void draw_graph(const ControlEnv&, uir::ControlRecord&, GraphRuntime&, bool, bool) {}
bool graph_can_take_focus(const uir::ControlRecord&) { return false; }
InputOutcome graph_key(const ControlEnv&, uir::ControlRecord&, GraphRuntime&, std::uint16_t) { return {}; }
InputOutcome graph_mouse_press(const ControlEnv&, uir::ControlRecord&, GraphRuntime&, int, int) { return {}; }
int clear_plots(const ControlEnv&, uir::ControlRecord&, GraphRuntime&) { return 0; }
// The result is 0 whatever the arguments, and the values pointer is not dereferenced, so null is
// accepted.
int append_strip_chart(const ControlEnv&, uir::ControlRecord&, GraphRuntime&, const void*, int, int, int, int) { return 0; }
int add_waveform_plot(const ControlEnv&, uir::ControlRecord&, GraphRuntime&, const void*, int, int, double, double,
                      double, double, int, int, int, int) { return 0; }
int set_axis_scaling(const ControlEnv&, uir::ControlRecord&, GraphRuntime&, int, double, double, int, double, double) { return 0; }
int plot_count(const GraphRuntime&) { return 0; }
}  // namespace endplate::ui
