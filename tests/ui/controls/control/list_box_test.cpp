// The list box.

#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "platform/backends/keycodes.h"
#include "tests/ui/controls/control/control_fixture.h"
#include "ui/controls/control/list_box.h"

namespace endplate::ui {
namespace {

namespace keys = platform::keys;
using platform::InputEvent;
using test::Panel;
using test::make_control;
using uir::ControlType;
using uir::DataType;
using uir::Rect16;
using uir::ValueSlot;

namespace layout_cases {

TEST(ControlLayout, ListBoxThumbTravelsWithTheSelection) {
    Panel panel;
    auto c = test::blank_list_box();
    auto& l = std::get<uir::ListBoxAttributes>(c.attributes);
    l.item_count = 5;
    lay_out_control(c, panel.env());
    // Bar at x 122..137; track 47..76, inner height 28, thumb 16, travel 12.
    struct Case {
        int selected;
        int count;
        platform::Rect thumb;
    };
    const Case cases[] = {{0, 5, {123, 48, 136, 63}}, {2, 5, {123, 54, 136, 69}}, {4, 5, {123, 60, 136, 75}},
                          {0, 1, {123, 48, 136, 63}}};
    for (const Case& k : cases) {
        SCOPED_TRACE(k.selected);
        l.selected_item = static_cast<std::int16_t>(k.selected);
        l.item_count = static_cast<std::int16_t>(k.count);
        const auto bar = detail::list_box_scroll_bar(l, 16, 1.0);
        EXPECT_EQ(bar.up, (platform::Rect{122, 28, 137, 46}));
        EXPECT_EQ(bar.down, (platform::Rect{122, 77, 137, 95}));
        EXPECT_EQ(bar.track, (platform::Rect{122, 47, 137, 76}));
        EXPECT_EQ(bar.thumb, k.thumb);
    }
}

}  // namespace layout_cases

namespace input_cases {

uir::ControlRecord list_box(std::vector<std::string> items, int rows) {
    uir::ListBoxAttributes l;
    l.row_count = static_cast<std::uint8_t>(rows);
    l.visible_width = 8;
    l.item_count = static_cast<std::int16_t>(items.size());
    l.capacity = l.item_count;
    for (auto& t : items) l.item_texts.push_back(t);
    return make_control(ControlType::ListBox, l);
}

TEST(ControlKeys, ListBoxKeysMoveTheSelectionWithoutReporting) {
    struct Case {
        const char* name;
        std::vector<std::uint16_t> keys;
        int selected;
        int top;
    };
    const Case cases[] = {
        {"Down twice", {keys::down, keys::down}, 2, 0},
        {"Down past the rows scrolls", {keys::down, keys::down, keys::down}, 3, 1},
        {"Page Down", {keys::page_down}, 3, 3},
        {"End", {keys::end}, 5, 3},
        {"End then Home", {keys::end, keys::home}, 0, 0},
        {"search by first letter, either case", {'B'}, 1, 0},
        {"search continues after the selection", {'b', 'b'}, 4, 3},
        {"search wraps around", {'b', 'b', 'b'}, 1, 0},
        {"search skips leading blanks", {'d'}, 3, 3},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        Panel panel;
        auto c = list_box({"apple", "banana", "cherry", "  date", "blueberry", "fig"}, 3);
        ControlState state;
        for (std::uint16_t key : k.keys) {
            const InputOutcome out = control_key(panel.env(), c, state, key);
            EXPECT_TRUE(out.handled);
            EXPECT_FALSE(out.report);
        }
        const auto& l = std::get<uir::ListBoxAttributes>(c.attributes);
        EXPECT_EQ(l.selected_item, k.selected);
        EXPECT_EQ(l.top_item, k.top);
    }
}

TEST(ControlMouse, ListBoxRowsArrowsAndTrack) {
    // Ten items in four rows at (40, 30), rows 16 high; the scroll bar spans
    // x 106..121: up arrow y 28..46, track 47..76 with the thumb at 48..63,
    // down arrow 77..95.
    struct Case {
        const char* name;
        int x, y;
        int selected;
        int top;
    };
    std::vector<std::string> items;
    for (int i = 0; i < 10; ++i) items.push_back("item " + std::to_string(i));
    const Case cases[] = {
        {"a row selects its item", 50, 30 + 16 * 2 + 5, 2, 0},
        {"down arrow moves one", 110, 85, 1, 0},
        {"up arrow at the top stays", 110, 35, 0, 0},
        {"track below the thumb pages down", 110, 70, 4, 4},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        Panel panel;
        auto c = list_box(items, 4);
        lay_out_control(c, panel.env());
        ControlState state;
        const InputOutcome out = control_mouse_press(panel.env(), c, state, k.x, k.y);
        EXPECT_TRUE(out.handled);
        EXPECT_FALSE(out.report);
        const auto& l = std::get<uir::ListBoxAttributes>(c.attributes);
        EXPECT_EQ(l.selected_item, k.selected);
        EXPECT_EQ(l.top_item, k.top);
    }
}

// The first step at once, the next after a pause, then one a pass while the
// button stays down; released, or a Quit (the button still down), it stops.
TEST(ControlMouse, HeldArrowRepeatsAfterAPause) {
    struct Case {
        const char* name;
        std::function<void(test::TestBackend&)> held;
        int selected;
    };
    const Case cases[] = {
        {"released after two passes",
         [](auto& b) { b.idle(), b.idle(), b.mouse(InputEvent::Kind::MouseUp, 110, 85); }, 3},
        {"a Quit after one pass", [](auto& b) { b.idle(), b.quit(); }, 2},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        Panel panel;
        std::vector<std::string> items(10, "x");
        auto c = list_box(items, 4);
        lay_out_control(c, panel.env());
        test::TestBackend backend;
        backend.pointer_state.left_down = true;
        k.held(backend);
        ControlState state;
        control_mouse_press(panel.env(&backend), c, state, 110, 85);
        EXPECT_EQ(std::get<uir::ListBoxAttributes>(c.attributes).selected_item, k.selected);
        EXPECT_GE(backend.clock_ms, 120u);  // the first step waits 120 ms before repeating
        EXPECT_EQ(backend.remaining(), 0u);
    }
}

TEST(ControlMouse, ThumbDragFollowsThePointer) {
    Panel panel;
    std::vector<std::string> items(10, "x");
    auto c = list_box(items, 4);
    lay_out_control(c, panel.env());
    test::TestBackend backend;
    backend.pointer_state.left_down = true;
    backend.mouse(InputEvent::Kind::MouseMove, 110, 150);  // far below the track's end
    backend.idle();
    backend.mouse(InputEvent::Kind::MouseUp, 110, 150);
    ControlState state;
    // The thumb starts at the top of the track, y 48.
    control_mouse_press(panel.env(&backend), c, state, 110, 50);
    EXPECT_EQ(std::get<uir::ListBoxAttributes>(c.attributes).selected_item, 9);
}

// The wheel moves the rows shown; the selection follows only to stay in view.
TEST(ControlWheel, ListBoxRowsScrollAndTheSelectionStaysInView) {
    struct Case {
        const char* name;
        int items;
        int top;
        int selected;
        int notches;
        int expected_top;
        int expected_selected;
    };
    const Case cases[] = {
        {"a notch towards the user: three rows on", 10, 0, 0, 1, 3, 3},
        {"the selection already in view stays", 10, 0, 4, 1, 3, 4},
        {"stops at the last rows", 10, 5, 6, 2, 6, 6},
        {"back up, the selection brought into view", 10, 6, 9, -1, 3, 6},
        {"nothing above the first row", 10, 0, 2, -1, 0, 2},
        {"a list that fits does not move", 3, 0, 1, 1, 0, 1},
        {"an empty list", 0, 0, 0, 1, 0, 0},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        Panel panel;
        std::vector<std::string> texts;
        for (int i = 0; i < k.items; ++i) texts.push_back("item " + std::to_string(i));
        auto c = list_box(texts, 4);
        auto& l = std::get<uir::ListBoxAttributes>(c.attributes);
        l.top_item = static_cast<std::int16_t>(k.top);
        l.selected_item = static_cast<std::int16_t>(k.selected);
        ControlState state;
        lay_out_control(c, state, panel.env());
        const InputOutcome outcome = control_wheel(panel.env(), c, state, k.notches);
        EXPECT_TRUE(outcome.handled);
        EXPECT_FALSE(outcome.report);
        EXPECT_EQ(l.top_item, k.expected_top);
        EXPECT_EQ(l.selected_item, k.expected_selected);
    }
}

// Only list boxes scroll: a text box holds only its own rows, and other
// types have nothing beyond what they show.
TEST(ControlWheel, OtherTypesLeaveIt) {
    Panel panel;
    uir::TextBoxAttributes t;
    t.row_count = 2;
    t.visible_width = 8;
    const std::pair<ControlType, uir::Attributes> others[] = {
        {ControlType::TextBox, t}, {ControlType::Ring, uir::RingAttributes{}}, {ControlType::Graph, uir::GraphAttributes{}}};
    for (const auto& [type, a] : others) {
        auto c = make_control(type, a);
        ControlState state;
        EXPECT_FALSE(control_wheel(panel.env(), c, state, 1).handled);
    }
}

}  // namespace input_cases

namespace values_cases {

TEST(ListBoxSelection, MovesAndKeepsTheSelectionInView) {
    struct Case {
        const char* name;
        int top, selected;  // before
        int d;
        int expected_top, expected_selected;
    };
    // Ten items, four rows.
    const Case cases[] = {
        {"down inside the rows", 0, 1, 1, 0, 2},
        {"down past the last row scrolls by one", 0, 3, 1, 1, 4},
        {"page down scrolls by a page", 0, 0, 4, 4, 4},
        {"end clamps both", 0, 0, 10000, 6, 9},
        {"home clamps both", 5, 7, -10000, 0, 0},
        {"up above the first row", 4, 4, -1, 3, 3},
        {"a jump far below keeps the top in range", 0, 0, 8, 6, 8},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        uir::ListBoxAttributes l;
        l.row_count = 4;
        l.item_count = 10;
        l.top_item = static_cast<std::int16_t>(k.top);
        l.selected_item = static_cast<std::int16_t>(k.selected);
        detail::list_box_move(l, k.d);
        EXPECT_EQ(l.top_item, k.expected_top);
        EXPECT_EQ(l.selected_item, k.expected_selected);
    }
}

}  // namespace values_cases

}  // namespace
}  // namespace endplate::ui
