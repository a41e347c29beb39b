// The ShortcutKey table that menus, command buttons and the description
// tools share.

#include "ui/resource/shortcut_keys.h"

#include <gtest/gtest.h>

#include <set>
#include <string_view>
#include <vector>

namespace endplate::uir {
namespace {

// One row of the table test: an index with the name and key code it must give.
struct ShortcutCase {
    int index;
    const char* name;
    std::uint16_t code;
};

TEST(ShortcutTable, NamesAndKeyCodesAtTheEdgesOfEachRange) {
    // Rows sit at both ends of each run of keys, where a slipped offset would show: F1 at index 2
    // is 0x083B, so F10, nine places on, is 0x083B + 9 = 0x0844. The last three indices lie
    // outside the table and must give an empty name and code 0.
    const std::vector<ShortcutCase> cases = {
        {0, "none", 0},         {1, "Esc", 0x001B},     {2, "F1", 0x083B},       {11, "F10", 0x0844},
        {12, "Sh-F1", 0x0C54},  {21, "Sh-F10", 0x0C5D}, {22, "Alt-F1", 0x0968},  {31, "Alt-F10", 0x0971},
        {32, "^F1", 0x0A5E},    {41, "^F10", 0x0A67},   {42, "^A", 0x0201},      {67, "^Z", 0x021A},
        {68, "PgUp", 0x0849},   {69, "PgDn", 0x0851},   {70, "Ins", 0x0852},     {71, "Del", 0x0853},
        {72, "", 0},            {-1, "", 0},            {255, "", 0},
    };
    for (const ShortcutCase& c : cases) {
        SCOPED_TRACE(c.index);
        EXPECT_EQ(shortcut_name(c.index), c.name);
        EXPECT_EQ(shortcut_key_code(c.index), c.code);
        // Rows outside the table share the empty name, which looks up to nothing, so they have no
        // index to come back to.
        if (c.index >= 0 && c.index < shortcut_key_count) {
            EXPECT_EQ(shortcut_index(c.name), c.index);
        }
    }
    std::set<std::uint16_t> codes;
    std::set<std::string_view> names;
    // Starts at 1 because "none" is no key. Seventy-one entries follow it, so a smaller set means
    // a repeated name or code.
    for (int i = 1; i < shortcut_key_count; ++i) {
        codes.insert(shortcut_key_code(i));
        names.insert(shortcut_name(i));
    }
    EXPECT_EQ(codes.size(), 71u);
    EXPECT_EQ(names.size(), 71u);
    EXPECT_EQ(shortcut_index(""), std::nullopt);
    EXPECT_EQ(shortcut_index("F11"), std::nullopt);
    EXPECT_EQ(shortcut_index("esc"), std::nullopt) << "names are compared exactly";
}

}  // namespace
}  // namespace endplate::uir
