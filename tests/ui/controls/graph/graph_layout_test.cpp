#include <gtest/gtest.h>

#include <cmath>
#include <functional>

#include "tests/ui/controls/graph/graph_fixture.h"

namespace endplate::ui {
namespace {

using test::GraphBench;

// The fixture graph spans (20, 30) to (419, 329); the block fonts are 8 x 14
// (title), 6 x 10 (axis names) and 8 x 12 (tick labels).
TEST(GraphLayout, PlotAreaMarginsRemainderAndLabelSteps) {
    struct Case {
        const char* name;
        std::function<void(uir::GraphAttributes&)> setup;
        uir::Rect16 plot;
        int x_division_pixels;
        int y_division_pixels;
        int x_step;
        int y_step;
    };
    const Case cases[] = {
        // Top 30 + 10; bottom 329 - 10; right 419 - 10; left 20 + 10; shrunk
        // by 1: (31, 41, 408, 318). Width 377 = 10 * 37 + 7: right - 7 and
        // 3 to the right; height 277 = 6 * 46 + 1: top + 1, no shift.
        {"no texts and no labels", [](uir::GraphAttributes&) {}, {34, 42, 404, 318}, 37, 46, 1, 1},
        // Title: top 30 + 14 + 5 = 49. x name: bottom 329 - 15 = 314; x
        // labels "0.0" to "10.0" (label 11 is "11.0"): m1 = 24/2 + 4 = 16,
        // m2 = 32/2 + 4 = 20, bottom - (12 + 8) = 294, right 419 - 20 = 399.
        // y name: left 20 + 10 + 9 = 39; y labels, widest "-100":
        // + max(32 + 10, 16) = 81. Shrunk: (82, 50, 398, 293). Width 316 =
        // 10 * 31 + 6: right 392, shift 3. Height 243 = 6 * 40 + 3: top 53,
        // shift up 1. x step ceil((32 + 4) / 31) = 2; y step ceil(12 / 40) = 1.
        {"title, names and labels",
         [](uir::GraphAttributes& g) {
             g.title = "Membrane";
             g.x_axis.axis_name = "time";
             g.y_axis.axis_name = "mV";
             g.x_axis.axis_flags = uir::axis_tick_labels;
             g.y_axis.axis_flags = uir::axis_tick_labels;
             g.y_axis.precision = 0;
         },
         {85, 52, 395, 292},
         31,
         40,
         2,
         1},
        // Only x labels: bottom 329 - 20 = 309, right 399, left 20 + m1 = 36;
        // shrunk (37, 41, 398, 308). Width 361 = 10 * 36 + 1: right 397.
        // Height 267 = 6 * 44 + 3: top 44, shift up 1. Step ceil(36 / 36) = 1.
        {"x labels only, left margin from the first label",
         [](uir::GraphAttributes& g) { g.x_axis.axis_flags = uir::axis_tick_labels; },
         {37, 43, 397, 307},
         36,
         44,
         1,
         1},
        // 35 divisions over 361 pixels: 10 each, remainder 11 (right - 11,
        // shift 5). Labels of 32 pixels need ceil(36 / 10) = 4 divisions,
        // and 4 rounds up to 5, which divides 35.
        {"label step rounded up to a divisor",
         [](uir::GraphAttributes& g) {
             g.x_axis.axis_flags = uir::axis_tick_labels;
             g.x_axis.divisions = 35;
         },
         {42, 43, 392, 307},
         10,
         44,
         5,
         1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        uir::ControlRecord control = test::plain_graph();
        c.setup(test::attributes(control));
        GraphBench bench(std::move(control));
        const uir::GraphAttributes& g = bench.g();
        EXPECT_EQ(bench.control.control_rect, (uir::Rect16{20, 30, 419, 329}));
        EXPECT_EQ(g.plot_rect, c.plot);
        EXPECT_EQ(
            g.frame_rect,
            (uir::Rect16{static_cast<std::int16_t>(c.plot.left - 1), static_cast<std::int16_t>(c.plot.top - 1),
                         static_cast<std::int16_t>(c.plot.right + 1), static_cast<std::int16_t>(c.plot.bottom + 1)}));
        EXPECT_EQ(g.x_axis.division_pixels, c.x_division_pixels);
        EXPECT_EQ(g.y_axis.division_pixels, c.y_division_pixels);
        EXPECT_EQ(uir::axis_label_step(g.x_axis.axis_flags), c.x_step);
        EXPECT_EQ(uir::axis_label_step(g.y_axis.axis_flags), c.y_step);
    }
}

TEST(GraphLayout, StripChartGeometryHasNoLabelMargins) {
    uir::ControlRecord control = test::plain_graph(uir::ControlType::StripChart);
    test::attributes(control).x_axis.axis_flags = uir::axis_tick_labels;
    GraphBench bench(std::move(control));
    const uir::GraphAttributes& g = bench.g();
    // No label margins on a strip chart: left 30, right 409; bottom 309.
    // Shrunk (31, 41, 408, 308); width 377: right 401, shift 3; height 267 =
    // 6 * 44 + 3: top 44, shift up 1.
    EXPECT_EQ(g.plot_rect, (uir::Rect16{34, 43, 404, 307}));
    EXPECT_EQ(g.strip_chart->plot_left, 34);
    EXPECT_DOUBLE_EQ(g.strip_chart->point_pixels, 370.0 / 99.0);
    EXPECT_EQ(g.strip_chart->label_chars, 370 / 16);
}

TEST(GraphDrawing, FullDrawPaintsBoxFrameAndGrid) {
    GraphBench bench(test::plain_graph());
    const platform::Rect pr = bench.plot();
    // Plot area background and the sunken frame around it.
    EXPECT_EQ(bench.surface.pixel(pr.left + 1, pr.top + 1), test::plot_background);
    EXPECT_NE(bench.surface.pixel(pr.left - 1, pr.top + 5), test::plot_background);
    EXPECT_EQ(bench.surface.pixel(25, 35), test::graph_background);
    // Without grid bits no grid line; with them every interior division.
    EXPECT_EQ(bench.count_in_column(pr.left + 37, test::grid_colour), 0);
    test::attributes(bench.control).x_axis.axis_flags |= uir::axis_grid;
    draw_graph(bench.env, bench.control, *bench.runtime, true, false);
    for (int k = 1; k < 10; ++k) EXPECT_EQ(bench.count_in_column(pr.left + 37 * k, test::grid_colour), pr.height());
    EXPECT_EQ(bench.count_in_column(pr.left + 37 * 10, test::grid_colour), 0);
}

// Records whose fields a resource file may hold but that make no sense:
// laying them out, drawing, appending and moving cursors must stay within
// the buffers and free of undefined arithmetic (the test build checks both).
TEST(GraphLayout, OddRecordsAreLaidOutAndDrawnSafely) {
    struct Case {
        const char* name;
        uir::ControlType type;
        std::function<void(uir::GraphAttributes&)> setup;
    };
    const Case cases[] = {
        {"no divisions", uir::ControlType::Graph,
         [](uir::GraphAttributes& g) {
             g.x_axis.divisions = -3;
             g.y_axis.divisions = 0;
         }},
        {"empty range", uir::ControlType::Graph, [](uir::GraphAttributes& g) { g.y_axis.maximum = g.y_axis.minimum; }},
        {"logarithmic axis below zero", uir::ControlType::Graph,
         [](uir::GraphAttributes& g) {
             g.y_axis = test::linear_axis(-5, -1, 4, uir::axis_logarithmic | uir::axis_tick_labels);
         }},
        {"zero size", uir::ControlType::Graph,
         [](uir::GraphAttributes& g) {
             g.graph_width = 0;
             g.graph_height = -4;
         }},
        {"huge label exponent", uir::ControlType::Graph,
         [](uir::GraphAttributes& g) {
             g.x_axis.axis_flags = uir::axis_tick_labels | uir::axis_auto_precision;
             g.x_axis.label_exponent = 400;
             g.y_axis.axis_flags = uir::axis_tick_labels;
             g.y_axis.label_exponent = -400;
         }},
        {"many divisions, cursors out of range", uir::ControlType::Graph,
         [](uir::GraphAttributes& g) {
             g.x_axis.divisions = 5000;
             g.x_axis.axis_flags = uir::axis_grid | uir::axis_tick_labels;
             g.cursor_count = 200;
             g.active_cursor = 77;
         }},
        {"one point per trace", uir::ControlType::StripChart,
         [](uir::GraphAttributes& g) { g.strip_chart->point_count = 1; }},
        {"no points", uir::ControlType::StripChart, [](uir::GraphAttributes& g) { g.strip_chart->point_count = 0; }},
        {"run-time fields out of range", uir::ControlType::StripChart,
         [](uir::GraphAttributes& g) {
             g.strip_chart->chart_flags = 0;
             g.strip_chart->newest_point = 500;
             g.strip_chart->oldest_point = 300;
             g.strip_chart->scroll_remainder = std::nan("");
             g.strip_chart->traces[0].point_rows.clear();
             g.x_axis.grid_phase = -20;
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        uir::ControlRecord control = test::plain_graph(c.type);
        c.setup(test::attributes(control));
        GraphBench bench(std::move(control));
        const double values[] = {1, 2, 3, 4};
        for (int i = 0; i < 3; ++i) append_strip_chart(bench.env, bench.control, *bench.runtime, values, 4, 0, 0, 4);
        add_waveform_plot(bench.env, bench.control, *bench.runtime, values, 4, 4, 1, 0, 0, 1, 1, 3, 1, 15);
        graph_key(bench.env, bench.control, *bench.runtime, 0x084D);
        graph_mouse_press(bench.env, bench.control, *bench.runtime, 200, 200);
        draw_graph(bench.env, bench.control, *bench.runtime, true, true);
        clear_plots(bench.env, bench.control, *bench.runtime);
    }
}

}  // namespace
}  // namespace endplate::ui
