// The numeric bar.

#include <gtest/gtest.h>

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

TEST(ControlDrawing, NumericBarReadoutShowsTheValueOrRangeMarks) {
    struct Case {
        const char* name;
        double value;
        const char* readout;
    };
    const Case cases[] = {
        {"within range", 42.5, "42.5"},
        {"below the minimum", -1.0, "-----"},
        {"above the maximum", 101.0, "+++++"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        Panel panel;
        auto c = test::labelled_numeric_bar();
        lay_out_control(c, panel.env());
        ControlState state;
        ASSERT_EQ(code(set_value(panel.env(), c, state, k.value)), 0);
        draw_control(panel.env(), c, state, true, false);
        const auto& n = std::get<uir::NumericBarAttributes>(c.attributes);
        EXPECT_TRUE(test::shows_text(panel.surface, panel.fonts->slot(0), n.readout_rect.left + 2, n.readout_rect.top + 1,
                                     k.readout, 15));
    }
}

}  // namespace drawing_cases

namespace values_cases {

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

}  // namespace values_cases

}  // namespace
}  // namespace endplate::ui
