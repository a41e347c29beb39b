#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <memory>
#include <vector>

#include "tests/ui/controls/graph/graph_fixture.h"
#include "ui/controls/graph/graph_internal.h"

namespace endplate::ui {
namespace {

using test::GraphBench;

// A plot of doubles with lines only in colour 14, x = index.
int add_lines(GraphBench& bench, const double* values, int count) {
    // The 4 selects doubles; gain 1 and offset 0 leave the values as they are, and a start of 0
    // with a step of 1 makes x the index. The status is returned, not asserted, so that the caller
    // can stop its own test.
    return code(add_waveform_plot(bench.env, bench.control, *bench.runtime, values, count, 4, 1.0, 0.0, 0.0, 1.0, 0, 11,
                                  1, test::plot_colour));
}

// Scans the whole plot area, edges included. The plot colour differs from the fixture's background
// and grid colours, so the count is 0 when no plot shows.
int plot_pixels(GraphBench& bench) {
    const platform::Rect pr = bench.plot();
    int n = 0;
    for (int x = pr.left; x <= pr.right; ++x) n += bench.count_in_column(x, test::plot_colour);
    return n;
}

TEST(GraphWaveformPlot, RejectsCountsTypesAndStyles) {
    struct Case {
        const char* name;
        int count;
        int type;
        int plot_style;
        int point_style;
        int marker_frequency;
        int expected;
    };
    // At least two points are needed. The upper limit depends on the element size: 8192 doubles
    // and 16384 floats both take 65536 bytes and pass, and one element more fails. Plot styles end
    // at 2 and point styles at 11. Point style 11 has no marker shape, so it passes with lines
    // only but not with a style that draws markers.
    const Case cases[] = {
        {"a line of two doubles", 2, 4, 0, 11, 1, 0},
        {"one point", 1, 4, 0, 11, 1, -14},
        {"8192 doubles", 8192, 4, 0, 11, 1, 0},
        {"8193 doubles", 8193, 4, 0, 11, 1, -14},
        {"16384 floats", 16384, 3, 0, 11, 1, 0},
        {"16385 long integers", 16385, 2, 0, 11, 1, -14},
        {"32767 bytes", 32767, 0, 0, 11, 1, 0},
        {"type 5 reads zeros", 10, 5, 0, 11, 1, 0},
        {"type 6", 10, 6, 0, 11, 1, -14},
        {"negative type", 10, -1, 0, 11, 1, -14},
        {"plot style 3", 10, 4, 3, 11, 1, -14},
        {"markers without a shape", 10, 4, 2, 11, 1, -14},
        {"markers every 0 points", 10, 4, 1, 3, 0, -14},
        {"lines with markers", 10, 4, 1, 10, 2, 0},
        {"point style 12", 10, 4, 0, 12, 1, -14},
    };
    // One array serves all cases: 32767 doubles hold more bytes than any count and type in the
    // table would read. What the bytes mean as another type does not matter, since only the status
    // and the plot count are checked. Being static, it also outlives each bench that may keep a
    // pointer to it.
    static const std::vector<double> data(32767, 1.0);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        GraphBench bench(test::plain_graph());
        EXPECT_EQ(code(add_waveform_plot(bench.env, bench.control, *bench.runtime, data.data(), c.count, c.type, 1, 0,
                                         0, 1, c.plot_style, c.point_style, c.marker_frequency, 15)),
                  c.expected);
        // A rejected call must not leave a half-made plot behind.
        EXPECT_EQ(plot_count(*bench.runtime), c.expected == 0 ? 1 : 0);
    }
}

TEST(GraphWaveformPlot, ElementTypesAreReadWithGainAndOffset) {
    // Each array holds 2 and 4; with gain 10 and offset -10 the plot runs
    // from 10 to 30 on a y axis of 0 to 60 (pixels rows 5 * 0.5 per unit).
    const std::int8_t bytes[] = {2, 4};
    const std::int16_t shorts[] = {2, 4};
    const std::int32_t longs[] = {2, 4};
    const float floats[] = {2, 4};
    const double doubles[] = {2, 4};
    // The position in this array is the type code passed in the loop below, so the order must stay
    // as it is.
    const void* arrays[] = {bytes, shorts, longs, floats, doubles};
    std::vector<std::uint8_t> first;
    for (int type = 0; type <= 4; ++type) {
        SCOPED_TRACE(type);
        uir::ControlRecord control = test::plain_graph();
        test::attributes(control).y_axis = test::linear_axis(0, 60, 6);
        GraphBench bench(std::move(control));
        // The gain is applied before the offset: 2 * 10 - 10 = 10 and 4 * 10 - 10 = 30. The x step
        // of 10 puts the second point on the right edge.
        ASSERT_EQ(code(add_waveform_plot(bench.env, bench.control, *bench.runtime, arrays[type], 2, type, 10, -10, 0,
                                         10, 0, 11, 1, test::plot_colour)),
                  0);
        const platform::Rect pr = bench.plot();
        // One of six divisions above the bottom is the value 10. The plot area is 276 pixels high,
        // so this is row 318 - 46 = 272.
        const int row_at_10 = pr.bottom - (pr.bottom - pr.top) / 6;
        EXPECT_EQ(bench.surface.pixel(pr.left, row_at_10), test::plot_colour);
        // Type 0 supplies the reference picture, so it has to come first; the other types must
        // match it pixel for pixel.
        if (type == 0)
            first = bench.pixels();
        else
            EXPECT_EQ(bench.pixels(), first);
    }
}

TEST(GraphWaveformPlot, CopiedDataIsUnaffectedByTheCallersArray) {
    for (bool copies : {true, false}) {
        SCOPED_TRACE(copies ? "copied" : "kept by pointer");
        uir::ControlRecord control = test::plain_graph();
        test::attributes(control).graph_flags = copies ? uir::graph_copies_data : 0;
        test::attributes(control).y_axis = test::linear_axis(0, 10, 10);
        GraphBench bench(std::move(control));
        std::array<double, 11> values{};
        values.fill(2.0);
        ASSERT_EQ(add_lines(bench, values.data(), 11), 0);
        const auto drawn = bench.pixels();
        // The array changes after the plot was added, and the full redraw below reads the plot's
        // data again. A copied plot still shows 2, while a plot kept by pointer moves to 8, so in
        // that mode the caller's array has to stay alive as long as the plot.
        values.fill(8.0);
        draw_graph(bench.env, bench.control, *bench.runtime, true, false);
        EXPECT_EQ(bench.pixels() == drawn, copies);
    }
}

// A copying graph keeps one array for plots of the same values in a row
// (a sweep kept again); values that differ in a bit are copies of their own.
// Values the caller shares are held, not copied.
TEST(GraphWaveformPlot, PlotsOfTheSameValuesShareOneCopy) {
    uir::ControlRecord control = test::plain_graph();
    test::attributes(control).graph_flags = uir::graph_copies_data;
    test::attributes(control).y_axis = test::linear_axis(0, 10, 10);
    GraphBench bench(std::move(control));
    std::array<double, 11> values{};
    values.fill(2.0);
    values[3] = std::nan("");
    ASSERT_EQ(add_lines(bench, values.data(), 11), 0);
    ASSERT_EQ(add_lines(bench, values.data(), 11), 0);
    values[5] = 2.0000000000000004;
    ASSERT_EQ(add_lines(bench, values.data(), 11), 0);
    ASSERT_EQ(add_lines(bench, values.data(), 10), 0);
    const auto& plots = bench.runtime->plots;
    ASSERT_EQ(plots.size(), 4u);
    EXPECT_EQ(plots[0].values, plots[1].values) << "the same values, a NaN among them";
    EXPECT_NE(plots[1].values, plots[2].values) << "one value a bit larger";
    EXPECT_NE(plots[2].values, plots[3].values) << "fewer values";
    EXPECT_EQ(plots[0].values.use_count(), 2);
    EXPECT_EQ(plots[2].value(5), 2.0000000000000004);

    auto shared = std::make_shared<const std::array<double, 11>>(values);
    const std::shared_ptr<const double> start(shared, shared->data());
    ASSERT_EQ(code(add_waveform_plot(bench.env, bench.control, *bench.runtime, start, 11, 1.0, 0.0, 0.0, 1.0, 0, 11,
                                     1, test::plot_colour)),
              0);
    EXPECT_EQ(bench.runtime->plots.back().values.get(), shared->data()) << "held, not copied";
    EXPECT_EQ(bench.runtime->plots.back().value(5), 2.0000000000000004);
    const auto drawn = bench.pixels();
    draw_graph(bench.env, bench.control, *bench.runtime, true, false);
    EXPECT_EQ(bench.pixels(), drawn);
    EXPECT_EQ(code(add_waveform_plot(bench.env, bench.control, *bench.runtime, nullptr, 11, 1.0, 0.0, 0.0, 1.0, 0,
                                     11, 1, test::plot_colour)),
              code(KitResult::ValueOutOfRange));
}

// What a reader is told of the kept sweeps: the highest and lowest values of
// every plot together, exactly as plotted (gain and offset applied).
TEST(GraphWaveformPlot, ExtremesSpanEveryPlot) {
    GraphBench bench(test::plain_graph());
    EXPECT_EQ(graph_extremes(bench.control, *bench.runtime).points, 0);
    const double first[] = {-80, 40, -60};
    const double second[] = {-90, 10};
    ASSERT_EQ(add_lines(bench, first, 3), 0);
    ASSERT_EQ(code(add_waveform_plot(bench.env, bench.control, *bench.runtime, second, 2, 4, 0.5, 5.0, 0.0, 1.0, 0, 11,
                                     1, test::plot_colour)),
              0);
    const GraphExtremes e = graph_extremes(bench.control, *bench.runtime);
    EXPECT_EQ(e.points, 5);
    EXPECT_EQ(e.highest, 40.0);
    EXPECT_EQ(e.lowest, -80.0);  // -90 * 0.5 + 5 = -40 lies above it
}

TEST(GraphWaveformPlot, NewPlotInTheSameRangeIsDrawnAlone) {
    uir::ControlRecord control = test::plain_graph();
    test::attributes(control).y_axis = test::linear_axis(0, 10, 10, uir::axis_autoscale);
    GraphBench bench(std::move(control));
    // These values span 1 to 9, so the constant 5 of the next plot lies inside the range that this
    // one establishes.
    const double low[] = {1, 1, 1, 9, 9, 9, 9, 9, 9, 9, 9};
    ASSERT_EQ(add_lines(bench, low, 11), 0);
    const platform::Rect pr = bench.plot();
    // A mark in the plot area survives a plot that does not change the range...
    bench.surface.set_pixel(pr.right - 2, pr.top + 2, 13);
    const double inside[] = {5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5};
    ASSERT_EQ(add_lines(bench, inside, 11), 0);
    EXPECT_EQ(bench.surface.pixel(pr.right - 2, pr.top + 2), 13);
    // ...and a plot that widens it redraws the graph with both earlier plots.
    const double wider[] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 30};
    ASSERT_EQ(add_lines(bench, wider, 11), 0);
    EXPECT_NE(bench.surface.pixel(pr.right - 2, pr.top + 2), 13);
    EXPECT_NEAR(bench.g().y_axis.maximum, 40, 1e-9);  // 0 .. 30 in ten steps of 4
    EXPECT_EQ(plot_count(*bench.runtime), 3);
    // The picture after rescaling must equal that of a full redraw, which shows that all three
    // plots were drawn again at the new scale.
    const auto after_rescale = bench.pixels();
    draw_graph(bench.env, bench.control, *bench.runtime, true, false);
    EXPECT_EQ(bench.pixels(), after_rescale);
}

TEST(GraphWaveformPlot, PlotsNotKeptAreDrawnOnce) {
    uir::ControlRecord control = test::plain_graph();
    test::attributes(control).graph_flags = uir::graph_plots_not_kept;
    GraphBench bench(std::move(control));
    const double values[] = {-50, 50, -50, 50};
    // The call succeeds and draws, but nothing is stored, so the count is 0 and the next full
    // redraw wipes the plot out.
    ASSERT_EQ(add_lines(bench, values, 4), 0);
    EXPECT_GT(plot_pixels(bench), 0);
    EXPECT_EQ(plot_count(*bench.runtime), 0);
    draw_graph(bench.env, bench.control, *bench.runtime, true, false);
    EXPECT_EQ(plot_pixels(bench), 0);
}

TEST(GraphWaveformPlot, ValuesALogarithmicAxisCannotShowLeaveAGap) {
    uir::ControlRecord control = test::plain_graph();
    test::attributes(control).x_axis = test::linear_axis(0, 4, 4);
    test::attributes(control).y_axis = test::linear_axis(1, 1000, 3, uir::axis_logarithmic);
    GraphBench bench(std::move(control));
    // The 0 at index 2 has no logarithm. Losing that one point removes both segments that touch
    // it, 1-2 and 2-3.
    const double values[] = {1, 10, 0, 100, 1000};
    ASSERT_EQ(add_lines(bench, values, 5), 0);
    const platform::Rect pr = bench.plot();
    // With four divisions the plot area is 376 pixels wide, so point i lies at left + 94 * i. The
    // columns tested are 47 pixels further on, halfway between two points, where only the joining
    // segment can leave colour.
    const int quarter = (pr.right - pr.left) / 4;
    // Segments 0-1 and 3-4 are drawn; nothing joins points 1, 2 and 3.
    EXPECT_GT(bench.count_in_column(pr.left + quarter / 2, test::plot_colour), 0);
    EXPECT_EQ(bench.count_in_column(pr.left + quarter + quarter / 2, test::plot_colour), 0);
    EXPECT_EQ(bench.count_in_column(pr.left + 2 * quarter + quarter / 2, test::plot_colour), 0);
    EXPECT_GT(bench.count_in_column(pr.left + 3 * quarter + quarter / 2, test::plot_colour), 0);
}

TEST(GraphPlots, ClearDeletesPlotsAndLetsTheNextPlotScaleAfresh) {
    uir::ControlRecord control = test::plain_graph();
    test::attributes(control).y_axis = test::linear_axis(0, 1, 10, uir::axis_autoscale);
    GraphBench bench(std::move(control));
    const double big[] = {0, 100};
    ASSERT_EQ(add_lines(bench, big, 2), 0);
    ASSERT_EQ(code(clear_plots(bench.env, bench.control, *bench.runtime)), 0);
    EXPECT_EQ(plot_count(*bench.runtime), 0);
    EXPECT_EQ(plot_pixels(bench), 0);
    EXPECT_FALSE(bench.g().y_axis.axis_flags & uir::axis_range_established);
    // 0 to 1 lies inside the old range of 0 to 100. If clearing left the range marked as
    // established, this plot would fit without rescaling and the maximum would not come back to 1.
    const double small[] = {0, 1};
    ASSERT_EQ(add_lines(bench, small, 2), 0);
    EXPECT_NEAR(bench.g().y_axis.maximum, 1, 1e-12);
}

TEST(GraphAxisScaling, ModesOfAGraph) {
    uir::ControlRecord control = test::plain_graph();
    test::attributes(control).x_axis.axis_flags = uir::axis_auto_divisions | uir::axis_autoscale;
    GraphBench bench(std::move(control));
    // Mode 0 sets fixed limits and switches autoscaling off. The axis has automatic divisions,
    // which turn 0 to 10 into 5 steps of 2, and the layout is redone with them: 375 pixels make 75
    // per division.
    ASSERT_EQ(code(set_axis_scaling(bench.env, bench.control, *bench.runtime, 0, 0, 10, -1, 5, 6)), 0);
    EXPECT_EQ(bench.g().x_axis.divisions, 5);
    EXPECT_FALSE(bench.g().x_axis.axis_flags & uir::axis_autoscale);
    EXPECT_EQ(bench.g().y_axis.minimum, -100);  // mode -1 ignores its limits
    EXPECT_EQ(bench.g().x_axis.division_pixels, (bench.plot().right - bench.plot().left) / 5);

    // Limits of 0 and 0 would be an empty range in mode 0 but are accepted with modes 1 and 2.
    // Mode 1 also drops the established range, so that the next plot can set it.
    ASSERT_EQ(code(set_axis_scaling(bench.env, bench.control, *bench.runtime, 1, 0, 0, 2, 0, 0)), 0);
    EXPECT_TRUE(bench.g().x_axis.axis_flags & uir::axis_autoscale);
    EXPECT_FALSE(bench.g().x_axis.axis_flags & uir::axis_range_established);
    EXPECT_FALSE(bench.g().y_axis.axis_flags & uir::axis_autoscale);
}

TEST(GraphAxisScaling, BadArgumentsChangeNothing) {
    struct Case {
        const char* name;
        uir::ControlType type;
        int x_mode;
        double x_minimum;
        double x_maximum;
        int y_mode;
        double y_minimum;
        double y_maximum;
    };
    // Several cases pair a good x request with a bad y request, so they fail if x is stored before
    // y has been checked. A NaN compares false with everything, so a test for minimum >= maximum
    // alone would let it through.
    const Case cases[] = {
        {"x range empty", uir::ControlType::Graph, 0, 5, 5, 0, 0, 1},
        {"x range reversed", uir::ControlType::Graph, 0, 6, 5, -1, 0, 0},
        {"y mode 3", uir::ControlType::Graph, 0, 0, 5, 3, 0, 1},
        {"x mode -2", uir::ControlType::Graph, -2, 0, 5, 0, 0, 1},
        {"y range not a number", uir::ControlType::Graph, 0, 0, 5, 0, std::nan(""), 1},
        {"strip chart x mode 1", uir::ControlType::StripChart, 1, 0, 1, 0, 0, 1},
        {"strip chart y mode 2", uir::ControlType::StripChart, -1, 0, 1, 2, 0, 1},
        {"strip chart x step 0", uir::ControlType::StripChart, 0, 0, 0, 0, 0, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        GraphBench bench(test::plain_graph(c.type));
        // This has to be a copy, since g() returns a reference to the record that the call might
        // change.
        const uir::GraphAttributes before = bench.g();
        const auto drawn = bench.pixels();
        EXPECT_EQ(code(set_axis_scaling(bench.env, bench.control, *bench.runtime, c.x_mode, c.x_minimum, c.x_maximum,
                                        c.y_mode, c.y_minimum, c.y_maximum)),
                  -14);
        for (auto axes : {std::pair{&before.x_axis, &bench.g().x_axis}, std::pair{&before.y_axis, &bench.g().y_axis}}) {
            EXPECT_EQ(axes.first->minimum, axes.second->minimum);
            EXPECT_EQ(axes.first->maximum, axes.second->maximum);
            EXPECT_EQ(axes.first->increment, axes.second->increment);
            EXPECT_EQ(axes.first->axis_flags, axes.second->axis_flags);
            EXPECT_EQ(axes.first->divisions, axes.second->divisions);
        }
        EXPECT_EQ(bench.pixels(), drawn);
    }
}

TEST(GraphAxisScaling, LogarithmicAxisNeedsPositiveLimits) {
    uir::ControlRecord control = test::plain_graph();
    test::attributes(control).y_axis = test::linear_axis(1, 100, 2, uir::axis_logarithmic);
    GraphBench bench(std::move(control));
    // Mode -1 leaves x alone, so the status depends on y only. A lower limit of 0 has no decade,
    // while 0.1 to 10 runs from decade -1 to decade 1.
    EXPECT_EQ(code(set_axis_scaling(bench.env, bench.control, *bench.runtime, -1, 0, 0, 0, 0, 10)), -14);
    EXPECT_EQ(code(set_axis_scaling(bench.env, bench.control, *bench.runtime, -1, 0, 0, 0, 0.1, 10)), 0);
    EXPECT_EQ(bench.g().y_axis.first_decade, -1);
    EXPECT_EQ(bench.g().y_axis.last_decade, 1);
}

}  // namespace
}  // namespace endplate::ui
