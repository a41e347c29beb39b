#include <gtest/gtest.h>

#include <optional>
#include <vector>

#include "tests/ui/controls/menu/menu_fixture.h"

namespace endplate::ui::menu_test {
namespace {

// The plain key code of a letter, as opposed to alt_letter(). An open menu accepts both forms, a
// closed bar only the Alt form.
constexpr std::uint16_t ch(char c) { return static_cast<std::uint16_t>(c); }

struct OpenMenuCase {
    const char* name;
    std::vector<std::uint16_t> keys;  // the first opens a menu, the last closes it
    std::optional<std::int16_t> expected;
};

// Each script opens a menu of choosing_bar() and ends with the key that must
// close it; a menu that closes early or stays open fails the case.
TEST(MenuKeys, WhileAMenuIsOpen) {
    // Alt+Space opens File, the first enabled menu, with nothing highlighted, so the scripts that
    // start with it count from there.
    const std::uint16_t alt_space = keys::alt_space;
    const std::uint16_t alt_v = alt_letter('v');
    // Close, Copy and Cut share Alt+C and Close is disabled, so one press of c lands on Copy (3),
    // a second on Cut (4) and a third on Copy again. From File, Right passes the disabled Edit to
    // Run (512), then Dead, then View, which is why three Tabs and Down reach Zoom (1025).
    const std::vector<OpenMenuCase> cases = {
        {"Alt+letter opens that menu", {alt_letter('f'), keys::down, keys::enter}, 1},
        {"Down highlights the first enabled item", {alt_space, keys::down, keys::enter}, 1},
        {"Down skips a disabled item", {alt_space, keys::down, keys::down, keys::enter}, 3},
        {"Down wraps to the first", {alt_space, keys::up, keys::down, keys::enter}, 1},
        {"Up with none highlighted takes the last", {alt_space, keys::up, keys::enter}, 5},
        {"Up wraps to the last", {alt_space, keys::down, keys::up, keys::enter}, 5},
        {"Up skips a disabled item", {alt_space, keys::down, keys::down, keys::up, keys::enter}, 1},
        {"Right skips a disabled menu", {alt_space, keys::right, keys::enter}, 512},
        {"Tab acts as Right", {alt_space, keys::tab, keys::tab, keys::tab, keys::down, keys::enter}, 1025},
        {"Right wraps to the first", {alt_v, keys::right, keys::down, keys::enter}, 1},
        {"Left wraps past a disabled last menu", {alt_space, keys::left, keys::down, keys::enter}, 1025},
        {"Shift+Tab acts as Left", {alt_v, keys::shift_tab, keys::shift_tab, keys::enter}, 512},
        {"Home opens the first enabled menu", {alt_v, keys::home, keys::down, keys::enter}, 1},
        {"End opens the last enabled menu", {alt_space, keys::end, keys::up, keys::enter}, 1027},
        {"a new menu starts with nothing highlighted", {alt_space, keys::down, keys::right, keys::left, keys::enter},
         std::nullopt},
        {"Enter with nothing highlighted closes", {alt_space, keys::enter}, std::nullopt},
        {"Enter on a menu without items chooses it", {alt_space, keys::right, keys::down, keys::enter}, 512},
        {"Esc closes without a choice", {alt_space, keys::down, keys::esc}, std::nullopt},
        {"a shortcut of this menu chooses at once", {alt_space, 0x0211}, 5},
        {"a shortcut of another menu does nothing", {alt_space, keys::f1 + 7, keys::enter}, std::nullopt},
        {"a disabled item's shortcut does nothing", {alt_v, keys::f1 + 5, keys::enter}, std::nullopt},
        {"a letter finds the item with its Alt form", {alt_space, ch('o'), keys::enter}, 1},
        {"capital letters too", {alt_space, ch('O'), keys::enter}, 1},
        {"the Alt form itself", {alt_space, alt_letter('q'), keys::enter}, 5},
        {"a shared mnemonic skips the disabled item", {alt_space, ch('c'), keys::enter}, 3},
        {"pressed again it moves on", {alt_space, ch('c'), ch('c'), keys::enter}, 4},
        {"and cycles round", {alt_space, ch('c'), ch('c'), ch('c'), keys::enter}, 3},
        {"mnemonics search after the highlight", {alt_space, keys::up, ch('c'), keys::enter}, 3},
        {"a key without a match keeps the highlight", {alt_space, keys::down, ch('x'), keys::page_up, keys::enter},
         1},
        // All items of Dead are disabled: nothing is ever highlighted.
        {"all disabled: Down finds nothing", {alt_letter('d'), keys::down, keys::enter}, std::nullopt},
        {"all disabled: Up finds nothing", {alt_letter('d'), keys::up, keys::enter}, std::nullopt},
        {"all disabled: no mnemonic", {alt_letter('d'), ch('o'), keys::enter}, std::nullopt},
    };
    for (const OpenMenuCase& c : cases) {
        SCOPED_TRACE(c.name);
        MenuRig rig(choosing_bar());
        // Starts at 1 because the first key is the one offered below.
        for (std::size_t i = 1; i < c.keys.size(); ++i) rig.backend.push(key(c.keys[i]));
        const MenuOutcome outcome = rig.offer(key(c.keys[0]));
        EXPECT_TRUE(outcome.taken);
        EXPECT_EQ(outcome.command_id, c.expected);
        EXPECT_EQ(rig.backend.remaining(), 0u) << "the menu closed before the last key";
    }
}

struct ClosedBarCase {
    const char* name;
    std::uint16_t key;
    // False means the bar leaves the key to others; no command may then be reported.
    bool taken;
    std::optional<std::int16_t> expected;
};

TEST(MenuKeys, WhileNoMenuIsOpen) {
    // F3, written as keys::f1 + 2, belongs to both Open in File and Zoom in View; File comes
    // first, so the result is 1. F6 and F5 fail for different reasons: Grid is itself disabled,
    // while Undo is enabled but sits in the disabled Edit menu.
    const std::vector<ClosedBarCase> cases = {
        {"the earlier menu's shortcut wins", keys::f1 + 2, true, 1},
        {"a shortcut of a later menu", keys::f1 + 7, true, 1027},
        {"a disabled item's shortcut", keys::f1 + 5, false, std::nullopt},
        {"a disabled menu's shortcuts", keys::f1 + 4, false, std::nullopt},
        {"a disabled menu's mnemonic", alt_letter('e'), false, std::nullopt},
        {"mnemonics are compared as stored", ch('f'), false, std::nullopt},
        {"a key nobody holds", keys::page_down, false, std::nullopt},
        {"no key matches an item without a shortcut", 0, false, std::nullopt},
    };
    for (const ClosedBarCase& c : cases) {
        SCOPED_TRACE(c.name);
        MenuRig rig(choosing_bar());
        // Copy is enabled, so only its index can keep it from matching. With it the bar holds
        // items of index 0 and one past the table, and key 0 must match neither.
        rig.bar.menus[0].items[2].shortcut = 200;  // beyond the table: none
        const MenuOutcome outcome = rig.offer(key(c.key));
        EXPECT_EQ(outcome.taken, c.taken);
        EXPECT_EQ(outcome.command_id, c.expected);
    }
}

// The kit's state dump (and the page's screen-reader document) learns which
// menu is open and which item is highlighted from the bar as they change.
TEST(MenuKeys, TellsTheOpenMenuAndItsHighlight) {
    MenuRig rig(choosing_bar());
    std::vector<std::pair<int, int>> told;
    rig.env.track = [&](int menu, int item) { told.emplace_back(menu, item); };
    for (std::uint16_t k : {keys::down, keys::down, keys::right, keys::esc}) rig.backend.push(key(k));
    rig.offer(key(keys::alt_space));
    // Open File, Open highlighted, Copy (Close is disabled), Run opened
    // (it has no items), then closed.
    const std::vector<std::pair<int, int>> expected = {{0, -1}, {0, 0}, {0, 2}, {2, -1}, {-1, -1}};
    EXPECT_EQ(told, expected);
}

TEST(MenuKeys, AMenuWithoutItemsFlashesItsTitleAndIsChosen) {
    MenuRig rig(choosing_bar());
    const auto& title = rig.bar.menus[2].title_rect;
    // Background pixels of the title as the flash shows them.
    std::vector<int> seen;
    // Must be set before the offer, since the flash is over when that returns. The pixel is in the
    // blank cell before the title's text, so it shows the background and not a letter.
    rig.env.show = [&] { seen.push_back(rig.screen.pixel(title.left + 1, title.top + 1)); };
    const int paper = rig.screen.pixel(title.left + 1, title.top + 1);

    const MenuOutcome outcome = rig.offer(key(alt_letter('r')));
    EXPECT_TRUE(outcome.taken);
    EXPECT_EQ(outcome.command_id, 512);
    EXPECT_EQ(rig.backend.pauses, std::vector<int>{100});
    // Exactly two shows: inverted, then restored. With the bar colour 7 that is 7 ^ 15 = 8, then
    // 7.
    EXPECT_EQ(seen, (std::vector<int>{paper ^ 15, paper}));
}

TEST(MenuKeys, NothingHappensWithoutAnEnabledMenu) {
    auto bar = choosing_bar();
    // Only the menus are disabled; their items keep their own flags, so F3 still has enabled items
    // that hold it and must fail because of the menu.
    for (auto& m : bar.menus) m.menu_flags = 0;
    MenuRig rig(std::move(bar));
    // Adding 2 to keys::f1 gives an int, and the cast brings it back so that the list has a single
    // element type. One rig serves the four keys because none of them may open anything.
    for (std::uint16_t k : {keys::alt_space, std::uint16_t(keys::f1 + 2), alt_letter('f'), alt_letter('r')}) {
        SCOPED_TRACE(k);
        EXPECT_FALSE(rig.offer(key(k)).taken);
    }
}

// The Quit itself stays with the poll that delivered it (the kit's, which
// records it); the menu only closes.
TEST(MenuKeys, AQuitClosesTheMenuWithoutAChoice) {
    MenuRig rig(choosing_bar());
    InputEvent quit;
    quit.kind = InputEvent::Kind::Quit;
    rig.backend.push(key(keys::down));
    rig.backend.push(quit);
    // Down has highlighted Open, so this Enter would choose command 1 if the menu read it. It must
    // still be queued afterwards, which shows that the menu stopped reading at the quit.
    rig.backend.push(key(keys::enter));
    const MenuOutcome outcome = rig.offer(key(keys::alt_space));
    EXPECT_TRUE(outcome.taken);
    EXPECT_EQ(outcome.command_id, std::nullopt);
    EXPECT_EQ(rig.backend.remaining(), 1u);
    EXPECT_FALSE(rig.restored.empty()) << "what the pull-down covered is put back";
}

}  // namespace
}  // namespace endplate::ui::menu_test
