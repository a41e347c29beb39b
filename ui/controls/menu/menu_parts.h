#pragma once

// What the menu bar's layout, drawing and input code share. Only the menu
// sources include this header.

#include "ui/controls/common/rectangles.h"
#include "ui/controls/menu/menu.h"

namespace endplate::ui::menu_detail {

inline bool menu_is_enabled(const uir::MenuRecord& menu) { return (menu.menu_flags & uir::menu_enabled) != 0; }
inline bool item_is_enabled(const uir::MenuItemRecord& item) { return (item.item_flags & uir::item_enabled) != 0; }

// The pull-down of a laid-out menu on the screen, edges inclusive.
inline platform::Rect pull_down_on_screen(const uir::MenuRecord& menu) {
    return to_rect(menu.pull_down_rect).moved(menu.pull_down_x, menu.pull_down_y);
}
inline platform::Rect item_on_screen(const uir::MenuRecord& menu, int item) {
    return to_rect(menu.items[static_cast<std::size_t>(item)].item_rect).moved(menu.pull_down_x, menu.pull_down_y);
}

// The offset of the shadow that pull-downs cast, as the kit's popups do.
inline int shadow_offset(const MenuEnv& env) { return env.display.width / 80; }

// What a pull-down and its shadow cover on the screen.
platform::Rect pull_down_footprint(const MenuEnv& env, const uir::MenuRecord& menu);

// The bar with every title; the title of menu `open_menu` is inverted
// (none when it is -1).
void draw_bar(const MenuEnv& env, const uir::MenuBarRecord& bar, int open_menu);

// The pull-down of a menu with items, its shadow, and item `highlighted`
// inverted (none when it is -1).
void draw_pull_down(const MenuEnv& env, const uir::MenuBarRecord& bar, const uir::MenuRecord& menu,
                    int highlighted);

// Inverts one item of an open pull-down: drawing it twice puts it back.
void invert_item(const MenuEnv& env, const uir::MenuRecord& menu, int item);

// The text of a title as the bar shows it.
std::string title_text(const uir::MenuRecord& menu);

}  // namespace endplate::ui::menu_detail
