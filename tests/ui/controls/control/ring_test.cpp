// The ring and its popup list.

#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "platform/backends/keycodes.h"
#include "tests/ui/controls/control/control_fixture.h"
#include "ui/controls/control/ring.h"

namespace endplate::ui {
namespace {

namespace keys = platform::keys;
using platform::InputEvent;
using test::Panel;
using test::make_control;
using uir::ControlType;
using uir::DataType;

using test::state_of;

TEST(ControlKeys, EmptyRingCannotBeOperated) {
    Panel panel;
    uir::RingAttributes r;
    auto c = make_control(ControlType::Ring, r);
    ControlState state;
    EXPECT_FALSE(control_key(panel.env(), c, state, keys::down).handled);
    EXPECT_FALSE(control_key(panel.env(), c, state, keys::space).handled);
}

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
        auto c = test::four_item_ring(1);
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
    auto c = test::four_item_ring(1);
    lay_out_control(c, panel.env());
    ControlState state;
    EXPECT_FALSE(control_key(panel.env(), c, state, keys::space).report);
    EXPECT_FALSE(control_mouse_press(panel.env(), c, state, 50, 35).report);
    EXPECT_EQ(state_of(c), 1);
    EXPECT_EQ(panel.restores, 0);
}

}  // namespace
}  // namespace endplate::ui
