#include <gtest/gtest.h>

#include <optional>
#include <vector>

#include "tests/ui/controls/menu/menu_fixture.h"

namespace endplate::ui::menu_test {
namespace {

using Kind = InputEvent::Kind;

// Where a scripted mouse event happens, in choosing_bar():
// menus 0 File, 1 Edit (disabled), 2 Run (no items), 3 Dead, 4 View.
struct Spot {
    enum class Where { Title, Item, Outside, EmptyBar, PullDownEdge } where;
    int menu = 0;
    int item = 0;
};

struct Step {
    Kind kind;
    Spot spot;
    std::optional<std::uint16_t> key = std::nullopt;  // a key instead of a mouse event
};

Spot title(int m) { return {Spot::Where::Title, m, 0}; }
Spot on_item(int m, int i) { return {Spot::Where::Item, m, i}; }
Spot outside() { return {Spot::Where::Outside}; }
Spot empty_bar() { return {Spot::Where::EmptyBar}; }
Spot pull_down_edge(int m) { return {Spot::Where::PullDownEdge, m, 0}; }
Step press(Spot s) { return {Kind::MouseDown, s}; }
Step move(Spot s) { return {Kind::MouseMove, s}; }
Step release(Spot s) { return {Kind::MouseUp, s}; }
Step typed(std::uint16_t k) { return {Kind::Key, {}, k}; }

InputEvent event_for(const MenuRig& rig, const Step& step) {
    if (step.key) return key(*step.key);
    const Spot& s = step.spot;
    switch (s.where) {
    case Spot::Where::Title: return rig.at_title(step.kind, s.menu);
    case Spot::Where::Item: return rig.at_item(step.kind, s.menu, s.item);
    case Spot::Where::Outside: return mouse(step.kind, 300, 400);
    case Spot::Where::EmptyBar: return mouse(step.kind, 600, 10);
    case Spot::Where::PullDownEdge: {
        const auto& m = rig.bar.menus[static_cast<std::size_t>(s.menu)];
        return mouse(step.kind, m.pull_down_x + 1, m.pull_down_y + 1);
    }
    }
    return {};
}

struct MouseCase {
    const char* name;
    std::vector<Step> steps;  // the first is offered to the bar, the last must close the menu
    std::optional<std::int16_t> expected;
};

TEST(MenuMouse, PressDragAndRelease) {
    const std::vector<MouseCase> cases = {
        {"drag to another title and release on an item",
         {press(title(0)), move(on_item(0, 0)), move(title(4)), move(on_item(4, 2)), release(on_item(4, 2))},
         1027},
        {"release on an item without a move before it", {press(title(0)), release(on_item(0, 3))}, 4},
        {"release outside closes without a choice", {press(title(0)), move(outside()), release(outside())},
         std::nullopt},
        {"dragging off and back to a title", {press(title(0)), move(outside()), move(title(0)), release(on_item(0, 0))},
         1},
        {"a disabled title does not open", {press(title(0)), move(title(1)), release(on_item(0, 2))}, 3},
        {"release on a disabled item keeps the menu open",
         {press(title(0)), release(on_item(0, 1)), typed(keys::esc)}, std::nullopt},
        {"release on the pull-down's edge keeps it open",
         {press(title(0)), release(pull_down_edge(0)), typed(keys::down), typed(keys::enter)}, 1},
        {"release on the title, then click an item",
         {press(title(0)), release(title(0)), move(on_item(0, 4)), press(on_item(0, 4)), release(on_item(0, 4))}, 5},
        {"release on the empty bar keeps it open", {press(title(0)), release(empty_bar()), typed(keys::esc)},
         std::nullopt},
        {"after release, moving over a title opens it",
         {press(title(0)), release(title(0)), move(title(4)), typed(keys::down), typed(keys::enter)}, 1025},
        {"pressing the open title closes it", {press(title(0)), release(title(0)), press(title(0))}, std::nullopt},
        {"pressing outside closes it", {press(title(0)), release(title(0)), press(outside())}, std::nullopt},
        {"a menu without items is chosen on release", {press(title(2)), release(title(2))}, 512},
        {"dragging over a menu without items to an item", {press(title(2)), move(title(0)), release(on_item(0, 0))},
         1},
        {"leaving a menu without items ends it", {press(title(2)), move(outside()), release(outside())},
         std::nullopt},
        {"all disabled: release on an item chooses nothing", {press(title(3)), release(on_item(3, 0)), typed(keys::enter)},
         std::nullopt},
    };
    for (const MouseCase& c : cases) {
        SCOPED_TRACE(c.name);
        MenuRig rig(choosing_bar());
        for (std::size_t i = 1; i < c.steps.size(); ++i) rig.backend.push(event_for(rig, c.steps[i]));
        const MenuOutcome outcome = rig.offer(event_for(rig, c.steps[0]));
        EXPECT_TRUE(outcome.taken);
        EXPECT_EQ(outcome.command_id, c.expected);
        EXPECT_EQ(rig.backend.remaining(), 0u) << "the menu closed before the last step";
    }
}

TEST(MenuMouse, PressesThatOpenNothing) {
    MenuRig rig(choosing_bar());
    const MenuOutcome on_disabled = rig.offer(rig.at_title(Kind::MouseDown, 1));
    EXPECT_TRUE(on_disabled.taken);
    EXPECT_EQ(on_disabled.command_id, std::nullopt);
    EXPECT_TRUE(rig.offer(mouse(Kind::MouseDown, 600, 22)).taken);
    EXPECT_FALSE(rig.offer(mouse(Kind::MouseDown, 600, 23)).taken);
    EXPECT_FALSE(rig.offer(rig.at_title(Kind::MouseUp, 0)).taken);
    EXPECT_FALSE(rig.offer(rig.at_title(Kind::MouseMove, 0)).taken);
}

TEST(MenuMouse, SwitchingMenusRestoresWhatThePullDownCovered) {
    MenuRig rig(choosing_bar());
    const platform::Surface before = rig.screen;
    rig.backend.push(rig.at_title(Kind::MouseMove, 4));
    rig.backend.push(mouse(Kind::MouseUp, 300, 400));
    rig.offer(rig.at_title(Kind::MouseDown, 0));

    auto footprint = [&](int m) {
        const auto& menu = rig.bar.menus[static_cast<std::size_t>(m)];
        return Rect{menu.pull_down_x, menu.pull_down_y, menu.pull_down_x + menu.pull_down_rect.right + 8,
                    menu.pull_down_y + menu.pull_down_rect.bottom + 8};
    };
    EXPECT_EQ(rig.restored, (std::vector<Rect>{footprint(0), footprint(4)}));
    EXPECT_TRUE(std::equal(before.pixels().begin(), before.pixels().end(), rig.screen.pixels().begin()))
        << "the screen differs from before the menu opened";
}

}  // namespace
}  // namespace endplate::ui::menu_test
