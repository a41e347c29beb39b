// The text box.

#include <gtest/gtest.h>

#include <vector>

#include "tests/ui/controls/control/control_fixture.h"

namespace endplate::ui {
namespace {

using platform::Rect;
using test::Panel;
using test::make_control;
using uir::ControlType;
using uir::DataType;
using uir::ValueSlot;

namespace drawing_cases {

uir::ControlRecord text_box(int rows) {
    uir::TextBoxAttributes t;
    t.row_count = static_cast<std::uint8_t>(rows);
    t.visible_width = 12;
    t.background_colour = 15;
    t.text_colour = 0;
    return make_control(ControlType::TextBox, t);
}

TEST(ControlDrawing, TextBoxAppendScrollsOrDrawsOnlyTheNewRow) {
    struct Case {
        const char* name;
        int rows;
        int lines_before;  // appended before the full drawing
        int changed_row;   // first row whose pixels may change
    };
    const Case cases[] = {
        {"full box scrolls up one line", 2, 2, 0},
        {"a one-row box is replaced", 1, 1, 0},
        {"room left: only the new row", 3, 1, 1},
    };
    const char* texts[] = {"first", "second", "third"};
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        Panel drawn;
        auto box = text_box(k.rows);
        ControlState state;
        lay_out_control(box, drawn.env());
        for (int i = 0; i < k.lines_before; ++i) set_value(drawn.env(), box, state, std::string(texts[i]));
        draw_control(drawn.env(), box, state, true, false);
        const platform::Surface before = drawn.surface;
        set_value(drawn.env(), box, state, std::string(texts[k.lines_before]));

        Panel fresh;
        auto reference = text_box(k.rows);
        ControlState reference_state;
        lay_out_control(reference, fresh.env());
        for (int i = 0; i <= k.lines_before; ++i) set_value(fresh.env(), reference, reference_state, std::string(texts[i]));
        draw_control(fresh.env(), reference, reference_state, true, false);

        EXPECT_EQ(test::difference(drawn.surface, fresh.surface), Rect{});
        const Rect moved = test::difference(before, drawn.surface);
        const int first_row_top = box.control_y + 16 * k.changed_row;
        EXPECT_GE(moved.top, first_row_top);
        EXPECT_LE(moved.bottom, box.control_y + 16 * k.rows - 1);
        EXPECT_TRUE(test::shows_text(drawn.surface, drawn.fonts->slot(0), box.control_x,
                                     box.control_y + 16 * std::min(k.lines_before, k.rows - 1),
                                     texts[k.lines_before], 0));
    }
}

}  // namespace drawing_cases

namespace values_cases {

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

}  // namespace values_cases

}  // namespace
}  // namespace endplate::ui
