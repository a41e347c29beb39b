// Every control type through the kit's dispatch: layout, drawing, keys and
// clicks of the state controls, focus, values.

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <optional>
#include <vector>

#include "platform/backends/keycodes.h"
#include "tests/ui/controls/control/control_fixture.h"

namespace endplate::ui {
namespace {

namespace keys = platform::keys;
using platform::InputEvent;
using platform::Rect;
using test::Panel;
using test::make_control;
using uir::ControlType;
using uir::DataType;
using uir::Rect16;
using uir::ValueSlot;

namespace layout_cases {

// Every case places its control's reference point at (40, 30); the fake
// font has 8 x 16 cells unless the case says otherwise.
struct LayoutCase {
    const char* name;
    std::function<uir::ControlRecord()> make;
    Rect16 control_rect;
    // The type's own computed rectangles, where it has any.
    std::function<void(const uir::ControlRecord&)> check_more = [](const uir::ControlRecord&) {};
    double aspect = 1.0;
    int font_height = 16;
};

uir::ControlRecord binary_switch(std::string on, std::string off) {
    uir::BinarySwitchAttributes s;
    if (!on.empty()) s.on_label = on;
    if (!off.empty()) s.off_label = off;
    return make_control(ControlType::BinarySwitch, s);
}

uir::ControlRecord slide() {
    uir::SlideAttributes s;
    s.item_count = 3;
    s.items = {test::item("a", 0), test::item("bbb", 1), test::item("cc", 2)};
    return make_control(ControlType::Slide, s);
}

uir::ControlRecord ring() {
    uir::RingAttributes r;
    r.visible_width = 6;
    return make_control(ControlType::Ring, r);
}

uir::ControlRecord button(int visible_width) {
    uir::CommandButtonAttributes b;
    b.visible_width = static_cast<std::uint8_t>(visible_width);
    auto c = make_control(ControlType::CommandButton, b);
    c.label = "OK";
    c.label_x = 50;
    c.label_y = 60;
    return c;
}

uir::ControlRecord numeric_bar(std::uint8_t flags, int visible_width) {
    uir::NumericBarAttributes n;
    n.bar_flags = flags;
    n.bar_height = 100;
    n.visible_width = static_cast<std::uint8_t>(visible_width);
    n.top_label = "100";
    n.bottom_label = "0";
    return make_control(ControlType::NumericBar, n);
}

uir::ControlRecord message(std::string text, std::uint8_t flags, int visible_width) {
    uir::TextMessageAttributes m;
    m.text = text;
    m.message_flags = flags;
    m.visible_width = static_cast<std::uint8_t>(visible_width);
    return make_control(ControlType::TextMessage, m);
}

template <class Attr>
const Attr& attr(const uir::ControlRecord& c) {
    return std::get<Attr>(c.attributes);
}

TEST(ControlLayout, EveryTypeGetsItsRectangles) {
    const std::vector<LayoutCase> cases = {
        {"entry control", test::blank_entry, {37, 27, 122, 48}},
        {"binary switch with labels: left edge at the wider label", [] { return binary_switch("On", "Off"); },
         {17, 28, 65, 63},
         [](const uir::ControlRecord& c) {
             const auto& s = attr<uir::BinarySwitchAttributes>(c);
             EXPECT_EQ(s.upper_rect, (Rect16{48, 30, 63, 45}));
             EXPECT_EQ(s.lower_rect, (Rect16{48, 46, 63, 61}));
             EXPECT_EQ(s.body_rect, (Rect16{46, 28, 65, 63}));
         }},
        {"binary switch without labels is its body", [] { return binary_switch("", ""); }, {46, 28, 65, 63}},
        {"slide", slide, {17, 30, 57, 77},
         [](const uir::ControlRecord& c) {
             EXPECT_EQ(attr<uir::SlideAttributes>(c).track_rect, (Rect16{42, 30, 57, 77}));
         }},
        {"ring, even font height", ring, {21, 27, 91, 48},
         [](const uir::ControlRecord& c) {
             const auto& r = attr<uir::RingAttributes>(c);
             EXPECT_EQ(r.up_arrow_rect, (Rect16{22, 28, 36, 37}));
             EXPECT_EQ(r.down_arrow_rect, (Rect16{22, 38, 36, 47}));
             EXPECT_EQ(r.text_rect, (Rect16{37, 28, 90, 47}));
         }},
        {"ring, odd font height", ring, {21, 27, 91, 47},
         [](const uir::ControlRecord& c) {
             const auto& r = attr<uir::RingAttributes>(c);
             EXPECT_EQ(r.up_arrow_rect, (Rect16{22, 28, 36, 37}));
             EXPECT_EQ(r.down_arrow_rect, (Rect16{22, 37, 36, 46}));
             EXPECT_EQ(r.text_rect, (Rect16{37, 28, 90, 46}));
         },
         1.0, 15},
        {"command button sized by its label", [] { return button(0); }, {43, 55, 71, 80},
         [](const uir::ControlRecord& c) { EXPECT_EQ(c.label_rect, (Rect16{47, 59, 67, 76})); }},
        {"command button sized by visible_width", [] { return button(13); }, {43, 55, 159, 80},
         [](const uir::ControlRecord& c) { EXPECT_EQ(c.label_rect, (Rect16{47, 59, 155, 76})); }},
        {"LED on a square-pixel display", [] { return make_control(ControlType::Led, uir::LedAttributes{}); },
         {40, 30, 55, 45}},
        {"toggle button with wide pixels", [] { return make_control(ControlType::ToggleButton, uir::ToggleButtonAttributes{}); },
         {40, 30, 60, 45}, [](const uir::ControlRecord&) {}, 640.0 / 350.0 / (4.0 / 3.0)},
        {"numeric bar with labels and readout", [] { return numeric_bar(0x03, 5); }, {12, 29, 60, 148},
         [](const uir::ControlRecord& c) {
             const auto& n = attr<uir::NumericBarAttributes>(c);
             EXPECT_EQ(n.bar_rect, (Rect16{40, 29, 60, 128}));
             EXPECT_EQ(n.readout_rect, (Rect16{17, 131, 60, 148}));
         }},
        {"numeric bar with a readout only", [] { return numeric_bar(0x01, 6); }, {9, 29, 60, 148}},
        {"numeric bar alone", [] { return numeric_bar(0, 6); }, {40, 29, 60, 128}},
        {"text message as wide as its text", [] { return message("Hello", 0, 0); }, {40, 30, 79, 45}},
        {"text message centred", [] { return message("Hello", 0x01, 0); }, {20, 30, 59, 45}},
        {"framed text message cut to visible_width", [] { return message("Hello", 0x02, 3); }, {38, 28, 65, 47},
         [](const uir::ControlRecord& c) { EXPECT_EQ(attr<uir::TextMessageAttributes>(c).text, "Hel"); }},
        {"empty text message is visible_width wide", [] { return message("", 0, 4); }, {40, 30, 71, 45}},
        {"list box grows by its scroll bar", test::blank_list_box, {37, 27, 138, 96},
         [](const uir::ControlRecord& c) {
             EXPECT_EQ(attr<uir::ListBoxAttributes>(c).list_rect, (Rect16{40, 30, 119, 93}));
         }},
        {"list box scroll bar width follows the aspect ratio", test::blank_list_box, {37, 27, 143, 96},
         [](const uir::ControlRecord&) {}, 640.0 / 350.0 / (4.0 / 3.0)},
        {"picture",
         [] {
             uir::PictureAttributes p;
             p.image_width = 30;
             p.image_height = 20;
             return make_control(ControlType::Picture, p);
         },
         {40, 30, 69, 49}},
        {"text box",
         [] {
             uir::TextBoxAttributes t;
             t.visible_width = 10;
             t.row_count = 3;
             return make_control(ControlType::TextBox, t);
         },
         {37, 27, 122, 80},
         [](const uir::ControlRecord& c) {
             EXPECT_EQ(attr<uir::TextBoxAttributes>(c).scroll_rect, (Rect16{40, 46, 119, 77}));
         }},
        {"decoration takes its size from the label position",
         [] {
             auto c = make_control(ControlType::Decoration, std::monostate{});
             c.label_x = 50;
             c.label_y = 20;
             return c;
         },
         {40, 30, 90, 50}},
        {"unknown type is not laid out", [] { return make_control(static_cast<ControlType>(99), std::monostate{}); },
         {0, 0, 0, 0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Panel panel(c.aspect, c.font_height);
        uir::ControlRecord control = c.make();
        lay_out_control(control, panel.env());
        EXPECT_EQ(control.control_rect, c.control_rect);
        c.check_more(control);
    }
}

}  // namespace layout_cases

namespace drawing_cases {

Rect rect(const uir::Rect16& r) { return {r.left, r.top, r.right, r.bottom}; }

bool inside(const Rect& inner, const Rect& outer) {
    return inner.left >= outer.left && inner.top >= outer.top && inner.right <= outer.right &&
           inner.bottom <= outer.bottom;
}

uir::ControlRecord slide() {
    uir::SlideAttributes s;
    s.item_count = 4;
    s.items = {test::item("a", 0), test::item("b", 1), test::item("c", 2), test::item("d", 3)};
    s.marker_colour = 12;
    s.text_colour = 0;
    return make_control(ControlType::Slide, s);
}

uir::ControlRecord ring() {
    uir::RingAttributes r;
    r.visible_width = 6;
    r.item_count = 3;
    r.items = {test::item("one", 1), test::item("two", 2), test::item("three", 3)};
    r.background_colour = 15;
    r.text_colour = 1;
    return make_control(ControlType::Ring, r);
}

uir::ControlRecord binary_switch() {
    uir::BinarySwitchAttributes s;
    s.on_label = "On";
    s.off_label = "Off";
    s.body_colour = 8;
    s.lever_colour = 14;
    return make_control(ControlType::BinarySwitch, s);
}

uir::ControlRecord led() {
    uir::LedAttributes l;
    l.on_colour = 12;
    l.off_colour = 4;
    return make_control(ControlType::Led, l);
}

uir::ControlRecord toggle() {
    uir::ToggleButtonAttributes t;
    t.face_colour = 3;
    t.inner_colour = 11;
    return make_control(ControlType::ToggleButton, t);
}

uir::ControlRecord list_box() {
    uir::ListBoxAttributes l;
    l.row_count = 3;
    l.visible_width = 8;
    l.item_count = 6;
    l.capacity = 6;
    for (const char* t : {"alpha", "beta", "gamma", "delta", "eps", "zeta"}) l.item_texts.push_back(std::string(t));
    l.background_colour = 15;
    l.text_colour = 0;
    return make_control(ControlType::ListBox, l);
}

uir::ControlRecord message(std::uint8_t flags) {
    uir::TextMessageAttributes m;
    m.message_flags = flags;
    m.text_colour = 1;
    return make_control(ControlType::TextMessage, m);
}

// A control drawn with value `from` and then changed to `to` through its
// value operation must look exactly like one drawn in full with `to`, and
// only pixels inside `changed` may have moved.
struct PartialCase {
    const char* name;
    std::function<uir::ControlRecord()> make;
    ControlValue from;
    ControlValue to;
    std::function<Rect(const uir::ControlRecord&)> changed;
};

TEST(ControlDrawing, PartialRedrawMatchesAFullDrawAndTouchesOnlyTheChange) {
    auto whole = [](const uir::ControlRecord& c) { return rect(c.control_rect); };
    auto track = [](const uir::ControlRecord& c) { return rect(std::get<uir::SlideAttributes>(c.attributes).track_rect); };
    auto ring_box = [](const uir::ControlRecord& c) { return rect(std::get<uir::RingAttributes>(c.attributes).text_rect); };
    auto switch_body = [](const uir::ControlRecord& c) {
        return rect(std::get<uir::BinarySwitchAttributes>(c.attributes).body_rect);
    };
    auto bar_and_readout = [](const uir::ControlRecord& c) {
        const auto& n = std::get<uir::NumericBarAttributes>(c.attributes);
        return Rect{n.readout_rect.left, n.bar_rect.top, n.bar_rect.right, n.readout_rect.bottom};
    };
    auto list_and_bar = [](const uir::ControlRecord& c) {
        const auto& l = std::get<uir::ListBoxAttributes>(c.attributes);
        return Rect{l.list_rect.left, l.list_rect.top, c.control_rect.right, l.list_rect.bottom};
    };
    const std::vector<PartialCase> cases = {
        {"slide marker moves down", slide, 0LL, 3LL, track},
        {"slide marker moves up", slide, 2LL, 1LL, track},
        {"ring label", ring, 0LL, 2LL, ring_box},
        {"binary switch lever", binary_switch, 1LL, 0LL, switch_body},
        {"LED lights", led, 0LL, 1LL, whole},
        {"LED goes dark", led, 1LL, 0LL, whole},
        {"toggle button pushed in", toggle, 0LL, 1LL, whole},
        {"numeric bar grows", test::labelled_numeric_bar, 10.0, 70.0, bar_and_readout},
        {"numeric bar shrinks", test::labelled_numeric_bar, 70.0, 10.0, bar_and_readout},
        {"numeric bar beyond its maximum", test::labelled_numeric_bar, 70.0, 170.0, bar_and_readout},
        {"list box selection inside the rows", list_box, 0LL, 2LL, list_and_bar},
        {"list box selection scrolls the rows", list_box, 0LL, 5LL, list_and_bar},
        {"shorter text message", [] { return message(0); }, std::string("Hello world"), std::string("Hi"), whole},
        {"framed text message", [] { return message(0x02); }, std::string("Hello"), std::string("Bye"), whole},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Panel drawn;
        auto control = c.make();
        ControlState state;
        lay_out_control(control, drawn.env());
        ASSERT_EQ(code(set_value(drawn.env(), control, state, c.from)), 0);
        draw_control(drawn.env(), control, state, true, false);
        const platform::Surface before = drawn.surface;
        const Rect allowed = c.changed(control);  // before a text message is laid out anew
        ASSERT_EQ(code(set_value(drawn.env(), control, state, c.to)), 0);

        Panel fresh;
        auto reference = c.make();
        ControlState reference_state;
        lay_out_control(reference, fresh.env());
        ASSERT_EQ(code(set_value(fresh.env(), reference, reference_state, c.to)), 0);
        draw_control(fresh.env(), reference, reference_state, true, false);

        EXPECT_EQ(test::difference(drawn.surface, fresh.surface), Rect{});
        const Rect moved = test::difference(before, drawn.surface);
        EXPECT_FALSE(moved.empty());
        EXPECT_TRUE(inside(moved, allowed)) << moved.left << "," << moved.top << "," << moved.right << ","
                                            << moved.bottom;
    }
}

TEST(ControlDrawing, HiddenControlsDrawNothing) {
    Panel panel;
    auto c = slide();
    c.label = "Hidden";
    c.control_flags |= uir::control_hidden;
    lay_out_control(c, panel.env());
    const platform::Surface before = panel.surface;
    ControlState state;
    draw_control(panel.env(), c, state, true, true);
    EXPECT_EQ(test::difference(before, panel.surface), Rect{});
}

// A decoration and a control of an unknown type both come without an
// attribute record; the kit draws the decoration's frame and nothing of the
// other, though its label and position are the same.
TEST(ControlDrawing, ADecorationDrawsItsFrameAndAnUnknownTypeNothing) {
    struct Case {
        const char* name;
        ControlType type;
        bool drawn;
    };
    const Case cases[] = {
        {"decoration", ControlType::Decoration, true},
        {"unknown type", static_cast<ControlType>(99), false},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        Panel panel;
        auto c = make_control(k.type, std::monostate{});
        c.label = "Frame";
        c.label_x = 50;
        c.label_y = 20;
        lay_out_control(c, panel.env());
        const platform::Surface before = panel.surface;
        ControlState state;
        draw_control(panel.env(), c, state, true, false);
        EXPECT_EQ(test::difference(before, panel.surface), (k.drawn ? Rect{40, 30, 90, 50} : Rect{}));
    }
}

}  // namespace drawing_cases

namespace input_cases {

uir::ControlRecord slide(int state) {
    uir::SlideAttributes s;
    s.item_count = 4;
    s.items = {test::item("low", 0), test::item("medium", 1), test::item(" high", 2), test::item("max", 3)};
    s.state = static_cast<std::uint8_t>(state);
    return make_control(ControlType::Slide, s);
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

using test::state_of;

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
        {"ring Down at its last item wraps to 0", [] { return test::four_item_ring(3); }, keys::down, 0, true},
        {"ring Up at its first item wraps to the last", [] { return test::four_item_ring(0); }, keys::up, 3, true},
        {"ring Home", [] { return test::four_item_ring(2); }, keys::home, 0, true},
        {"ring search finds the next match after the chosen one", [] { return test::four_item_ring(2); }, 'm', 3, true},
        {"ring search wraps around", [] { return test::four_item_ring(3); }, 'm', 1, true},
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
        {"ring up arrow wraps", [] { return test::four_item_ring(0); }, 25, 30, 3, true},
        {"ring down arrow steps", [] { return test::four_item_ring(0); }, 25, 44, 1, true},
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

}  // namespace input_cases

namespace values_cases {

using test::limited_entry;
using test::value_entry;

uir::ControlRecord ring(int count) {
    uir::RingAttributes r;
    r.item_count = static_cast<std::uint8_t>(count);
    for (int i = 0; i < count; ++i) r.items.push_back(test::item("item " + std::to_string(i), 10 * i));
    r.state = 1;
    return make_control(ControlType::Ring, r);
}

uir::ControlRecord list_box(std::vector<std::string> items) {
    uir::ListBoxAttributes l;
    l.row_count = 3;
    l.visible_width = 10;
    l.item_count = static_cast<std::int16_t>(items.size());
    l.capacity = l.item_count;
    for (auto& t : items) l.item_texts.push_back(t);
    return make_control(ControlType::ListBox, l);
}

uir::ControlRecord binary_switch() {
    uir::BinarySwitchAttributes s;
    s.on_value = ValueSlot::from_integer(7);
    s.off_value = ValueSlot::from_integer(-3);
    return make_control(ControlType::BinarySwitch, s);
}

struct ValueCase {
    const char* name;
    std::function<uir::ControlRecord()> make;
    std::optional<ControlValue> set;  // nullopt: only get
    int set_result;
    int get_result;
    ControlValue expected;  // what get yields when it succeeds
    std::string text;       // value_text afterwards
};

TEST(ControlValues, SetAndGetFollowTheType) {
    const std::vector<ValueCase> cases = {
        {"entry double, padded to max_length", [] { return value_entry(DataType::Double, 8); }, 12.5, 0, 0, 12.5, "12.50"},
        {"entry double too long becomes hashes", [] { return value_entry(DataType::Double, 6); }, 123456.0,
         code(KitResult::ValueOutOfRange), code(KitResult::ValueOutOfRange), 0.0, "######"},
        {"entry out of range is refused and unchanged", [] { return limited_entry(0.0, 10.0); }, 11.0,
         code(KitResult::ValueOutOfRange), 0, 5.0, "5.00"},
        {"entry within limits", [] { return limited_entry(0.0, 10.0); }, 10.0, 0, 0, 10.0, "10.00"},
        {"entry integer refuses more than 16 bits", [] { return value_entry(DataType::Integer, 8, "1"); }, 70000LL,
         code(KitResult::ValueOutOfRange), 0, 1LL, "1"},
        {"entry single refuses what a float cannot hold", [] { return value_entry(DataType::Single, 12, "1"); }, 1e39,
         code(KitResult::ValueOutOfRange), 0, 1.0, "1"},
        {"entry hexadecimal reads unsigned",
         [] {
             auto c = value_entry(DataType::Integer, 6, "FFFF");
             std::get<uir::EntryAttributes>(c.attributes).number_format = 1;
             return c;
         },
         std::nullopt, 0, 0, 65535LL, "FFFF"},
        {"entry text that does not convert", [] { return value_entry(DataType::Double, 8, "12.5 abc"); }, std::nullopt, 0,
         code(KitResult::ValueOutOfRange), 0.0, "12.5 abc"},
        {"entry string cut to max_length, read without blanks", [] { return value_entry(DataType::String, 4); },
         std::string("abcdef"), 0, 0, std::string("abcd"), "abcd"},
        {"numeric readout shows a text in place of its number",
         [] {
             auto c = value_entry(DataType::Double, 7);
             c.control_flags = uir::control_enabled | uir::control_mode_bits(uir::ControlMode::DisplayOnly);
             return c;
         },
         std::string("no value here"), 0, code(KitResult::ValueOutOfRange), 0.0, "no valu"},
        {"editable numeric entry refuses a text", [] { return value_entry(DataType::Double, 8, "1"); }, std::string("x"),
         code(KitResult::WrongControlType), 0, 1.0, "1"},
        {"entry string refuses a number", [] { return value_entry(DataType::String, 4); }, 1.0,
         code(KitResult::WrongControlType), 0, std::string(""), ""},
        {"binary switch: nonzero is on", binary_switch, 5LL, 0, 0, 7LL, "1"},
        {"binary switch: zero is off", binary_switch, 0.0, 0, 0, -3LL, "0"},
        {"slide index gives the item value",
         [] {
             uir::SlideAttributes s;
             s.item_count = 3;
             s.items = {test::item("lo", 1), test::item("mid", 2), test::item("hi", 3)};
             return make_control(ControlType::Slide, s);
         },
         2LL, 0, 0, 3LL, "hi"},
        {"ring index 5 of 5 is out of range, ring unchanged", [] { return ring(5); }, 5LL,
         code(KitResult::ValueOutOfRange), 0, 10LL, "item 1"},
        {"ring negative index", [] { return ring(5); }, -1LL, code(KitResult::ValueOutOfRange), 0, 10LL, "item 1"},
        {"ring last index", [] { return ring(5); }, 4LL, 0, 0, 40LL, "item 4"},
        {"command button: no set, get gives 0",
         [] { return make_control(ControlType::CommandButton, uir::CommandButtonAttributes{}); }, 1LL,
         code(KitResult::WrongControlType), 0, 0LL, ""},
        {"LED stores 1 for nonzero", [] { return make_control(ControlType::Led, uir::LedAttributes{}); }, 3LL, 0, 0,
         1LL, "1"},
        {"toggle button", [] { return make_control(ControlType::ToggleButton, uir::ToggleButtonAttributes{}); }, 1LL, 0,
         0, 1LL, "1"},
        {"text message keeps the text without trailing blanks",
         [] { return make_control(ControlType::TextMessage, uir::TextMessageAttributes{}); }, std::string("abc   "), 0,
         0, std::string("abc"), "abc"},
        {"list box index selects the item", [] { return list_box({"one", "two  ", "three"}); }, 1LL, 0, 0,
         std::string("two"), "two"},
        {"list box index past the end", [] { return list_box({"one"}); }, 1LL, code(KitResult::ValueOutOfRange), 0,
         std::string("one"), "one"},
        {"empty list box has no value", [] { return list_box({}); }, std::nullopt, 0, code(KitResult::WrongControlType),
         std::string(""), ""},
        {"text box appends but has no value",
         [] {
             uir::TextBoxAttributes t;
             t.row_count = 2;
             return make_control(ControlType::TextBox, t);
         },
         std::string("line"), 0, code(KitResult::WrongControlType), 0LL, "line"},
        {"picture has no value", [] { return make_control(ControlType::Picture, uir::PictureAttributes{}); }, 1LL,
         code(KitResult::WrongControlType), code(KitResult::WrongControlType), 0LL, ""},
        {"graph has no value", [] { return make_control(ControlType::Graph, uir::GraphAttributes{}); }, 1LL,
         code(KitResult::WrongControlType), code(KitResult::WrongControlType), 0LL, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Panel panel;
        auto control = c.make();
        ControlState state;
        if (c.set) {
            EXPECT_EQ(code(set_value(panel.env(), control, state, *c.set)), c.set_result);
        }
        ControlValue got = std::string("untouched");
        EXPECT_EQ(code(get_value(control, state, got)), c.get_result);
        if (c.get_result == 0) {
            EXPECT_EQ(got, c.expected);
        }
        EXPECT_EQ(value_text(control, state), c.text);
    }
}

TEST(ControlValues, ResetGivesTheDefaults) {
    Panel panel;
    ControlState state;

    auto e = value_entry(DataType::Double, 6, "1.00");
    auto& ea = std::get<uir::EntryAttributes>(e.attributes);
    ea.default_value = ValueSlot::from_double(2.5);
    EXPECT_EQ(code(reset_value(panel.env(), e, state)), 0);
    EXPECT_EQ(ea.text_buffer, "2.50  ");
    EXPECT_EQ(ea.current_value.as_double(), 2.5);
    ea.limit_flags |= uir::limit_no_default;
    EXPECT_EQ(code(reset_value(panel.env(), e, state)), 0);
    EXPECT_EQ(ea.text_buffer, "      ");

    auto r = ring(5);
    std::get<uir::RingAttributes>(r.attributes).default_state = 3;
    EXPECT_EQ(code(reset_value(panel.env(), r, state)), 0);
    EXPECT_EQ(std::get<uir::RingAttributes>(r.attributes).state, 3);

    auto l = list_box({"a", "b", "c", "d", "e"});
    auto& la = std::get<uir::ListBoxAttributes>(l.attributes);
    la.top_item = 2;
    la.selected_item = 4;
    EXPECT_EQ(code(reset_value(panel.env(), l, state)), 0);
    EXPECT_EQ(la.top_item, 0);
    EXPECT_EQ(la.selected_item, 0);

    uir::TextBoxAttributes t;
    t.row_count = 2;
    auto box = make_control(ControlType::TextBox, t);
    set_value(panel.env(), box, state, std::string("a\nb\nc"));
    EXPECT_EQ(code(reset_value(panel.env(), box, state)), 0);
    const auto& ta = std::get<uir::TextBoxAttributes>(box.attributes);
    EXPECT_TRUE(ta.lines.empty());
    EXPECT_EQ(ta.line_count, 0);
    EXPECT_EQ(ta.scroll_pending, 0);

    for (auto type : {ControlType::CommandButton, ControlType::TextMessage, ControlType::Picture}) {
        auto other = make_control(type, std::monostate{});
        EXPECT_EQ(code(reset_value(panel.env(), other, state)), code(KitResult::WrongControlType));
    }
}

}  // namespace values_cases

}  // namespace
}  // namespace endplate::ui
