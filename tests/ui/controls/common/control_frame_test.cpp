// Labels: their rectangle and their look.

#include <gtest/gtest.h>

#include "tests/ui/controls/control/control_fixture.h"

namespace endplate::ui {
namespace {

using platform::Rect;
using test::Panel;
using test::make_control;
using uir::ControlType;
using uir::DataType;
using uir::Rect16;
using uir::ValueSlot;

namespace layout_cases {

using test::blank_entry;

TEST(ControlLayout, LabelRectangleFollowsTheTextOrIsZero) {
    Panel panel;
    auto labelled = blank_entry();
    labelled.label = "Name";
    labelled.label_x = 10;
    labelled.label_y = 12;
    lay_out_control(labelled, panel.env());
    EXPECT_EQ(labelled.label_rect, (Rect16{7, 11, 43, 28}));

    auto bare = blank_entry();
    bare.label_rect = {1, 2, 3, 4};
    lay_out_control(bare, panel.env());
    EXPECT_EQ(bare.label_rect, (Rect16{}));
}

}  // namespace layout_cases

namespace drawing_cases {

TEST(ControlDrawing, LabelShowsFocusBoxAndDimming) {
    struct Case {
        const char* name;
        std::uint16_t flags;
        bool focused;
        int corner;  // label_rect's top-left pixel
        int ink;     // colour of the label text
    };
    const int label_colour = 1;
    const Case cases[] = {
        {"plain label on the panel background", uir::control_enabled, false, Panel::background, label_colour},
        {"focused label is inverted", uir::control_enabled, true, label_colour, Panel::background},
        {"label box has a raised edge", uir::control_enabled | uir::control_label_box, false, 15, label_colour},
        {"disabled label is dimmed", 0, false, Panel::background, 8},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        Panel panel;
        auto c = make_control(ControlType::Led, uir::LedAttributes{});
        c.label = "Lamp";
        c.label_x = 10;
        c.label_y = 5;
        c.label_colour = label_colour;
        c.control_flags = k.flags;
        lay_out_control(c, panel.env());
        ControlState state;
        draw_control(panel.env(), c, state, true, k.focused);
        EXPECT_EQ(panel.surface.pixel(c.label_rect.left, c.label_rect.top), k.corner);
        EXPECT_TRUE(test::shows_text(panel.surface, panel.fonts->slot(0), 10, 5, "Lamp", k.ink));
    }
}

}  // namespace drawing_cases

}  // namespace
}  // namespace endplate::ui
