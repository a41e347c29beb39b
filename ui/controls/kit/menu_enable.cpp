// Enabling and disabling the items and menus of the menu bar.

#include "ui/controls/kit/kit.h"
#include "ui/controls/kit/kit_state.h"

namespace endplate::ui {

int Kit::set_menu_item_enabled(std::int16_t command_id, bool enabled) {
    State& s = *state_;
    if (!s.menu_bar) return code(KitResult::NoMenuBar);
    for (uir::MenuRecord& menu : s.menu_bar->menus) {
        for (uir::MenuItemRecord& item : menu.items) {
            if (item.command_id != command_id) continue;
            item.item_flags = static_cast<std::uint8_t>(enabled ? item.item_flags | uir::item_enabled
                                                                  : item.item_flags & ~uir::item_enabled);
            return 0;
        }
    }
    return code(KitResult::UnknownCommandId);
}

int Kit::set_menu_enabled(std::string_view title, bool enabled) {
    State& s = *state_;
    if (!s.menu_bar) return code(KitResult::NoMenuBar);
    for (uir::MenuRecord& menu : s.menu_bar->menus) {
        if (!menu.title || *menu.title != title) continue;
        menu.menu_flags = static_cast<decltype(menu.menu_flags)>(enabled ? menu.menu_flags | uir::menu_enabled
                                                                        : menu.menu_flags & ~uir::menu_enabled);
        for (uir::MenuItemRecord& item : menu.items) {
            item.item_flags = static_cast<std::uint8_t>(enabled ? item.item_flags | uir::item_enabled
                                                                  : item.item_flags & ~uir::item_enabled);
        }
        // The bar shows a disabled title dimmed.
        s.compose_strip();
        s.refresh();
        return 0;
    }
    return code(KitResult::UnknownCommandId);
}

}  // namespace endplate::ui
