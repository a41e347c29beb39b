// The program's access to graph cursors through the kit: reading where a
// cursor stands, attaching it to a point, the active cursor, and what is
// refused.

#include "tests/ui/controls/kit/kit_fixtures.h"

namespace endplate::ui::test {
namespace {

namespace keys = platform::keys;

uir::ControlRecord cursor_graph(int cursors) {
    uir::ControlRecord c;
    c.control_type = static_cast<std::uint16_t>(uir::ControlType::Graph);
    c.control_flags = mode_flags(uir::ControlMode::EventInput);
    uir::GraphAttributes g;
    g.graph_width = 6000;
    g.graph_height = 6000;
    g.plot_area_colour = 0;
    g.graph_colour = 7;
    g.graph_flags = uir::graph_copies_data;
    g.x_axis.minimum = 0;
    g.x_axis.maximum = 10;
    g.x_axis.divisions = 5;
    g.y_axis.minimum = -100;
    g.y_axis.maximum = 80;
    g.y_axis.divisions = 6;
    g.cursor_count = static_cast<std::uint8_t>(cursors);
    for (int i = 0; i < cursors; ++i) {
        g.cursors[static_cast<std::size_t>(i)].cursor_mode = 1;
        g.cursors[static_cast<std::size_t>(i)].cursor_colour = 14;
    }
    c.attributes = g;
    return with_position(c, 500, 500);
}

struct CursorFixture {
    explicit CursorFixture(int cursors = 2)
        : f({with_controls(panel(0, 0, 8000, 8000), {cursor_graph(cursors), button("OK", uir::ControlMode::EventInput, 500, 7500)})}) {
        handle = f.load(0);
        f.kit->show_panel(handle);
        for (int i = 0; i < 11; ++i) ramp[i] = 10.0 * i - 100;
        for (int plot = 0; plot < 2; ++plot) {
            EXPECT_EQ(f.kit->add_waveform_plot(handle, 0, ramp, 11, 4, 1.0, plot * 10.0, 0.0, 1.0, 0, 11, 1, 15), 0);
        }
    }
    std::pair<int, int> where(int cursor) {
        int plot = -9, point = -9;
        EXPECT_EQ(f.kit->get_graph_cursor(handle, 0, cursor, plot, point), 0);
        return {plot, point};
    }
    KitFixture f;
    int handle = -1;
    double ramp[11];
};

TEST(KitGraphCursors, AttachReadAndFollowTheKeys) {
    CursorFixture c;
    ASSERT_EQ(c.f.kit->set_graph_cursor(c.handle, 0, 0, 1, 3), 0);
    ASSERT_EQ(c.f.kit->set_graph_cursor(c.handle, 0, 1, 0, 9), 0);
    EXPECT_EQ(c.where(0), (std::pair{1, 3}));
    EXPECT_EQ(c.where(1), (std::pair{0, 9}));
    const nlohmann::json graph = c.f.shown(c.handle)["controls"][0];
    EXPECT_EQ(graph["cursors"][0]["plot"], 1);
    EXPECT_EQ(graph["cursors"][1]["point"], 9);
    // The keys move the cursor the program placed; Page Down makes the next
    // cursor active and is reported, as a move is.
    ASSERT_EQ(c.f.focus(c.handle), 0);
    c.f.input->key(keys::right);
    EXPECT_EQ(c.f.poll(), (std::pair{c.handle, 0}));
    EXPECT_EQ(c.where(0), (std::pair{1, 4}));
    c.f.input->key(keys::page_down);
    EXPECT_EQ(c.f.poll(), (std::pair{c.handle, 0}));
    int active = -1;
    ASSERT_EQ(c.f.kit->get_active_graph_cursor(c.handle, 0, active), 0);
    EXPECT_EQ(active, 1);
    ASSERT_EQ(c.f.kit->set_active_graph_cursor(c.handle, 0, 0), 0);
    ASSERT_EQ(c.f.kit->get_active_graph_cursor(c.handle, 0, active), 0);
    EXPECT_EQ(active, 0);
    // Clearing the plots sets the cursors free.
    ASSERT_EQ(c.f.kit->clear_plots(c.handle, 0), 0);
    EXPECT_EQ(c.where(0).first, -1);
}

TEST(KitGraphCursors, RefusesWhatIsNotThere) {
    CursorFixture c;
    int plot = 0, point = 0;
    struct Case {
        const char* name;
        int result;
        int expected;
    };
    const Case cases[] = {
        {"a third cursor", c.f.kit->set_graph_cursor(c.handle, 0, 2, 0, 0), code(KitResult::ValueOutOfRange)},
        {"a third plot", c.f.kit->set_graph_cursor(c.handle, 0, 0, 2, 0), code(KitResult::ValueOutOfRange)},
        {"a point past the plot", c.f.kit->set_graph_cursor(c.handle, 0, 0, 0, 11), code(KitResult::ValueOutOfRange)},
        {"a negative point", c.f.kit->set_graph_cursor(c.handle, 0, 0, 0, -1), code(KitResult::ValueOutOfRange)},
        {"a button", c.f.kit->get_graph_cursor(c.handle, 1, 0, plot, point), code(KitResult::NotGraphOrChart)},
        {"no such control", c.f.kit->set_active_graph_cursor(c.handle, 5, 0), code(KitResult::NoSuchControl)},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        EXPECT_EQ(k.result, k.expected);
    }
    // With one cursor Page Down changes nothing and reports nothing.
    CursorFixture one(1);
    one.f.input->key(keys::page_down);
    EXPECT_EQ(one.f.poll(), (std::pair{-1, -1}));
}

}  // namespace
}  // namespace endplate::ui::test
