// Placeholder definitions until the menu bar lands.
#include "ui/controls/menu.h"

namespace endplate::ui {
// Nothing here reads its arguments or keeps state: laying out, drawing and erasing do nothing,
// every offer returns an empty outcome, and every shortcut index yields "none" and code 0.
void lay_out_menu_bar(uir::MenuBarRecord&, const MenuEnv&) {}
void draw_menu_bar(const MenuEnv&, const uir::MenuBarRecord&) {}
void erase_menu_bar(const MenuEnv&) {}
MenuOutcome offer_to_menu_bar(const MenuEnv&, uir::MenuBarRecord&, const platform::InputEvent&) { return {}; }
int set_menu_item_checked(uir::MenuBarRecord&, std::int16_t, bool) { return -11; }
std::string_view shortcut_name(int) { return "none"; }
std::uint16_t shortcut_key_code(int) { return 0; }
}  // namespace endplate::ui
