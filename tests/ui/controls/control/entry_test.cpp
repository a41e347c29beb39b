// The entry control.

#include <gtest/gtest.h>

#include <vector>

#include "platform/backends/keycodes.h"
#include "tests/ui/controls/control/control_fixture.h"
#include "ui/controls/control/entry.h"

namespace endplate::ui {
namespace {

namespace keys = platform::keys;
using platform::InputEvent;
using platform::Rect;
using test::Panel;
using test::make_control;
using uir::ControlType;
using uir::DataType;
using uir::ValueSlot;

namespace input_cases {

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

}  // namespace input_cases

namespace drawing_cases {

TEST(ControlDrawing, EntryShowsItsScrolledTextAndABlockCursorWhileFocused) {
    uir::EntryAttributes e;
    e.data_type = DataType::String;
    e.max_length = 8;
    e.visible_width = 4;
    e.text_buffer = "abcdefgh";
    e.background_colour = 15;
    e.text_colour = 0;
    auto make = [&] { return make_control(ControlType::EntryControl, e); };

    Panel plain, focused;
    auto a = make(), b = make();
    ControlState sa, sb;
    sa.entry.scroll = sb.entry.scroll = 3;
    sa.entry.cursor = sb.entry.cursor = 5;
    lay_out_control(a, plain.env());
    lay_out_control(b, focused.env());
    draw_control(plain.env(), a, sa, true, false);
    draw_control(focused.env(), b, sb, true, true);
    EXPECT_TRUE(test::shows_text(plain.surface, plain.fonts->slot(0), 40, 30, "defg", 0));
    // The cursor's cell is the third one shown.
    EXPECT_EQ(test::difference(plain.surface, focused.surface), (Rect{56, 30, 63, 45}));
    EXPECT_EQ(focused.surface.pixel(56, 30), 15 ^ 15);

    Panel display_only;
    auto d = make();
    d.control_flags = uir::control_enabled | uir::control_mode_bits(uir::ControlMode::DisplayOnly);
    ControlState sd = sa;
    lay_out_control(d, display_only.env());
    draw_control(display_only.env(), d, sd, true, true);
    EXPECT_EQ(test::difference(plain.surface, display_only.surface), Rect{});  // no cursor
}

}  // namespace drawing_cases

namespace values_cases {

using test::limited_entry;
using test::value_entry;

TEST(ControlValues, EntryTextIsPaddedWithBlanks) {
    Panel panel;
    auto c = value_entry(DataType::Integer, 6);
    ControlState state;
    ASSERT_EQ(code(set_value(panel.env(), c, state, -42LL)), 0);
    EXPECT_EQ(std::get<uir::EntryAttributes>(c.attributes).text_buffer, "-42   ");
}

TEST(ControlValues, CheckEntryMarksEmptyTextsAndStoresValidValues) {
    struct Case {
        const char* name;
        std::string text;
        std::uint16_t flags;
        bool valid;
        bool found_empty;
    };
    const Case cases[] = {
        {"blank text invalid without bit 3", "      ", 0, false, true},
        {"blank text valid with bit 3", "      ", uir::limit_empty_valid, true, true},
        {"number within limits", " 7    ", 0, true, false},
        {"number above the maximum", " 70   ", 0, false, false},
        {"text that does not convert", "7x", 0, false, false},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        auto c = limited_entry(0.0, 10.0);
        auto& e = std::get<uir::EntryAttributes>(c.attributes);
        e.text_buffer = k.text;
        e.limit_flags = static_cast<std::uint16_t>(k.flags | (k.found_empty ? 0 : uir::limit_found_empty));
        e.current_value = ValueSlot::from_double(-1.0);
        ControlState state;
        EXPECT_EQ(check_entry(e, state), k.valid);
        EXPECT_EQ((e.limit_flags & uir::limit_found_empty) != 0, k.found_empty);
        EXPECT_EQ(e.current_value.as_double(), k.valid && !k.found_empty ? 7.0 : -1.0);
    }
}

// The value check keeps what it converted; whatever changes the text after
// it must be read from the new text, not from the kept value.
TEST(ControlValues, GetAfterTheCheckFollowsEveryLaterChangeOfTheText) {
    struct Case {
        const char* name;
        std::function<void(const ControlEnv&, uir::ControlRecord&, ControlState&)> after_check;
        double expected;
    };
    const Case cases[] = {
        {"nothing changed: the checked value", [](auto&, auto&, auto&) {}, 7.0},
        {"a typed digit", [](const ControlEnv& env, auto& c, auto& s) {
             focus_arrived(c, s);
             control_key(env, c, s, platform::keys::end);
             control_key(env, c, s, '5');
         }, 75.0},
        {"a value set by the program", [](const ControlEnv& env, auto& c, auto& s) { set_value(env, c, s, 3.0); }, 3.0},
        {"a reset to the default", [](const ControlEnv& env, auto& c, auto& s) { reset_value(env, c, s); }, 1.0},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        Panel panel;
        auto c = limited_entry(0.0, 100.0);
        auto& e = std::get<uir::EntryAttributes>(c.attributes);
        e.default_value = ValueSlot::from_double(1.0);
        e.text_buffer = "7       ";
        ControlState state;
        ASSERT_TRUE(check_entry(e, state));
        k.after_check(panel.env(), c, state);
        ControlValue v;
        ASSERT_EQ(code(get_value(c, state, v)), 0);
        EXPECT_EQ(std::get<double>(v), k.expected);
    }
}

// A typed comma is the decimal point of a real number; an integer refuses it.
TEST(EntryEditing, ACommaTypedIntoARealIsItsPoint) {
    struct Case {
        const char* name;
        DataType type;
        std::string shown;
        ControlValue value;
    };
    const Case cases[] = {
        {"Double", DataType::Double, "0.5", 0.5},
        {"Single", DataType::Single, "0.5", 0.5},
        {"Integer refuses it", DataType::Integer, "05", 5LL},
        {"Long refuses it", DataType::Long, "05", 5LL},
        {"String keeps it", DataType::String, "0,5", std::string("0,5")},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        Panel panel;
        auto c = value_entry(k.type, 6);
        ControlState state;
        focus_arrived(c, state);
        for (char ch : std::string("0,5")) control_key(panel.env(), c, state, static_cast<unsigned char>(ch));
        EXPECT_EQ(uir::trim_trailing_blanks(std::get<uir::EntryAttributes>(c.attributes).text_buffer), k.shown);
        ControlValue v;
        ASSERT_EQ(code(get_value(c, state, v)), 0);
        EXPECT_EQ(v, k.value);
    }
}

}  // namespace values_cases

}  // namespace
}  // namespace endplate::ui
