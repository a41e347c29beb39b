#include <gtest/gtest.h>

#include <cstdint>

#include "platform/backends/keycodes.h"
#include "tests/ui/controls/graph/graph_fixture.h"

namespace endplate::ui {
namespace {

using test::GraphBench;
namespace keys = platform::keys;

// Plot area (34, 42, 404, 318): 37 pixels per x unit (0 to 10), 46 pixels
// per 30 mV (-100 to 80). Cursor 0 is free, cursor 1 attached; spread at
// (34 + 123, 42 + 92) and (34 + 246, 42 + 184).
uir::ControlRecord graph_with_cursors() {
    uir::ControlRecord control = test::plain_graph();
    uir::GraphAttributes& g = test::attributes(control);
    // With this flag a plot holds its own copy of the values. add_ramp depends on it: it refills
    // one static array for each plot, and without copies a second ramp would also change the
    // first.
    g.graph_flags = uir::graph_copies_data;
    g.cursor_count = 2;
    g.cursors[0].cursor_mode = 0;
    g.cursors[0].point_style = 0;
    g.cursors[0].cursor_colour = 12;
    g.cursors[1].cursor_mode = 1;
    g.cursors[1].point_style = 11;
    g.cursors[1].line_style = 4;
    g.cursors[1].cursor_colour = 13;
    return control;
}

struct Point {
    int x;
    int y;
    bool operator==(const Point&) const = default;
};

Point at(const uir::CursorRecord& c) { return {c.pixel_x, c.pixel_y}; }

// y = 10 * i - 100 at x = i: point i lies at (34 + 37 i, 318 - 46 * (10 i) / 30).
void add_ramp(GraphBench& bench, double top_value = 0) {
    static double values[11];
    for (int i = 0; i < 11; ++i) values[i] = 10.0 * i - 100;
    // 0 stands for "leave the ramp as it is", so point 8 stays at -20; a height of exactly 0
    // cannot be asked for.
    if (top_value != 0) values[8] = top_value;
    // ASSERT_EQ returns from the enclosing function, which is why add_ramp returns void. A failure
    // here ends only the helper, and the calling test runs on.
    ASSERT_EQ(code(add_waveform_plot(bench.env, bench.control, *bench.runtime, values, 11, 4, 1, 0, 0, 1, 0, 11, 1,
                                     test::plot_colour)),
              0);
}

TEST(GraphCursors, SpreadEvenlyWithValuesFromThePixels) {
    GraphBench bench(graph_with_cursors());
    const uir::GraphAttributes& g = bench.g();
    EXPECT_EQ(at(g.cursors[0]), (Point{157, 134}));
    EXPECT_EQ(at(g.cursors[1]), (Point{280, 226}));
    // The value comes from the whole pixel, not from the ideal third of the axis: 370 / 3 is cut
    // to 123, which gives 3.324 instead of 3.333. In y, 92 of 276 pixels is an exact third, so the
    // value is 80 - 60 = 20.
    EXPECT_DOUBLE_EQ(g.cursors[0].x_value, 123.0 / 370.0 * 10);
    EXPECT_DOUBLE_EQ(g.cursors[0].y_value, 80 - 92.0 / 276.0 * 180);
    EXPECT_TRUE(graph_can_take_focus(bench.control));
    EXPECT_FALSE(graph_can_take_focus(test::plain_graph()));
    uir::ControlRecord strip = test::plain_graph(uir::ControlType::StripChart);
    // Cursors are what let a graph take the focus, but a strip chart refuses it even with a cursor
    // count of 2.
    test::attributes(strip).cursor_count = 2;
    EXPECT_FALSE(graph_can_take_focus(strip));
}

TEST(GraphCursors, FreeCursorKeys) {
    struct Case {
        const char* name;
        std::uint16_t key;
        Point expected;
    };
    // A plain arrow moves 10 pixels, with shift 1 pixel, and with ctrl up to the edge in that
    // direction while the other coordinate stays. Home and end set both coordinates.
    const Case cases[] = {
        {"right", keys::right, {167, 134}},
        {"left", keys::left, {147, 134}},
        {"up", keys::up, {157, 124}},
        {"down", keys::down, {157, 144}},
        {"shift right", 0x0C4D, {158, 134}},
        {"shift left", 0x0C4B, {156, 134}},
        {"shift up", 0x0C48, {157, 133}},
        {"shift down", 0x0C50, {157, 135}},
        {"home: bottom left", keys::home, {34, 318}},
        {"end: top right", keys::end, {404, 42}},
        {"ctrl left", 0x0A4B, {34, 134}},
        {"ctrl right", 0x0A4D, {404, 134}},
        {"ctrl up", 0x0A48, {157, 42}},
        {"ctrl down", 0x0A50, {157, 318}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new bench for each key makes every move start from (157, 134).
        GraphBench bench(graph_with_cursors());
        const InputOutcome outcome = graph_key(bench.env, bench.control, *bench.runtime, c.key);
        EXPECT_TRUE(outcome.handled);
        EXPECT_TRUE(outcome.report);
        const uir::CursorRecord& cursor = bench.g().cursors[0];
        EXPECT_EQ(at(cursor), c.expected);
        // The stored values must follow the pixels after each move. For "up" the row is 124, so y
        // is 80 - 82 / 276 * 180, about 26.5.
        EXPECT_DOUBLE_EQ(cursor.x_value, (c.expected.x - 34) / 370.0 * 10);
        EXPECT_DOUBLE_EQ(cursor.y_value, 80 - (c.expected.y - 42) / 276.0 * 180);
    }
}

TEST(GraphCursors, FreeCursorStaysInsideThePlotArea) {
    GraphBench bench(graph_with_cursors());
    graph_key(bench.env, bench.control, *bench.runtime, keys::end);
    // The cursor is already in the top right corner. The key still counts as handled because it
    // belongs to the graph, while report tells whether anything changed.
    const InputOutcome outcome = graph_key(bench.env, bench.control, *bench.runtime, keys::right);
    EXPECT_TRUE(outcome.handled);
    EXPECT_FALSE(outcome.report);  // nothing moved
    EXPECT_EQ(at(bench.g().cursors[0]), (Point{404, 42}));
    graph_key(bench.env, bench.control, *bench.runtime, keys::down);
    EXPECT_EQ(at(bench.g().cursors[0]), (Point{404, 52}));
    EXPECT_FALSE(graph_key(bench.env, bench.control, *bench.runtime, 'a').handled);
}

TEST(GraphCursors, PageKeysChangeTheActiveCursorAndWrap) {
    GraphBench bench(graph_with_cursors());
    // With two cursors, either page key lands on the other one, so the three presses give 1, 0, 1
    // and cross the ends of the cursor list on the way.
    graph_key(bench.env, bench.control, *bench.runtime, keys::page_up);
    EXPECT_EQ(bench.g().active_cursor, 1);
    graph_key(bench.env, bench.control, *bench.runtime, keys::page_down);
    EXPECT_EQ(bench.g().active_cursor, 0);
    graph_key(bench.env, bench.control, *bench.runtime, keys::page_down);
    EXPECT_EQ(bench.g().active_cursor, 1);
}

TEST(GraphCursors, AttachedCursorKeys) {
    struct Case {
        const char* name;
        std::uint16_t key;
        int expected_point;
    };
    // The cursor attaches at point 7, the nearest in x to 280.
    const Case cases[] = {
        {"right: next point", keys::right, 8},
        {"up: next point", keys::up, 8},
        {"left: previous point", keys::left, 6},
        {"down: previous point", keys::down, 6},
        {"shift right stops at the last point", 0x0C4D, 10},
        {"shift left: ten back, stopped at the first", 0x0C4B, 0},
        {"home", keys::home, 0},
        {"end", keys::end, 10},
        {"ctrl left: nearest point to the left", 0x0A4B, 6},
        {"ctrl right", 0x0A4D, 8},
        {"ctrl up: nearest point above", 0x0A48, 8},
        {"ctrl down", 0x0A50, 6},
    };
    // The ramp rises with x, so the next point is both to the right and above, and the previous
    // one both to the left and below. Steps of ten from point 7 would reach 17 and -3 and are
    // stopped at 10 and 0.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        GraphBench bench(graph_with_cursors());
        add_ramp(bench);
        uir::GraphAttributes& g = bench.g();
        // Adding the plot is what attaches cursor 1. Columns 256 and 293 belong to points 6 and 7,
        // which are 24 and 13 pixels away from 280.
        ASSERT_EQ(g.cursors[1].attached_plot, 0);
        ASSERT_EQ(g.cursors[1].point_index, 7);
        g.active_cursor = 1;
        const InputOutcome outcome = graph_key(bench.env, bench.control, *bench.runtime, c.key);
        EXPECT_TRUE(outcome.handled);
        EXPECT_TRUE(outcome.report);
        EXPECT_EQ(g.cursors[1].point_index, c.expected_point);
        const int i = c.expected_point;
        // Adding 0.5 before the cut to int rounds to the nearest row. Point 8 gives 318 - 122.67 +
        // 0.5 = 195.83, so row 195 at x = 330.
        EXPECT_EQ(at(g.cursors[1]), (Point{34 + 37 * i, static_cast<int>(318 - 46.0 * 10 * i / 30 + 0.5)}));
    }
}

TEST(GraphCursors, AttachedCursorSkipsPointsOutsideAndSwitchesPlots) {
    GraphBench bench(graph_with_cursors());
    // 500 would lie at row 318 - 920 = -602, far above the top row 42, so the cursor has to step
    // from point 7 straight to 9.
    add_ramp(bench, 500);  // point 8 far above the plot area
    uir::GraphAttributes& g = bench.g();
    g.active_cursor = 1;
    graph_key(bench.env, bench.control, *bench.runtime, keys::right);
    EXPECT_EQ(g.cursors[1].point_index, 9);
    add_ramp(bench);
    EXPECT_EQ(g.cursors[1].attached_plot, 0);  // an attached cursor keeps its plot
    // With shift, a page key changes the plot of the active cursor instead of the active cursor
    // itself. Point 9 is inside on both plots, so the index is kept.
    graph_key(bench.env, bench.control, *bench.runtime, keys::page_down | keys::shift);
    EXPECT_EQ(g.cursors[1].attached_plot, 1);
    EXPECT_EQ(g.cursors[1].point_index, 9);
    graph_key(bench.env, bench.control, *bench.runtime, keys::left);
    EXPECT_EQ(g.cursors[1].point_index, 8);  // plot 1 has point 8 inside
    // From x = 330, points 7 and 9 of plot 0 are both 37 pixels away; the expected choice is the
    // lower index.
    graph_key(bench.env, bench.control, *bench.runtime, keys::page_down | keys::shift);
    EXPECT_EQ(g.cursors[1].attached_plot, 0);  // wraps around
    EXPECT_EQ(g.cursors[1].point_index, 7);    // plot 0 has no point 8 inside: the nearest is 7

    // Without plots the cursor is detached, shown by -1, and goes back to its place in the even
    // spread. An arrow key then has no point to move to and reports nothing.
    ASSERT_EQ(code(clear_plots(bench.env, bench.control, *bench.runtime)), 0);
    EXPECT_EQ(g.cursors[1].attached_plot, -1);
    EXPECT_EQ(at(g.cursors[1]), (Point{280, 226}));
    EXPECT_FALSE(graph_key(bench.env, bench.control, *bench.runtime, keys::right).report);
}

TEST(GraphCursors, ExclusiveOrDrawingLeavesNoTrace) {
    GraphBench bench(graph_with_cursors());
    add_ramp(bench);
    draw_graph(bench.env, bench.control, *bench.runtime, false, true);  // focus: arrows
    // Taken after the focus arrows are drawn, since both later comparisons are made with the
    // arrows showing.
    const auto before = bench.pixels();
    const platform::Rect pr = bench.plot();
    // Cursor 0 shows in its colour on the plot background, with a marker gap.
    EXPECT_EQ(bench.surface.pixel(157, pr.top + 1), 12);
    EXPECT_EQ(bench.surface.pixel(157, 134 - 3), test::plot_background);
    // The keys cancel out: cursor 0 goes right and down, cursor 1 goes from point 7 to 6 and back,
    // then cursor 0 goes left and up. Exclusive-or drawing erases by drawing the same shape again,
    // so one missed or doubled draw, or an erase at the wrong place, would leave pixels that
    // differ from the first picture.
    for (std::uint16_t key :
         {keys::right, keys::down, keys::page_down, keys::left, keys::right, keys::page_up, keys::left, keys::up}) {
        graph_key(bench.env, bench.control, *bench.runtime, key);
    }
    EXPECT_EQ(at(bench.g().cursors[0]), (Point{157, 134}));
    EXPECT_EQ(bench.pixels(), before);
    draw_graph(bench.env, bench.control, *bench.runtime, false, false);  // focus gone: arrows removed
    draw_graph(bench.env, bench.control, *bench.runtime, false, true);
    EXPECT_EQ(bench.pixels(), before);
}

TEST(GraphCursors, MousePressesPickAndMoveCursors) {
    struct Case {
        const char* name;
        Point press;
        int active;
        Point cursor0;
        Point cursor1;
    };
    // A press within a few pixels of a line grabs it, and the line then jumps to the pointer: at
    // (159, 300) column 157 is 2 pixels away, so only x changes. Near both lines, both coordinates
    // change. At (300, 250) no line is close, and cursor 1 is 20 and 24 pixels away against 143
    // and 116 for cursor 0.
    const Case cases[] = {
        {"on cursor 0's point", {158, 136}, 0, {158, 136}, {280, 226}},
        {"on cursor 0's vertical line: horizontal drag", {159, 300}, 0, {159, 134}, {280, 226}},
        {"on cursor 0's horizontal line: vertical drag", {60, 133}, 0, {157, 133}, {280, 226}},
        {"elsewhere: the nearest cursor jumps", {300, 250}, 1, {157, 134}, {300, 250}},
        {"margin above: the active cursor moves across", {200, 38}, 0, {200, 134}, {280, 226}},
        {"margin right: the active cursor moves up or down", {408, 60}, 0, {157, 60}, {280, 226}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        uir::ControlRecord control = graph_with_cursors();
        // Both cursors are free here, so that a jump can end on the pressed pixel itself. The mode
        // is set before the record is moved into the bench.
        test::attributes(control).cursors[1].cursor_mode = 0;
        GraphBench bench(std::move(control));
        const InputOutcome outcome = graph_mouse_press(bench.env, bench.control, *bench.runtime, c.press.x, c.press.y);
        EXPECT_TRUE(outcome.handled);
        EXPECT_TRUE(outcome.report);
        EXPECT_EQ(bench.g().active_cursor, c.active);
        EXPECT_EQ(at(bench.g().cursors[0]), c.cursor0);
        EXPECT_EQ(at(bench.g().cursors[1]), c.cursor1);
    }
}

TEST(GraphCursors, DisplayOnlyGraphIgnoresTheMouse) {
    uir::ControlRecord control = graph_with_cursors();
    // The flags are assigned anew, not or-ed in, because the fixture has already set the bits of
    // another mode. The press is the one that moves cursor 0 in the test above.
    control.control_flags = uir::control_enabled | uir::control_mode_bits(uir::ControlMode::DisplayOnly);
    GraphBench bench(std::move(control));
    EXPECT_FALSE(graph_mouse_press(bench.env, bench.control, *bench.runtime, 158, 136).handled);
    EXPECT_EQ(at(bench.g().cursors[0]), (Point{157, 134}));
}

TEST(GraphCursors, DraggedAttachedCursorSnapsToTheNearestPoint) {
    GraphBench bench(graph_with_cursors());
    add_ramp(bench);
    // A press nearer to cursor 1 (at point 7, (293, 211)) than to cursor 0;
    // point 6 at x = 256 is the nearest in x to the pointer.
    const uir::CursorRecord& cursor = bench.g().cursors[1];
    // The press is 43 and 49 pixels from cursor 1 but 93 and 126 from cursor 0. Only the pointer's
    // x selects the point; the row 226 comes from the plot's value, not from the pressed row 260.
    EXPECT_TRUE(graph_mouse_press(bench.env, bench.control, *bench.runtime, 250, 260).report);
    EXPECT_EQ(bench.g().active_cursor, 1);
    EXPECT_EQ(cursor.point_index, 6);
    EXPECT_EQ(at(cursor), (Point{256, 318 - 92}));
}

}  // namespace
}  // namespace endplate::ui
