/*
 * Checks the rectangles that the layout computes for the bar, its titles and its pull-downs, and
 * the setting of an item's check mark. Expected values are worked out from the character cell:
 * widths count cells, heights count text rows. Title rectangles are in screen coordinates, while
 * item rectangles are relative to the pull-down's own corner, pull_down_x and pull_down_y. MenuRig
 * lays the bar out when it is constructed, so most tests only read the result; the wide-font test
 * builds its own environment.
 */
#include <gtest/gtest.h>

#include <string>

#include "tests/ui/controls/menu/menu_fixture.h"

namespace endplate::ui::menu_test {
namespace {

using uir::Rect16;

TEST(MenuLayout, PlacesTitlesAndStacksItemsBelowTheStrip) {
    // "Go" has no items and is one cell wider for its "!". Item 0's separator
    // adds a row; the last item's separator adds nothing.
    MenuRig rig(bar_of({
        menu("File", 0, true, 0,
             {item("Open", 1, enabled | separator_after, 0, shortcut_f3), item("Save as", 2, enabled, 0, shortcut_ctrl_s),
              item("Exit", 3, enabled | separator_after)}),
        menu("Go", 256, true, 0),
        menu("Help", 512, true, 0, {item("About", 513)}),
    }));
    const auto& b = rig.bar;
    EXPECT_EQ(b.bar_rect, (Rect16{0, 0, 639, 22}));
    // Titles start one cell in and take their letters plus two cells: File is 8 * (4 + 2) = 48
    // wide and Go, with its extra cell, 8 * (2 + 1 + 2) = 40. Each right edge is the next title's
    // left.
    EXPECT_EQ(b.menus[0].title_rect, (Rect16{8, 0, 56, 22}));
    EXPECT_EQ(b.menus[1].title_rect, (Rect16{56, 0, 96, 22}));
    EXPECT_EQ(b.menus[2].title_rect, (Rect16{96, 0, 144, 22}));

    // Longest text 7 + 1, longest shortcut name 2: 8 * (8 + 2 + 3) + 4.
    const auto& file = b.menus[0];
    EXPECT_EQ(file.items[0].item_rect, (Rect16{4, 4, 108, 22}));
    // Bottom edges are inclusive, so a 19-pixel row runs from 4 to 22. The next would start at 23,
    // and the separator's row moves it to 42.
    EXPECT_EQ(file.items[1].item_rect, (Rect16{4, 42, 108, 60}));
    EXPECT_EQ(file.items[2].item_rect, (Rect16{4, 61, 108, 79}));
    EXPECT_EQ(file.pull_down_rect, (Rect16{0, 0, 112, 84}));
    EXPECT_EQ(file.pull_down_x, 8);
    EXPECT_EQ(file.pull_down_y, 23);

    // Without shortcuts: 8 * (5 + 1 + 1) + 4.
    const auto& help = b.menus[2];
    EXPECT_EQ(help.items[0].item_rect, (Rect16{4, 4, 60, 22}));
    EXPECT_EQ(help.pull_down_rect, (Rect16{0, 0, 64, 27}));
    EXPECT_EQ(help.pull_down_x, 96);
}

TEST(MenuLayout, ShortcutsOutsideTheTableTakeNoRoom) {
    // Index 72 is past the table and 0 means no shortcut. If either counted, the items would widen
    // by the name and two more cells.
    MenuRig rig(bar_of({menu("M", 0, true, 0, {item("Text", 1, enabled, 0, 72), item("More", 2, enabled, 0, 0)})}));
    EXPECT_EQ(rig.bar.menus[0].items[0].item_rect.right, 8 * (5 + 1) + 4);
}

struct ShiftCase {
    const char* name;
    int first_title_length;  // moves the second title right
    int expected_x;
};

TEST(MenuLayout, PullDownMovesLeftOnlyWhenItWouldPassTheShadowLimit) {
    // The second menu's pull-down is 8 * (3 + 1) + 4 + 4 = 40 wide; the limit
    // is 640 - 2 - 8 = 630, and its title starts at 8 + 8 * (n + 3).
    const std::vector<ShiftCase> cases = {
        {"well inside", 10, 112},
        {"last place inside", 69, 584},
        {"first place past the limit", 70, 590},
        {"title beyond the screen", 100, 590},
    };
    for (const ShiftCase& c : cases) {
        SCOPED_TRACE(c.name);
        // The temporary string behind c_str() lives until the rig is built, and menu() copies the
        // text.
        MenuRig rig(bar_of({menu(std::string(static_cast<std::size_t>(c.first_title_length), 'x').c_str(), 0, true, 0),
                            menu("Ab", 256, true, 0, {item("Ab", 257)})}));
        EXPECT_EQ(rig.bar.menus[1].pull_down_x, c.expected_x);
        EXPECT_EQ(rig.bar.menus[1].pull_down_rect.right, 40);
    }
}

TEST(MenuLayout, FollowsTheSystemFontAndScreenWidth) {
    // A 720-pixel screen with a 9 x 14 cell.
    class WideFont final : public platform::Font {
    public:
        int height() const override { return 14; }
        int cell_width() const override { return 9; }
        const platform::Glyph& glyph(std::uint8_t) const override { return g_; }

    private:
        platform::Glyph g_{0, 0, 0, 0, 9, 1, {}};
    } font;
    platform::DisplayMode display;
    display.width = 720;
    display.height = 348;
    platform::Surface screen(720, 348);
    uir::ColourScheme scheme;
    // No back-end and empty callbacks will do because only the layout runs here; drawing or
    // offering events needs a full environment such as MenuRig's.
    MenuEnv env{screen, font, display, scheme, nullptr, 18, {}, {}, {}};
    auto bar = bar_of({menu("Abcdefghijklmnopqrstuvwxyzabcdefghijklmnopqrstuvwxyzabcdefghijklmnopqrstu", 0, true, 0),
                       menu("Ab", 1, true, 0, {item("Ab", 2, enabled | separator_after), item("Cd", 3)})});
    lay_out_menu_bar(bar, env);
    EXPECT_EQ(bar.bar_rect, (Rect16{0, 0, 719, 17}));
    EXPECT_EQ(bar.menus[1].title_rect, (Rect16{9 + 9 * 76, 0, 9 + 9 * 76 + 36, 17}));
    EXPECT_EQ(bar.menus[1].items[1].item_rect, (Rect16{4, 4 + 28, 9 * 4 + 4, 4 + 28 + 13}));
    EXPECT_EQ(bar.menus[1].pull_down_rect, (Rect16{0, 0, 44, 4 + 42 + 4}));
    EXPECT_EQ(bar.menus[1].pull_down_y, 18);
    // The title starts at 9 + 9 * 76 = 693 and 693 + 44 passes the limit of 709, so the pull-down
    // moves to 665. The limit leaves one cell for the shadow, here 9 pixels instead of 8.
    EXPECT_EQ(bar.menus[1].pull_down_x, 720 - 2 - 9 - 44);
}

TEST(MenuItemChecked, SetsAndClearsTheFirstItemWithTheId) {
    // Id 7 occurs twice so that the test can tell the first match from a change to both, and the
    // separator flag shows that the other bits survive.
    auto bar = bar_of({menu("A", 0, true, 0, {item("a", 1)}),
                       menu("B", 256, true, 0, {item("b", 7, enabled | separator_after), item("c", 7)})});
    EXPECT_EQ(code(set_menu_item_checked(bar, 7, true)), 0);
    EXPECT_EQ(bar.menus[1].items[0].item_flags, enabled | separator_after | uir::item_checked);
    EXPECT_EQ(bar.menus[1].items[1].item_flags, enabled);
    EXPECT_EQ(code(set_menu_item_checked(bar, 7, false)), 0);
    EXPECT_EQ(bar.menus[1].items[0].item_flags, enabled | separator_after);
    EXPECT_EQ(code(set_menu_item_checked(bar, 0, true)), -11);  // a menu's own id is not an item's
    EXPECT_EQ(code(set_menu_item_checked(bar, 2, true)), -11);
}

}  // namespace
}  // namespace endplate::ui::menu_test
