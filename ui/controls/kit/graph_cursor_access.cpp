// The program's access to graph cursors: where each stands (plot and
// point), which is active, and attaching one to a point.

#include "ui/controls/graph/graph_internal.h"
#include "ui/controls/kit/kit_state.h"

namespace endplate::ui {

namespace {

struct CursorGraph {
    Panel* panel = nullptr;
    uir::GraphAttributes* graph = nullptr;
    GraphRuntime* runtime = nullptr;
};

KitResult find_graph(Kit::State& s, int panel, int control_id, CursorGraph& found) {
    if (const KitResult r = s.find_control(panel, control_id, found.panel); r != KitResult::Ok) return r;
    auto& control = found.panel->record.controls[static_cast<std::size_t>(control_id)];
    auto& state = found.panel->states[static_cast<std::size_t>(control_id)];
    found.graph = graph_attributes(control);
    if (!found.graph || found.graph->strip_chart || !state.graph) return KitResult::NotGraphOrChart;
    found.runtime = state.graph.get();
    return KitResult::Ok;
}

}  // namespace

int Kit::get_graph_cursor(int panel, int control_id, int cursor, int& plot, int& point_index) {
    CursorGraph g;
    if (const KitResult r = find_graph(*state_, panel, control_id, g); r != KitResult::Ok) return code(r);
    if (cursor < 0 || cursor >= cursor_count(*g.graph)) return code(KitResult::ValueOutOfRange);
    const uir::CursorRecord& c = g.graph->cursors[static_cast<std::size_t>(cursor)];
    const bool attached = c.attached_plot >= 0 && c.attached_plot < static_cast<int>(g.runtime->plots.size());
    plot = attached ? c.attached_plot : -1;
    point_index = c.point_index;
    return 0;
}

int Kit::set_graph_cursor(int panel, int control_id, int cursor, int plot, int point_index) {
    State& s = *state_;
    CursorGraph g;
    if (const KitResult r = find_graph(s, panel, control_id, g); r != KitResult::Ok) return code(r);
    if (cursor < 0 || cursor >= cursor_count(*g.graph)) return code(KitResult::ValueOutOfRange);
    if (plot < 0 || plot >= static_cast<int>(g.runtime->plots.size())) return code(KitResult::ValueOutOfRange);
    if (point_index < 0 || point_index >= g.runtime->plots[static_cast<std::size_t>(plot)].count) {
        return code(KitResult::ValueOutOfRange);
    }
    uir::CursorRecord& c = g.graph->cursors[static_cast<std::size_t>(cursor)];
    c.attached_plot = plot;
    c.point_index = static_cast<std::int16_t>(point_index);
    place_cursors(*g.graph, *g.runtime);
    s.draw_control(*g.panel, control_id, true);
    s.refresh();
    return 0;
}

int Kit::get_active_graph_cursor(int panel, int control_id, int& cursor) {
    CursorGraph g;
    if (const KitResult r = find_graph(*state_, panel, control_id, g); r != KitResult::Ok) return code(r);
    if (cursor_count(*g.graph) == 0) return code(KitResult::ValueOutOfRange);
    cursor = std::min<int>(g.graph->active_cursor, cursor_count(*g.graph) - 1);
    return 0;
}

int Kit::set_active_graph_cursor(int panel, int control_id, int cursor) {
    State& s = *state_;
    CursorGraph g;
    if (const KitResult r = find_graph(s, panel, control_id, g); r != KitResult::Ok) return code(r);
    if (cursor < 0 || cursor >= cursor_count(*g.graph)) return code(KitResult::ValueOutOfRange);
    g.graph->active_cursor = static_cast<std::uint8_t>(cursor);
    s.draw_control(*g.panel, control_id, true);
    s.refresh();
    return 0;
}

}  // namespace endplate::ui
