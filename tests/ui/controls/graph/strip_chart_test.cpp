#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "tests/ui/controls/graph/graph_fixture.h"
#include "ui/controls/graph/graph_axis.h"

namespace endplate::ui {
namespace {

using test::GraphBench;

// x_flags replaces all flags of the x axis, while sweep is added to the chart's existing flags. g
// refers into control, so it must not be used once control has been moved into the bench.
GraphBench strip_chart(bool sweep, std::uint16_t x_flags = 0) {
    uir::ControlRecord control = test::plain_graph(uir::ControlType::StripChart);
    uir::GraphAttributes& g = test::attributes(control);
    if (sweep) g.strip_chart->chart_flags |= uir::chart_sweep_mode;
    g.x_axis.axis_flags = x_flags;
    return GraphBench(std::move(control));
}

// Appends one double, type 4, and returns the result code, 0 for success. The address passed is
// that of the parameter, so it is valid only during the call.
int append(GraphBench& bench, double value) {
    return code(append_strip_chart(bench.env, bench.control, *bench.runtime, &value, 1, 0, 0, 4));
}

// Column of the point i places from the left of the plot, worked out from the record alone. The
// fraction is cut off before plot_left is added: with point_pixels 2.5 and a remainder of 1, point
// 3 lies trunc(6.5) = 6 columns from the left edge.
int point_x(GraphBench& bench, int i) {
    const uir::StripChartRecord& chart = *bench.g().strip_chart;
    return static_cast<int>(std::trunc(chart.point_pixels * i - chart.scroll_remainder)) + chart.plot_left;
}

TEST(StripChart, SweepModeStartsAgainAtTheLeftAfterPointCountSteps) {
    GraphBench bench = strip_chart(true);
    const uir::StripChartRecord& chart = *bench.g().strip_chart;
    // Alternating between 50 and -50 makes the trace cross the plot between every two points, so a
    // column between points is sure to hold trace pixels.
    for (int i = 0; i < 100; ++i) ASSERT_EQ(append(bench, i % 2 ? 50 : -50), 0);
    EXPECT_EQ(chart.newest_point, 99);
    EXPECT_EQ(chart.oldest_point, 0);
    EXPECT_DOUBLE_EQ(bench.g().x_axis.left_value, 0);
    EXPECT_DOUBLE_EQ(bench.g().x_axis.right_value, 99);
    // One column past point 50, so the test looks at the line joining two points.
    const int middle = point_x(bench, 50) + 1;
    EXPECT_GT(bench.count_in_column(middle, test::plot_colour), 0);

    ASSERT_EQ(append(bench, 0), 0);  // the 101st
    EXPECT_EQ(chart.newest_point, 0);
    EXPECT_EQ(chart.oldest_point, 0);
    // The axis values go on counting when the slots start again: the 101st point is step 100, and
    // with a single point both ends are equal.
    EXPECT_DOUBLE_EQ(bench.g().x_axis.left_value, 100);
    EXPECT_DOUBLE_EQ(bench.g().x_axis.right_value, 100);
    // The old trace is gone from the middle as soon as the sweep restarts, not only when the new
    // one gets there.
    EXPECT_EQ(bench.count_in_column(middle, test::plot_colour), 0);
    ASSERT_EQ(append(bench, 70), 0);
    EXPECT_GT(bench.count_in_column(bench.plot().left, test::plot_colour), 0);
    EXPECT_EQ(chart.newest_point, 1);
}

TEST(StripChart, ScrollModeMovesByMultiplesOfEightPixels) {
    GraphBench bench = strip_chart(false, uir::axis_grid);
    const uir::GraphAttributes& g = bench.g();
    const uir::StripChartRecord& chart = *g.strip_chart;
    const platform::Rect pr = bench.plot();
    // A flat trace with one spike at point 50; the spike's top row is unique.
    for (int i = 0; i < 100; ++i) ASSERT_EQ(append(bench, i == 50 ? 70 : -50), 0);
    // The bottom row is passed first because rows grow downwards while values grow upwards.
    const int spike_row = *value_to_pixel(g.y_axis, 70, pr.bottom, pr.top);
    // Finds the leftmost trace pixel in the spike's row, or -1 if there is none. It reads the
    // surface anew on each call, so it follows the scrolling.
    auto spike_column = [&] {
        for (int x = pr.left; x <= pr.right; ++x)
            if (bench.surface.pixel(x, spike_row) == test::plot_colour) return x;
        return -1;
    };
    const int start = spike_column();
    ASSERT_EQ(start, point_x(bench, 50));
    int scrolled = 0;
    for (int step = 1; step <= 30; ++step) {
        SCOPED_TRACE(step);
        // Read before the append, which changes it.
        const double remainder = chart.scroll_remainder;
        ASSERT_EQ(append(bench, -50), 0);
        EXPECT_EQ(chart.oldest_point, step % 100);
        EXPECT_DOUBLE_EQ(g.x_axis.left_value, step);
        // start - scrolled is the spike's column before this append. With start 150, scrolled 16
        // and the spike now at 126, this step moved the picture by 8.
        const int moved = start - scrolled - spike_column();
        EXPECT_EQ(moved % 8, 0);
        // Each new point needs point_pixels of room, but the picture moves only in eights; the
        // remainder carries the difference. With points 3 pixels apart and no remainder, a move of
        // 8 leaves 0 + 8 - 3 = 5 for the points that follow.
        EXPECT_NEAR(chart.scroll_remainder, remainder + moved - chart.point_pixels, 1e-9);
        scrolled += moved;
        // Each append drops the oldest point, so the spike's index falls by one, from 50 to 20
        // over the loop, and it stays on the plot.
        EXPECT_EQ(spike_column(), point_x(bench, 50 - step));
        // The phase wraps at one division: with divisions of 50 pixels, 56 scrolled pixels give a
        // phase of 6.
        EXPECT_EQ(g.x_axis.grid_phase, scrolled % g.x_axis.division_pixels);
        EXPECT_LE(point_x(bench, 99), pr.right);
    }
    // A chart that never moved would satisfy the check for multiples of eight, so some movement is
    // required.
    EXPECT_GT(scrolled, 0);
    // The grid has moved with the trace, including the strip uncovered on the
    // right; the spike's steep sides hide part of a line.
    for (int k = 1; k <= g.x_axis.divisions; ++k) {
        const int x = pr.left + k * g.x_axis.division_pixels - g.x_axis.grid_phase;
        if (x <= pr.right) {
            EXPECT_GE(bench.count_in_column(x, test::grid_colour), pr.height() / 2) << x;
        }
    }
}

// What a reader is told of a trace: its highest and lowest values, read
// back from the rows the points landed on (within a row's worth of the axis),
// gaps left out; an empty chart has none.
TEST(StripChart, ExtremesAreReadBackFromTheTracesRows) {
    GraphBench bench = strip_chart(true);
    EXPECT_EQ(graph_extremes(bench.control, *bench.runtime).points, 0);
    for (const double v : {-85.0, -20.0, 45.0, std::nan(""), -70.0}) ASSERT_EQ(append(bench, v), 0);
    const GraphExtremes e = graph_extremes(bench.control, *bench.runtime);
    const platform::Rect pr = bench.plot();
    const double row = 180.0 / (pr.bottom - pr.top);  // mV per row
    EXPECT_EQ(e.points, 4);
    EXPECT_NEAR(e.highest, 45.0, row / 2 + 1e-9);
    EXPECT_NEAR(e.lowest, -85.0, row / 2 + 1e-9);
}

TEST(StripChart, AppendTakesValuesByStartSkipAndType) {
    uir::ControlRecord control = test::plain_graph(uir::ControlType::StripChart);
    uir::GraphAttributes& attributes = test::attributes(control);
    attributes.y_axis = test::linear_axis(0, 60, 6);
    attributes.strip_chart->traces.push_back(attributes.strip_chart->traces[0]);
    attributes.strip_chart->trace_count = 2;
    GraphBench bench(std::move(control));
    // Start 1 passes over the first 99, and skip 1 passes over one value after each group of two,
    // one value per trace. That leaves 10, 20 and 30, 40. The 99s lie above the axis maximum of 60
    // and must not turn up in any row.
    const std::int16_t values[] = {99, 10, 20, 99, 30, 40, 99};
    ASSERT_EQ(code(append_strip_chart(bench.env, bench.control, *bench.runtime, values, 4, 1, 1, 1)), 0);
    const uir::StripChartRecord& chart = *bench.g().strip_chart;
    const platform::Rect pr = bench.plot();
    auto row = [&](double v) { return *value_to_pixel(bench.g().y_axis, v, pr.bottom, pr.top); };
    // Four values shared by two traces make two points, in slots 0 and 1.
    EXPECT_EQ(chart.newest_point, 1);
    EXPECT_EQ(chart.traces[0].point_rows[0], row(10));
    EXPECT_EQ(chart.traces[1].point_rows[0], row(20));
    EXPECT_EQ(chart.traces[0].point_rows[1], row(30));
    EXPECT_EQ(chart.traces[1].point_rows[1], row(40));
    // Types 6 and -1 are refused with -14, and newest_point below shows that no point was added.
    EXPECT_EQ(code(append_strip_chart(bench.env, bench.control, *bench.runtime, values, 1, 0, 0, 6)), -14);
    EXPECT_EQ(code(append_strip_chart(bench.env, bench.control, *bench.runtime, values, 1, 0, 0, -1)), -14);
    EXPECT_EQ(chart.newest_point, 1);
}

TEST(StripChart, LogarithmicAxisValueOfZeroLeavesAGap) {
    uir::ControlRecord control = test::plain_graph(uir::ControlType::StripChart);
    test::attributes(control).y_axis = test::linear_axis(1, 1000, 3, uir::axis_logarithmic);
    GraphBench bench(std::move(control));
    for (double v : {10.0, 100.0, 0.0, 100.0, 10.0}) ASSERT_EQ(append(bench, v), 0);
    const uir::StripChartRecord& chart = *bench.g().strip_chart;
    // Zero has no logarithm, so the slot is used up but holds the marker for no row.
    EXPECT_EQ(chart.traces[0].point_rows[2], uir::no_point_row);
    // Points 1 to 3 are not joined: no trace between points 1 and 3.
    for (int x = point_x(bench, 1) + 1; x < point_x(bench, 3); ++x)
        EXPECT_EQ(bench.count_in_column(x, test::plot_colour), 0) << x;
    // Shows that points with valid neighbours are joined, so the empty columns above come from the
    // gap and not from a chart without a trace.
    EXPECT_GT(bench.count_in_column(point_x(bench, 0) + 1, test::plot_colour), 0);
}

TEST(StripChart, ClearResetsAndDoesNothingWhenAlreadyEmpty) {
    GraphBench bench = strip_chart(false);
    const platform::Rect pr = bench.plot();
    // A pixel painted straight onto the surface, which a redraw of the plot would wipe out.
    bench.surface.set_pixel(pr.left + 5, pr.top + 5, 13);
    ASSERT_EQ(code(clear_plots(bench.env, bench.control, *bench.runtime)), 0);
    EXPECT_EQ(bench.surface.pixel(pr.left + 5, pr.top + 5), 13);  // empty: not redrawn

    // 150 points in 100 slots make the chart scroll, so the oldest slot and the left axis value
    // are away from their starting values before the clear.
    for (int i = 0; i < 150; ++i) ASSERT_EQ(append(bench, i % 2 ? 50 : -50), 0);
    ASSERT_EQ(code(clear_plots(bench.env, bench.control, *bench.runtime)), 0);
    const uir::GraphAttributes& g = bench.g();
    const uir::StripChartRecord& chart = *g.strip_chart;
    // newest_point is 0 both in an empty chart and after the first append, so only this flag tells
    // the two apart.
    EXPECT_TRUE(chart.chart_flags & uir::chart_empty);
    EXPECT_EQ(chart.newest_point, 0);
    EXPECT_EQ(chart.oldest_point, 0);
    EXPECT_EQ(chart.scroll_remainder, 0);
    EXPECT_EQ(g.x_axis.grid_phase, 0);
    EXPECT_EQ(g.x_axis.left_value, g.x_axis.minimum);
    EXPECT_EQ(g.x_axis.right_value, g.x_axis.minimum);
    for (int x = pr.left; x <= pr.right; ++x) ASSERT_EQ(bench.count_in_column(x, test::plot_colour), 0) << x;
    ASSERT_EQ(append(bench, 0), 0);
    EXPECT_EQ(chart.newest_point, 0);  // the first point goes into slot 0
}

TEST(StripChart, AxisScalingSetsStartAndStepAndClears) {
    GraphBench bench = strip_chart(false);
    for (int i = 0; i < 10; ++i) ASSERT_EQ(append(bench, 0), 0);
    // For a strip chart the two x values are the start and the step per point, not the two ends of
    // the axis.
    ASSERT_EQ(code(set_axis_scaling(bench.env, bench.control, *bench.runtime, 0, 5.0, 0.5, -1, 0, 0)), 0);
    const uir::GraphAttributes& g = bench.g();
    EXPECT_TRUE(g.strip_chart->chart_flags & uir::chart_empty);
    EXPECT_EQ(g.x_axis.minimum, 5.0);
    EXPECT_EQ(g.x_axis.increment, 0.5);
    for (int i = 0; i < 3; ++i) ASSERT_EQ(append(bench, 0), 0);
    EXPECT_DOUBLE_EQ(g.x_axis.left_value, 5.0);
    // Three points span two steps: 5.0 + 2 * 0.5 = 6.0.
    EXPECT_DOUBLE_EQ(g.x_axis.right_value, 6.0);

    // Here -1 leaves the x axis as it was, which the increment still at 0.5 confirms below. For
    // the y axis the two values are the minimum and maximum, and changing them empties the chart
    // too.
    ASSERT_EQ(code(set_axis_scaling(bench.env, bench.control, *bench.runtime, -1, 0, 0, 0, -90, -72)), 0);
    EXPECT_EQ(g.y_axis.minimum, -90);
    EXPECT_EQ(g.y_axis.maximum, -72);
    EXPECT_TRUE(g.strip_chart->chart_flags & uir::chart_empty);
    EXPECT_EQ(g.x_axis.increment, 0.5);
}

}  // namespace
}  // namespace endplate::ui
