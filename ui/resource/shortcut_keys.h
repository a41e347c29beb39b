#pragma once

// The ShortcutKey table: the shortcut keys a menu item or a command button
// names by index (0 to 71), with the name a pull-down shows beside the item
// and the KeyCode that chooses it. Indices beyond the table have no shortcut.

#include <cstdint>
#include <optional>
#include <string_view>

namespace endplate::uir {

inline constexpr int shortcut_key_count = 72;

// "none", "Esc", "F1" to "F10", "Sh-F1" to "Sh-F10", "Alt-F1" to "Alt-F10",
// "^F1" to "^F10", "^A" to "^Z", "PgUp", "PgDn", "Ins", "Del"; "" beyond.
std::string_view shortcut_name(int index);
// 0 for index 0 and beyond the table.
std::uint16_t shortcut_key_code(int index);
// The index of a name of the table.
std::optional<int> shortcut_index(std::string_view name);

}  // namespace endplate::uir
