// Disabling menu items and whole menus: a disabled item or menu is not
// chosen by its shortcut or its mnemonic, and enabling it again restores it.

#include "tests/ui/controls/kit/kit_fixtures.h"

namespace endplate::ui::test {
namespace {

namespace keys = platform::keys;
using Event = std::pair<int, int>;
const Event none{-1, -1};
constexpr std::uint16_t f2 = keys::f1 + 1, f3 = keys::f1 + 2;

uir::MenuRecord menu_of(std::string title, int mnemonic, std::vector<std::pair<std::int16_t, int>> items) {
    uir::MenuRecord menu;
    menu.title = std::move(title);
    menu.menu_flags = uir::menu_enabled;
    menu.mnemonic = static_cast<std::uint16_t>(mnemonic);
    for (const auto& [id, shortcut] : items) {
        uir::MenuItemRecord item;
        item.text = "Item";
        item.command_id = id;
        item.item_flags = uir::item_enabled;
        item.shortcut = static_cast<std::uint8_t>(shortcut);
        menu.items.push_back(item);
    }
    return menu;
}

TEST(KitMenuEnable, ADisabledItemOrMenuIsNotChosen) {
    uir::MenuBarRecord bar;
    bar.menus.push_back(menu_of("Run", 0, {{1, 2}, {2, 3}}));     // F1, F2
    bar.menus.push_back(menu_of("Drugs", 0, {{257, 4}}));         // F3
    KitFixture f({with_controls(panel(0, 0, 10000, 10000, "Main"), {})}, {bar});
    f.kit->show_panel(f.load(0));
    ASSERT_EQ(f.kit->load_menu_bar(f.path, 0), 9999);

    ASSERT_EQ(f.kit->set_menu_item_enabled(1, false), 0);
    ASSERT_EQ(f.kit->set_menu_enabled("Drugs", false), 0);
    f.input->key(keys::f1);
    EXPECT_EQ(f.poll(), none) << "a disabled item";
    f.input->key(f2);
    EXPECT_EQ(f.poll(), Event(9999, 2)) << "its neighbour stays enabled";
    f.input->key(f3);
    EXPECT_EQ(f.poll(), none) << "an item of a disabled menu";
    const auto menus = f.dump()["menu_bar"]["menus"];
    EXPECT_EQ(menus[0]["items"][0]["enabled"], false);
    EXPECT_EQ(menus[1]["enabled"], false);
    EXPECT_EQ(menus[1]["items"][0]["enabled"], false);

    ASSERT_EQ(f.kit->set_menu_item_enabled(1, true), 0);
    ASSERT_EQ(f.kit->set_menu_enabled("Drugs", true), 0);
    f.input->key(keys::f1);
    EXPECT_EQ(f.poll(), Event(9999, 1));
    f.input->key(f3);
    EXPECT_EQ(f.poll(), Event(9999, 257));

    EXPECT_EQ(f.kit->set_menu_item_enabled(999, false), -11);
    EXPECT_EQ(f.kit->set_menu_enabled("Bath", false), -11);
    EXPECT_EQ(f.kit->set_menu_enabled("drugs", false), -11) << "a title is matched exactly";
}

}  // namespace
}  // namespace endplate::ui::test
