// Writes docs/graph-plots.png and docs/strip-chart.png with the real fonts
// when ENDPLATE_GRAPH_SCREENSHOTS names the folder to write them to.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/backends/keycodes.h"
#include "platform/drawing/png.h"
#include "tests/ui/controls/graph/graph_fixture.h"

namespace endplate::ui {
namespace {

// Holds what the drawing environment is built from, and the environment itself. Members are
// destroyed in reverse order, so env, declared last, goes before the surface, fonts, display and
// scheme it was given.
struct Screen {
    platform::DisplayMode display;
    std::unique_ptr<platform::FontSet> fonts;
    platform::Surface surface{640, 480};
    uir::ColourScheme scheme;
    std::unique_ptr<ControlEnv> env;

    // Returns false when the fonts cannot be opened. env is then still null, so a caller has to
    // stop before it dereferences it.
    bool open() {
        std::string error;
        fonts = platform::FontSet::open(display, &error);
        if (!fonts) return false;
        env = std::make_unique<ControlEnv>(
            ControlEnv{DrawContext{surface, *fonts, display}, scheme, nullptr, {}, nullptr, 0, 0, {}, {}});
        // Gives the margin around the control a defined colour before anything else is drawn.
        surface.fill_rect(surface.bounds(), 3);
        return true;
    }
};

// Starts from the plain test graph and overrides position, size, fonts and colours, so both
// pictures share one look. On the 640 by 480 surface the margin is 16 pixels on each side: 16 +
// 608 = 624 and 16 + 448 = 464.
uir::ControlRecord screenshot_control(uir::ControlType type) {
    uir::ControlRecord control = test::plain_graph(type);
    control.control_x = 16;
    control.control_y = 16;
    uir::GraphAttributes& g = test::attributes(control);
    g.graph_width = 608;
    g.graph_height = 448;
    g.title_font = 0;
    g.axis_name_font = 0;
    g.tick_label_font = 2;
    g.title_colour = 1;
    g.axis_name_colour = 0;
    g.tick_label_colour = 0;
    g.graph_colour = 7;
    g.plot_area_colour = 0;
    g.grid_colour = 8;
    return control;
}

std::string screenshot_folder() {
    // getenv gives null for an unset variable, and a std::string must not be built from null.
    // Unset and set-but-empty both come back as an empty string, which makes the tests skip.
    const char* folder = std::getenv("ENDPLATE_GRAPH_SCREENSHOTS");
    return folder ? folder : "";
}

void write(const Screen& screen, const std::string& name) {
    std::string error;
    // A failed ASSERT returns from this function only, not from the test that called it, so write
    // is the last step of each test.
    ASSERT_TRUE(platform::write_png(screenshot_folder() + "/" + name, screen.surface, screen.display, &error)) << error;
}

TEST(GraphScreenshots, GraphWithPlotsCursorsAndALogarithmicAxis) {
    // Checked before the screen is opened, so an ordinary test run loads no fonts.
    if (screenshot_folder().empty()) GTEST_SKIP() << "ENDPLATE_GRAPH_SCREENSHOTS not set";
    Screen screen;
    if (!screen.open()) GTEST_SKIP() << "no fonts";
    uir::ControlRecord control = screenshot_control(uir::ControlType::Graph);
    uir::GraphAttributes& g = test::attributes(control);
    g.title = "Endplate conductance";
    g.x_axis.axis_name = "time (ms)";
    g.y_axis.axis_name = "conductance (nS)";
    // Each sample vector below lives for one pass of the loop, yet graph_key works on the graph
    // after the loop has ended.
    g.graph_flags = uir::graph_copies_data;
    g.x_axis = test::linear_axis(0, 16, 8,
                                 uir::axis_grid | uir::axis_tick_labels | uir::axis_autoscale |
                                     uir::axis_auto_divisions | uir::axis_auto_precision);
    // The assignment above replaces the whole axis record, so the name has to be set after it.
    g.x_axis.axis_name = "time (ms)";
    // From 0.01 to 1000 is five decades, which matches the 5 passed here.
    g.y_axis = test::linear_axis(0.01, 1000, 5,
                                 uir::axis_grid | uir::axis_tick_labels | uir::axis_logarithmic |
                                     uir::axis_auto_divisions | uir::axis_auto_precision);
    g.y_axis.axis_name = "conductance (nS)";
    g.cursor_count = 2;
    g.cursors[0] = {};
    g.cursors[0].cursor_mode = 1;
    g.cursors[0].point_style = 3;
    g.cursors[0].line_style = 0;
    g.cursors[0].cursor_colour = 15;
    g.cursors[1] = {};
    g.cursors[1].cursor_mode = 0;
    g.cursors[1].point_style = 11;
    g.cursors[1].line_style = 4;
    g.cursors[1].cursor_colour = 11;
    // The control record is complete before the runtime is made from it; layout and the first
    // drawing follow, and data is added last.
    auto runtime = make_graph_runtime(control);
    lay_out_graph(control, *runtime, *screen.env);
    draw_graph(*screen.env, control, *runtime, true, true);

    // Decays of three time constants: straight lines on the logarithmic axis;
    // the fastest falls to 0 at the end, which the axis cannot show.
    struct Decay {
        double peak;
        double tau;
        int style;
        int point;
        int every;
        int colour;
    };
    // The 400 samples run from 0 to 399 * 0.04 = 15.96 ms, just inside the 16 ms axis. There the
    // second decay is down to about 0.2 and the third to about 2.8, both still above the axis
    // minimum of 0.01.
    const Decay decays[] = {{300, 1.0, 1, 4, 40, 14}, {120, 2.5, 0, 11, 1, 10}, {40, 6.0, 2, 6, 25, 12}};
    for (const Decay& d : decays) {
        std::vector<double> values(400);
        for (std::size_t i = 0; i < values.size(); ++i) values[i] = d.peak * std::exp(-0.04 * i / d.tau);
        if (d.tau == 1.0) values[values.size() - 1] = values[values.size() - 2] = 0;
        // The count 400 must match the size of values, type 4 goes with double samples, and 0.04
        // repeats the sample spacing used in the formula.
        ASSERT_EQ(code(add_waveform_plot(*screen.env, control, *runtime, values.data(), 400, 4, 1, 0, 0, 0.04, d.style,
                                         d.point, d.every, d.colour)),
                  0);
    }
    graph_key(*screen.env, control, *runtime, platform::keys::page_down);
    for (int i = 0; i < 3; ++i) graph_key(*screen.env, control, *runtime, platform::keys::left);
    write(screen, "graph-plots.png");
}

TEST(GraphScreenshots, ScrollingStripChart) {
    if (screenshot_folder().empty()) GTEST_SKIP() << "ENDPLATE_GRAPH_SCREENSHOTS not set";
    Screen screen;
    if (!screen.open()) GTEST_SKIP() << "no fonts";
    uir::ControlRecord control = screenshot_control(uir::ControlType::StripChart);
    uir::GraphAttributes& g = test::attributes(control);
    g.title = "Membrane potential";
    g.x_axis = test::linear_axis(0, 16, 8, uir::axis_grid | uir::axis_tick_labels | uir::axis_auto_precision);
    g.x_axis.axis_name = "time (ms)";
    // With 300 points kept, the chart spans 299 * 0.02 = 5.98 ms. After 520 appends it has
    // scrolled by 220 points, so it shows 4.4 to 10.38 ms.
    g.x_axis.increment = 0.02;
    g.y_axis = test::linear_axis(-100, 80, 9, uir::axis_grid | uir::axis_tick_labels | uir::axis_zero_line_ticks, 0);
    g.y_axis.axis_name = "mV";
    // Added to the flags only after x_axis was assigned as a whole, which would have dropped it.
    g.x_axis.axis_flags |= uir::axis_zero_line_ticks;
    uir::StripChartRecord& chart = *g.strip_chart;
    chart.point_count = 300;
    chart.traces[0].trace_colour = 14;
    // A copy, so the changes below leave the first trace alone, and no reference into the vector
    // is held across push_back.
    uir::TraceEntry markers = chart.traces[0];
    markers.trace_colour = 10;
    markers.trace_style = 2;
    markers.marker_shape = 5;
    chart.traces.push_back(markers);
    chart.trace_count = 2;
    auto runtime = make_graph_runtime(control);
    lay_out_graph(control, *runtime, *screen.env);
    draw_graph(*screen.env, control, *runtime, true, false);
    for (int step = 0; step < 520; ++step) {
        // An action potential every 200 steps on a resting level, and a slow
        // sampled trace every tenth step.
        const int phase = step % 200;
        // The rise and decay factors multiply to 0 at phase 0 and peak near phase 4, at about 71,
        // which lifts the trace to about -14 mV. At the cut-off at phase 60 less than 1 mV is
        // left, so the step to 0 is hardly visible.
        const double spike = phase < 60 ? 115 * std::exp(-phase / 12.0) * (1 - std::exp(-phase / 2.0)) : 0;
        // The sine covers one half-wave: at phase 119 its argument is 89 * 0.035 = 3.115, just
        // under pi, so it only pulls the trace down, to about -93 mV. The second trace gets a
        // number on every tenth step and NaN on the others.
        double values[2] = {-85 + spike - (phase > 30 && phase < 120 ? 8 * std::sin((phase - 30) * 0.035) : 0),
                            step % 10 == 0 ? -40 + 20 * std::sin(step * 0.03) : std::nan("")};
        // The count is of values, not points: 2 values for 2 traces add one point to each.
        ASSERT_EQ(code(append_strip_chart(*screen.env, control, *runtime, values, 2, 0, 0, 4)), 0);
    }
    write(screen, "strip-chart.png");
}

}  // namespace
}  // namespace endplate::ui
