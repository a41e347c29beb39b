#include "ui/resource/shortcut_keys.h"

#include <array>
#include <string>

namespace endplate::uir {

namespace {

struct ShortcutEntry {
    std::string name;
    std::uint16_t key = 0;
};

// The KeyCodes are those of platform/backends/keycodes.h: F1 to F10 from 0x083B,
// with Shift from 0x0C54, with Alt from 0x0968, with Ctrl from 0x0A5E, and
// Ctrl with a letter from 0x0201.
const std::array<ShortcutEntry, shortcut_key_count>& shortcut_table() {
    static const std::array<ShortcutEntry, shortcut_key_count> table = [] {
        std::array<ShortcutEntry, shortcut_key_count> t;
        auto code = [](int base, int n) { return static_cast<std::uint16_t>(base + n); };
        // The names are appended piece by piece: GCC 12 warns falsely
        // (-Wrestrict) about a literal added to a string when it optimises.
        auto name = [](const char* prefix, const std::string& key) { return std::string(prefix).append(key); };
        t[0] = {"none", 0};
        t[1] = {"Esc", 0x001B};
        for (int n = 0; n < 10; ++n) {
            const std::string f = name("F", std::to_string(n + 1));
            t[static_cast<std::size_t>(2 + n)] = {f, code(0x083B, n)};
            t[static_cast<std::size_t>(12 + n)] = {name("Sh-", f), code(0x0C54, n)};
            t[static_cast<std::size_t>(22 + n)] = {name("Alt-", f), code(0x0968, n)};
            t[static_cast<std::size_t>(32 + n)] = {name("^", f), code(0x0A5E, n)};
        }
        for (int n = 0; n < 26; ++n)
            t[static_cast<std::size_t>(42 + n)] = {name("^", std::string(1, static_cast<char>('A' + n))),
                                                   code(0x0201, n)};
        t[68] = {"PgUp", 0x0849};
        t[69] = {"PgDn", 0x0851};
        t[70] = {"Ins", 0x0852};
        t[71] = {"Del", 0x0853};
        return t;
    }();
    return table;
}

}  // namespace

std::string_view shortcut_name(int index) {
    if (index < 0 || index >= shortcut_key_count) return {};
    return shortcut_table()[static_cast<std::size_t>(index)].name;
}

std::uint16_t shortcut_key_code(int index) {
    if (index < 0 || index >= shortcut_key_count) return 0;
    return shortcut_table()[static_cast<std::size_t>(index)].key;
}

std::optional<int> shortcut_index(std::string_view name) {
    for (int i = 0; i < shortcut_key_count; ++i)
        if (shortcut_table()[static_cast<std::size_t>(i)].name == name) return i;
    return std::nullopt;
}

}  // namespace endplate::uir
