// The command button.

#include <gtest/gtest.h>

#include "tests/ui/controls/control/control_fixture.h"

namespace endplate::ui {
namespace {

using platform::InputEvent;
using test::Panel;
using test::make_control;
using uir::ControlType;
using uir::DataType;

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

}  // namespace
}  // namespace endplate::ui
