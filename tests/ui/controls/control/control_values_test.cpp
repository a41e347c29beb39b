#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <vector>

#include "tests/ui/controls/control/control_fixture.h"
#include "ui/controls/control/entry.h"
#include "ui/controls/control/list_box.h"

namespace endplate::ui {
namespace {

using test::make_control;
using test::Panel;
using uir::ControlType;
using uir::DataType;
using uir::ValueSlot;

uir::ControlRecord entry(DataType type, int max_length, std::string text = {}) {
    uir::EntryAttributes e;
    e.data_type = type;
    e.max_length = static_cast<std::uint8_t>(max_length);
    e.visible_width = static_cast<std::uint8_t>(max_length);
    e.precision = 2;
    e.limit_flags = uir::limit_no_minimum | uir::limit_no_maximum;
    text.resize(static_cast<std::size_t>(max_length), ' ');
    e.text_buffer = text;
    return make_control(ControlType::EntryControl, e);
}

uir::ControlRecord limited_entry(double minimum, double maximum) {
    auto c = entry(DataType::Double, 8, "5.00");
    auto& e = std::get<uir::EntryAttributes>(c.attributes);
    e.limit_flags = 0;
    e.minimum = ValueSlot::from_double(minimum);
    e.maximum = ValueSlot::from_double(maximum);
    return c;
}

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
        {"entry double, padded to max_length", [] { return entry(DataType::Double, 8); }, 12.5, 0, 0, 12.5, "12.50"},
        {"entry double too long becomes hashes", [] { return entry(DataType::Double, 6); }, 123456.0,
         code(KitResult::ValueOutOfRange), code(KitResult::ValueOutOfRange), 0.0, "######"},
        {"entry out of range is refused and unchanged", [] { return limited_entry(0.0, 10.0); }, 11.0,
         code(KitResult::ValueOutOfRange), 0, 5.0, "5.00"},
        {"entry within limits", [] { return limited_entry(0.0, 10.0); }, 10.0, 0, 0, 10.0, "10.00"},
        {"entry integer refuses more than 16 bits", [] { return entry(DataType::Integer, 8, "1"); }, 70000LL,
         code(KitResult::ValueOutOfRange), 0, 1LL, "1"},
        {"entry single refuses what a float cannot hold", [] { return entry(DataType::Single, 12, "1"); }, 1e39,
         code(KitResult::ValueOutOfRange), 0, 1.0, "1"},
        {"entry hexadecimal reads unsigned",
         [] {
             auto c = entry(DataType::Integer, 6, "FFFF");
             std::get<uir::EntryAttributes>(c.attributes).number_format = 1;
             return c;
         },
         std::nullopt, 0, 0, 65535LL, "FFFF"},
        {"entry text that does not convert", [] { return entry(DataType::Double, 8, "12.5 abc"); }, std::nullopt, 0,
         code(KitResult::ValueOutOfRange), 0.0, "12.5 abc"},
        {"entry string cut to max_length, read without blanks", [] { return entry(DataType::String, 4); },
         std::string("abcdef"), 0, 0, std::string("abcd"), "abcd"},
        {"numeric readout shows a text in place of its number",
         [] {
             auto c = entry(DataType::Double, 7);
             c.control_flags = uir::control_enabled | uir::control_mode_bits(uir::ControlMode::DisplayOnly);
             return c;
         },
         std::string("no value here"), 0, code(KitResult::ValueOutOfRange), 0.0, "no valu"},
        {"editable numeric entry refuses a text", [] { return entry(DataType::Double, 8, "1"); }, std::string("x"),
         code(KitResult::WrongControlType), 0, 1.0, "1"},
        {"entry string refuses a number", [] { return entry(DataType::String, 4); }, 1.0,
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

TEST(ControlValues, EntryTextIsPaddedWithBlanks) {
    Panel panel;
    auto c = entry(DataType::Integer, 6);
    ControlState state;
    ASSERT_EQ(code(set_value(panel.env(), c, state, -42LL)), 0);
    EXPECT_EQ(std::get<uir::EntryAttributes>(c.attributes).text_buffer, "-42   ");
}

TEST(ControlValues, ResetGivesTheDefaults) {
    Panel panel;
    ControlState state;

    auto e = entry(DataType::Double, 6, "1.00");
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

// --- text box append -------------------------------------------------------

std::vector<std::string> lines_after(int row_count, const std::vector<std::string>& appends) {
    Panel panel;
    uir::TextBoxAttributes t;
    t.row_count = static_cast<std::uint8_t>(row_count);
    t.visible_width = 20;
    auto c = make_control(ControlType::TextBox, t);
    ControlState state;
    for (const auto& text : appends) EXPECT_EQ(code(set_value(panel.env(), c, state, text)), 0);
    const auto& box = std::get<uir::TextBoxAttributes>(c.attributes);
    EXPECT_EQ(static_cast<std::size_t>(box.line_count), box.lines.size());
    return box.lines;
}

TEST(TextBoxAppend, CutsTextIntoLinesAndKeepsTheLastRows) {
    using Lines = std::vector<std::string>;
    struct Case {
        const char* name;
        int row_count;
        Lines appends;
        Lines expected;
    };
    const std::string long_line(250, 'x');
    const std::vector<Case> cases = {
        {"three appends into two rows keep the last two", 2, {"first", "second", "third"}, {"second", "third"}},
        {"three appends into one row keep the last", 1, {"first", "second", "third"}, {"third"}},
        {"a line feed ends a line and starts another", 3, {"a\nb"}, {"a", "b"}},
        {"a closing line feed adds an empty line", 3, {"a\n"}, {"a", ""}},
        {"an empty text is an empty line", 3, {""}, {""}},
        {"a tab is exactly eight blanks", 3, {"a\tb", "\tc"}, {"a        b", "        c"}},
        {"carriage returns and control characters are dropped", 3, {"a\r\x01" "b"}, {"ab"}},
        {"trailing blanks are removed", 3, {"ab   ", "   "}, {"ab", ""}},
        {"NUL ends the text", 3, {std::string("ab\0cd", 5)}, {"ab"}},
        {"a 250-character line keeps 200, the rest up to the line feed is lost", 3, {long_line + "\nnext"},
         {std::string(200, 'x'), "next"}},
        {"a long line without line feed is one line", 3, {long_line}, {std::string(200, 'x')}},
        {"characters above 127 are kept", 3, {"\xB0" "C"}, {"\xB0" "C"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(lines_after(c.row_count, c.appends), c.expected);
    }
}

TEST(TextBoxAppend, BelRingsOnStandardOutput) {
    testing::internal::CaptureStdout();
    const auto lines = lines_after(2, {"ring\a!"});
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "\a");
    EXPECT_EQ(lines, (std::vector<std::string>{"ring!"}));
}

// --- list box selection ----------------------------------------------------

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

// --- numeric bar -----------------------------------------------------------

uir::ControlRecord numeric_bar(double minimum, double maximum, double span) {
    uir::NumericBarAttributes n;
    n.data_type = DataType::Double;
    n.bar_flags = 0x01;
    n.visible_width = 5;
    n.precision = 1;
    n.bar_height = 52;  // bar_rect rows 29 to 80: 49 rows inside
    n.minimum = ValueSlot::from_double(minimum);
    n.maximum = ValueSlot::from_double(maximum);
    n.span = ValueSlot::from_double(span);
    n.background_colour = 0;
    n.fill_colour = 4;
    n.text_colour = 15;
    return make_control(ControlType::NumericBar, n);
}

TEST(NumericBar, FillFollowsTheValueWithinTheLimits) {
    struct Case {
        const char* name;
        double span;
        double value;
        int fill_offset;
        std::uint8_t range_bits;
    };
    const Case cases[] = {
        {"half way", 100.0, 50.0, -25, 0},
        {"a sliver rounds up", 100.0, 1.0, -1, 0},
        {"at the maximum", 100.0, 100.0, -49, 0},
        {"below the minimum is empty", 100.0, -5.0, 0, 0x04},
        {"above the maximum is full", 100.0, 200.0, -49, 0x08},
        {"a zero span gives an empty bar", 0.0, 50.0, 0, 0},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        Panel panel;
        auto c = numeric_bar(0.0, 100.0, k.span);
        lay_out_control(c, panel.env());
        ControlState state;
        ASSERT_EQ(code(set_value(panel.env(), c, state, k.value)), 0);
        const auto& n = std::get<uir::NumericBarAttributes>(c.attributes);
        EXPECT_EQ(n.fill_offset, k.fill_offset);
        EXPECT_EQ(n.bar_flags & 0x0C, k.range_bits);
        ControlValue got;
        ASSERT_EQ(code(get_value(c, state, got)), 0);
        EXPECT_EQ(std::get<double>(got), k.value);  // the value itself is kept
    }
}

}  // namespace
}  // namespace endplate::ui
