#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "platform/backends/keycodes.h"
#include "tests/ui/controls/control/control_fixture.h"

namespace endplate::ui {
namespace {

using platform::InputEvent;
using test::make_control;
using test::Panel;
using uir::ControlType;
using uir::DataType;
namespace keys = platform::keys;

uir::ControlRecord entry(DataType type, int max_length, int visible_width, std::string text) {
    uir::EntryAttributes e;
    e.data_type = type;
    e.max_length = static_cast<std::uint8_t>(max_length);
    e.visible_width = static_cast<std::uint8_t>(visible_width);
    text.resize(static_cast<std::size_t>(max_length), ' ');
    e.text_buffer = text;
    return make_control(ControlType::EntryControl, e);
}

// Every case starts as the focus arrives: cursor 0 and the text marked for
// replacement.
struct EditCase {
    const char* name;
    DataType type;
    int max_length;
    std::string text;
    std::vector<std::uint16_t> keys;
    std::string expected;
    int cursor;
    bool edited;
    int visible_width = 8;
    int scroll = 0;
    int number_format = 0;
};

TEST(EntryEditing, KeysEditTheTextAsTyped) {
    const std::vector<EditCase> cases = {
        {"the first character replaces the marked text", DataType::Double, 8, "12.5", {'7'}, "7", 1, true},
        {"a moving key clears the mark, typing inserts", DataType::Double, 8, "12.5", {keys::right, keys::left, '7'},
         "712.5", 1, true},
        {"End goes just after the last non-blank", DataType::Double, 8, "12.5", {keys::end}, "12.5", 4, false},
        {"End on a full text stays on the last position", DataType::String, 4, "abcd", {keys::end}, "abcd", 3, false},
        {"Backspace deletes before the cursor", DataType::Double, 8, "12.5", {keys::end, keys::backspace}, "12.", 3,
         true},
        {"Backspace at the start does nothing", DataType::Double, 8, "12.5", {keys::backspace}, "12.5", 0, false},
        {"Del deletes at the cursor", DataType::Double, 8, "12.5", {keys::right, keys::del}, "1.5", 1, true},
        {"Ctrl+D blanks to the end", DataType::Double, 8, "12.5", {keys::right, keys::right, keys::ctrl_d}, "12", 2,
         true},
        // Every character is the entry's key, a refused one too: it clears
        // the mark. A key with no editing function here is not its key.
        {"a refused character clears the mark", DataType::Double, 8, "12.5", {'x', '7'}, "712.5", 1, true},
        {"a refused control character clears the mark", DataType::Double, 8, "12.5", {keys::esc, '7'}, "712.5", 1,
         true},
        {"Up is no key of the entry and keeps the mark", DataType::Double, 8, "12.5", {keys::up, '7'}, "7", 1, true},
        {"Ctrl+A keeps the mark", DataType::Double, 8, "12.5", {0x0201, '7'}, "7", 1, true},
        {"integers take a sign but no point", DataType::Integer, 8, "", {'-', '5', '.'}, "-5", 2, true},
        {"hexadecimal digits only in format 1", DataType::Integer, 8, "", {'f', 'G', '1'}, "f1", 2, true, 8, 0, 1},
        {"insert is refused when the text is full", DataType::String, 4, "1234", {keys::home, '5'}, "1234", 0, false},
        {"overwrite mode replaces", DataType::Double, 8, "12.5", {keys::f10, keys::right, '9'}, "19.5", 2, true},
        {"the cursor stops at the last position", DataType::String, 4, "", {'a', 'b', 'c', 'd', 'e'}, "abcd", 3, true},
        {"control characters are not typed", DataType::String, 4, "", {0x01, 127, 'a'}, "a", 1, true},
        {"the shown part follows the cursor", DataType::String, 8, "", {'a', 'b', 'c', 'd', 'e', 'f'}, "abcdef", 6,
         true, 3, 4},
        {"Home scrolls back", DataType::String, 8, "", {'a', 'b', 'c', 'd', 'e', 'f', keys::home}, "abcdef", 0, true, 3,
         0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Panel panel;
        auto control = entry(c.type, c.max_length, c.visible_width, c.text);
        std::get<uir::EntryAttributes>(control.attributes).number_format = static_cast<std::uint8_t>(c.number_format);
        ControlState state;
        focus_arrived(control, state);
        for (std::uint16_t k : c.keys) EXPECT_FALSE(control_key(panel.env(), control, state, k).report);
        std::string expected = c.expected;
        expected.resize(static_cast<std::size_t>(c.max_length), ' ');
        EXPECT_EQ(std::get<uir::EntryAttributes>(control.attributes).text_buffer, expected);
        EXPECT_EQ(state.entry.cursor, c.cursor);
        EXPECT_EQ(state.entry.scroll, c.scroll);
        EXPECT_EQ(state.entry.edited, c.edited);
    }
}

TEST(EntryEditing, ClickPlacesTheCursorOnTheCharacterOrAfterTheText) {
    struct Case {
        const char* name;
        int x;
        int cursor;
    };
    // Text at x 40, 8 pixels a character.
    const Case cases[] = {
        {"on the third character", 40 + 2 * 8 + 3, 2},
        {"on the frame left of the text", 38, 0},
        {"beyond the text", 40 + 6 * 8, 4},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        Panel panel;
        auto c = entry(DataType::Double, 8, 8, "12.5");
        lay_out_control(c, panel.env());
        ControlState state;
        focus_arrived(c, state);
        EXPECT_TRUE(control_mouse_press(panel.env(), c, state, k.x, 35).handled);
        EXPECT_EQ(state.entry.cursor, k.cursor);
        EXPECT_FALSE(state.entry.replace_mark);
    }
}

TEST(EntryEditing, ReportedEventPutsCursorAndScrollBack) {
    Panel panel;
    auto c = entry(DataType::String, 8, 3, "abcdef");
    ControlState state;
    focus_arrived(c, state);
    control_key(panel.env(), c, state, keys::end);
    control_key(panel.env(), c, state, 'g');
    ASSERT_GT(state.entry.scroll, 0);
    ASSERT_TRUE(state.entry.edited);
    event_reported(panel.env(), c, state);
    EXPECT_EQ(state.entry.cursor, 0);
    EXPECT_EQ(state.entry.scroll, 0);
    EXPECT_FALSE(state.entry.edited);
}

// --- switches, slides and rings --------------------------------------------

uir::ControlRecord slide(int state) {
    uir::SlideAttributes s;
    s.item_count = 4;
    s.items = {test::item("low", 0), test::item("medium", 1), test::item(" high", 2), test::item("max", 3)};
    s.state = static_cast<std::uint8_t>(state);
    return make_control(ControlType::Slide, s);
}

uir::ControlRecord ring(int state) {
    uir::RingAttributes r;
    r.visible_width = 6;
    r.item_count = 4;
    r.items = {test::item("low", 0), test::item("medium", 1), test::item("high", 2), test::item("max", 3)};
    r.state = static_cast<std::uint8_t>(state);
    return make_control(ControlType::Ring, r);
}

uir::ControlRecord binary_switch(int state) {
    uir::BinarySwitchAttributes s;
    s.state = static_cast<std::uint8_t>(state);
    return make_control(ControlType::BinarySwitch, s);
}

uir::ControlRecord toggle(int state) {
    uir::ToggleButtonAttributes t;
    t.state = static_cast<std::uint8_t>(state);
    return make_control(ControlType::ToggleButton, t);
}

int state_of(const uir::ControlRecord& c) {
    return std::visit(
        [](const auto& a) -> int {
            if constexpr (requires { a.state; })
                return a.state;
            else
                return -1;
        },
        c.attributes);
}

struct StateKeyCase {
    const char* name;
    std::function<uir::ControlRecord()> make;
    std::uint16_t key;
    int expected;
    bool report;
};

TEST(ControlKeys, StateKeysChangeAndReport) {
    const std::vector<StateKeyCase> cases = {
        {"slide Down at its last item stays", [] { return slide(3); }, keys::down, 3, false},
        {"slide Up at its first item stays", [] { return slide(0); }, keys::up, 0, false},
        {"slide Down steps", [] { return slide(1); }, keys::down, 2, true},
        {"slide End", [] { return slide(0); }, keys::end, 3, true},
        {"slide search skips leading blanks and case", [] { return slide(0); }, 'H', 2, true},
        {"slide search with no match", [] { return slide(0); }, 'z', 0, false},
        {"ring Down at its last item wraps to 0", [] { return ring(3); }, keys::down, 0, true},
        {"ring Up at its first item wraps to the last", [] { return ring(0); }, keys::up, 3, true},
        {"ring Home", [] { return ring(2); }, keys::home, 0, true},
        {"ring search finds the next match after the chosen one", [] { return ring(2); }, 'm', 3, true},
        {"ring search wraps around", [] { return ring(3); }, 'm', 1, true},
        {"binary switch Space toggles", [] { return binary_switch(0); }, keys::space, 1, true},
        {"binary switch Up sets 1", [] { return binary_switch(0); }, keys::up, 1, true},
        {"binary switch Home when already on", [] { return binary_switch(1); }, keys::home, 1, false},
        {"binary switch End sets 0", [] { return binary_switch(1); }, keys::end, 0, true},
        {"toggle button Space toggles", [] { return toggle(1); }, keys::space, 0, true},
        {"toggle button Down sets 0", [] { return toggle(1); }, keys::down, 0, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Panel panel;
        auto control = c.make();
        lay_out_control(control, panel.env());
        ControlState state;
        const InputOutcome out = control_key(panel.env(), control, state, c.key);
        EXPECT_TRUE(out.handled);
        EXPECT_EQ(out.report, c.report);
        EXPECT_EQ(state_of(control), c.expected);
    }
}

TEST(ControlKeys, EmptyRingCannotBeOperated) {
    Panel panel;
    uir::RingAttributes r;
    auto c = make_control(ControlType::Ring, r);
    ControlState state;
    EXPECT_FALSE(control_key(panel.env(), c, state, keys::down).handled);
    EXPECT_FALSE(control_key(panel.env(), c, state, keys::space).handled);
}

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

// --- mouse -----------------------------------------------------------------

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

TEST(ControlMouse, StateControlsFollowTheClick) {
    struct Case {
        const char* name;
        std::function<uir::ControlRecord()> make;
        int x, y;
        int expected;
        bool report;
    };
    // Slide track at x 42..57 from y 30, rows of 16; switch halves at y
    // 30..45 and 46..61; ring arrows at y 28..37 and 38..47, box from x 37.
    const std::vector<Case> cases = {
        {"slide row under the pointer", [] { return slide(0); }, 50, 30 + 16 * 2 + 1, 2, true},
        {"slide beside its track", [] { return slide(0); }, 20, 50, 0, false},
        {"binary switch lower half", [] { return binary_switch(1); }, 50, 50, 0, true},
        {"binary switch upper half", [] { return binary_switch(0); }, 50, 32, 1, true},
        {"toggle button takes the opposite state", [] { return toggle(1); }, 42, 35, 0, true},
        {"ring up arrow wraps", [] { return ring(0); }, 25, 30, 3, true},
        {"ring down arrow steps", [] { return ring(0); }, 25, 44, 1, true},
        {"LED reports the click only",
         [] {
             uir::LedAttributes l;
             l.state = 1;
             return make_control(ControlType::Led, l);
         },
         42, 35, 1, true},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.name);
        Panel panel;
        auto c = k.make();
        lay_out_control(c, panel.env());
        ControlState state;
        EXPECT_EQ(control_mouse_press(panel.env(), c, state, k.x, k.y).report, k.report);
        EXPECT_EQ(state_of(c), k.expected);
    }
}

TEST(ControlMouse, CommandButtonFlashesAndReports) {
    Panel panel;
    uir::CommandButtonAttributes b;
    b.face_colour = 7;
    auto c = make_control(ControlType::CommandButton, b);
    c.label = "OK";
    c.label_x = 20;
    c.label_y = 20;
    lay_out_control(c, panel.env());
    ControlState state;
    draw_control(panel.env(), c, state, true, false);
    const platform::Surface before = panel.surface;
    test::TestBackend backend;
    const InputOutcome out = control_mouse_press(panel.env(&backend), c, state, 25, 25);
    EXPECT_TRUE(out.report);
    EXPECT_EQ(panel.shows, 2);  // shown inverted, then shown restored
    EXPECT_EQ(backend.clock_ms, 100u);
    EXPECT_EQ(test::difference(before, panel.surface), platform::Rect{});
}

// --- the ring's popup list -------------------------------------------------

TEST(RingPopup, ChoosesFromTheListOrLeavesTheRingAlone) {
    struct Case {
        const char* name;
        std::function<void(test::TestBackend&)> script;
        int expected;
        bool report;
    };
    const std::vector<Case> cases = {
        {"Down twice and Enter", [](auto& b) { b.key(keys::down), b.key(keys::down), b.key(keys::enter); }, 3, true},
        {"Up wraps to the last", [](auto& b) { b.key(keys::up), b.key(keys::up), b.key(keys::enter); }, 3, true},
        {"Esc cancels", [](auto& b) { b.key(keys::down), b.key(keys::esc); }, 1, false},
        {"typing searches", [](auto& b) { b.key('h'), b.key(keys::enter); }, 2, true},
        {"a click on a row chooses it",
         // The list's rows start at y 15, the chosen item's row over the box.
         [](auto& b) { b.mouse(InputEvent::Kind::MouseDown, 40, 15 + 16 * 2 + 4); }, 2, true},
        {"a click outside cancels", [](auto& b) { b.mouse(InputEvent::Kind::MouseDown, 300, 190); }, 1, false},
        {"closing the window cancels", [](auto& b) { b.quit(); }, 1, false},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.name);
        Panel panel;
        auto c = ring(1);
        lay_out_control(c, panel.env());
        test::TestBackend backend;
        k.script(backend);
        ControlState state;
        const InputOutcome out = control_key(panel.env(&backend), c, state, keys::space);
        EXPECT_TRUE(out.handled);
        EXPECT_EQ(out.report, k.report);
        EXPECT_EQ(state_of(c), k.expected);
        EXPECT_EQ(panel.restores, 1);
        EXPECT_GE(backend.presents, 1);
    }
}

TEST(RingPopup, WithoutABackEndNothingOpens) {
    Panel panel;
    auto c = ring(1);
    lay_out_control(c, panel.env());
    ControlState state;
    EXPECT_FALSE(control_key(panel.env(), c, state, keys::space).report);
    EXPECT_FALSE(control_mouse_press(panel.env(), c, state, 50, 35).report);
    EXPECT_EQ(state_of(c), 1);
    EXPECT_EQ(panel.restores, 0);
}

// --- focus -----------------------------------------------------------------

TEST(ControlFocus, WhoCanTakeIt) {
    struct Case {
        const char* name;
        ControlType type;
        std::uint16_t flags;
        bool can;
    };
    const std::uint16_t event = uir::control_enabled | uir::control_mode_bits(uir::ControlMode::EventInput);
    const std::uint16_t display_only = uir::control_enabled | uir::control_mode_bits(uir::ControlMode::DisplayOnly);
    const Case cases[] = {
        {"enabled entry control", ControlType::EntryControl, event, true},
        {"disabled entry control", ControlType::EntryControl, 0x0004, false},
        {"hidden entry control", ControlType::EntryControl, event | uir::control_hidden, false},
        {"display-only entry control", ControlType::EntryControl, display_only, false},
        {"display-only list box", ControlType::ListBox, display_only, true},
        {"graph without cursors", ControlType::Graph, event, false},
        {"enabled LED", ControlType::Led, event, true},
        {"text message, which cannot be operated", ControlType::TextMessage, event, false},
        {"numeric bar, which cannot be operated", ControlType::NumericBar, event, false},
        {"text box, which cannot be operated", ControlType::TextBox, event, false},
        {"decoration", ControlType::Decoration, event, false},
        {"unknown type", static_cast<ControlType>(40), event, false},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        uir::Attributes a;
        if (k.type == ControlType::Graph) a = uir::GraphAttributes{};
        auto c = make_control(k.type, a);
        c.control_flags = k.flags;
        EXPECT_EQ(can_take_focus(c), k.can);
    }
}

TEST(ControlFocus, ArrivingFocusMarksTheEntryTextForReplacement) {
    auto c = entry(DataType::String, 8, 4, "abc");
    ControlState state;
    state.entry.cursor = 5;
    state.entry.scroll = 3;
    state.entry.edited = true;
    focus_arrived(c, state);
    EXPECT_EQ(state.entry.cursor, 0);
    EXPECT_EQ(state.entry.scroll, 0);
    EXPECT_TRUE(state.entry.replace_mark);
    EXPECT_FALSE(state.entry.edited);
}

}  // namespace
}  // namespace endplate::ui
