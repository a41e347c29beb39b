#pragma once

// What the files of graphs and strip charts share: the run-time record and
// the plots.

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/drawing/geometry.h"
#include "platform/drawing/surface.h"
#include "ui/controls/graph/graph.h"
#include "ui/controls/common/painter.h"
#include "ui/controls/common/rectangles.h"
#include "ui/controls/graph/graph_axis.h"

namespace endplate::ui {

// One plot of a graph: N points with x = x_start + i * x_increment and
// y = value i * y_gain + y_offset.
struct Plot {
    const void* data = nullptr;  // the caller's array, when the graph does not copy
    // The values themselves as doubles, when it copies them or is given them
    // to share; never changed, so plots with the same values share one array.
    std::shared_ptr<const double> values;
    int count = 0;
    int element_type = 4;
    double y_gain = 1.0;
    double y_offset = 0.0;
    double x_start = 0.0;
    double x_increment = 1.0;
    int plot_style = 0;
    int point_style = 11;
    int marker_frequency = 1;
    int colour = 15;

    double value(int i) const;
    double x(int i) const { return x_start + i * x_increment; }
    double y(int i) const { return value(i) * y_gain + y_offset; }
};

// Element i of an array of PlotDataType `type` (0 i8, 1 i16, 2 i32, 3 float,
// 4 double; 5 has no elements and reads as 0).
double read_element(const void* values, int type, long long i);
// The most points one plot of the type may have: 64 KiB of data, within the
// 16-bit count.
int max_plot_points(int type);

// Where an XOR figure was drawn, so that drawing it again removes it.
struct DrawnMark {
    bool drawn = false;
    int x = 0;
    int y = 0;
    int colour = 0;
};

struct GraphRuntime {
    bool strip_chart = false;
    bool laid_out = false;
    std::vector<Plot> plots;
    std::size_t undrawn = 0;  // the first plot not yet drawn
    std::array<DrawnMark, 10> cursor_marks{};
    DrawnMark arrows;  // the active cursor's four arrows, at that cursor's point
    int x_label_step = 1;
    int y_label_step = 1;
    std::string drawn_left_label;  // strip charts: the x labels on the screen
    std::string drawn_right_label;
};

uir::GraphAttributes* graph_attributes(uir::ControlRecord& control);
const uir::GraphAttributes* graph_attributes(const uir::ControlRecord& control);

// The row of the x labels' tops below the plot area.
int x_label_offset(const ControlEnv& env, const uir::GraphAttributes& g);

// Drawing pieces (graph_drawing.cpp).
void draw_whole_graph(const ControlEnv& env, const uir::ControlRecord& control, uir::GraphAttributes& g,
                      GraphRuntime& runtime, bool focused);
// The grid lines, minor lines and zero-line ticks that fall inside `area`.
void draw_grid(const Painter& canvas, const uir::GraphAttributes& g, bool strip_chart, const platform::Rect& area);
void draw_plot(const Painter& canvas, const uir::GraphAttributes& g, const Plot& plot);
// The plots from `runtime.undrawn` on; the cursors are taken off and put back
// around them. With bit 1 of graph_flags the plot list is emptied afterwards.
void draw_undrawn_plots(const ControlEnv& env, uir::GraphAttributes& g, GraphRuntime& runtime);
void forget_drawn_plots(uir::GraphAttributes& g, GraphRuntime& runtime);

// Strip charts (strip_chart.cpp).
void draw_traces(const Painter& canvas, const uir::GraphAttributes& g);
// The two x labels; only a label whose text changed is drawn again, unless
// `force` (the whole control was just painted).
void draw_strip_chart_x_labels(const ControlEnv& env, const Painter& canvas, const uir::GraphAttributes& g,
                               GraphRuntime& runtime, bool force);
// Resets the chart to empty (bit 1, scroll, points, grid phase, x labels).
void reset_strip_chart(uir::GraphAttributes& g);
// The clear operation: nothing when the chart is already empty.
KitResult clear_strip_chart(const ControlEnv& env, const uir::ControlRecord& control, uir::GraphAttributes& g,
                            GraphRuntime& runtime);

// Cursors (graph_cursors.cpp).
int cursor_count(const uir::GraphAttributes& g);
void spread_cursors(uir::GraphAttributes& g);
// After a layout: attached cursors back on their points, free ones clamped.
void place_cursors(uir::GraphAttributes& g, const GraphRuntime& runtime);
void attach_free_cursors(uir::GraphAttributes& g, const GraphRuntime& runtime, int plot_index);
void update_cursor_values(const uir::GraphAttributes& g, uir::CursorRecord& cursor);
// XOR drawing: every cursor drawn, or every drawn cursor removed.
void show_cursors(const Painter& canvas, const uir::GraphAttributes& g, GraphRuntime& runtime);
void hide_cursors(const Painter& canvas, const uir::GraphAttributes& g, GraphRuntime& runtime);
// The four arrows of the active cursor: shown when `want`, else removed.
void update_arrows(const Painter& canvas, const uir::ControlRecord& control, const uir::GraphAttributes& g,
                   GraphRuntime& runtime, bool want);
bool arrows_wanted(const uir::ControlRecord& control, const uir::GraphAttributes& g, bool focused);

}  // namespace endplate::ui
