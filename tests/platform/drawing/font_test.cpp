#include "platform/drawing/font.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>

#include "platform/drawing/geometry.h"

namespace endplate::platform {
namespace {

// Rendering all slots takes a while; each display's set is opened once.
const FontSet& fonts_for(std::string_view display_name) {
    static std::map<std::string, std::unique_ptr<FontSet>> sets;
    auto& set = sets[std::string(display_name)];
    if (!set) {
        std::string error;
        set = FontSet::open_from(*display_by_name(display_name), "", nullptr, &error);
        if (!set) ADD_FAILURE() << error;
    }
    return *set;
}

Rect ink_bounds(const Glyph& g) {
    Rect r;
    for (int y = 0; y < g.height; ++y)
        for (int x = 0; x < g.width; ++x)
            if (g.bit(x, y)) r = unite(r, Rect{g.left + x, g.top + y, g.left + x, g.top + y});
    return r;
}

// A fresh, empty folder under the test's temporary directory.
std::filesystem::path fresh_dir(const std::string& name) {
    const std::filesystem::path dir = std::filesystem::path(testing::TempDir()) / ("endplate-" + name);
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    return dir;
}

TEST(SystemFont, CellOfEachDisplay) {
    struct Case {
        const char* display;
        int width, height;
    };
    for (Case c : {Case{"640x480", 8, 19}, Case{"640x350", 8, 14}, Case{"720x348", 9, 14}}) {
        SCOPED_TRACE(c.display);
        const Font& f = fonts_for(c.display).system();
        EXPECT_EQ(f.cell_width(), c.width);
        EXPECT_EQ(f.height(), c.height);
        EXPECT_EQ(f.text_width("-85.93 mV"), 9 * c.width);
        for (int code = 0; code < 256; ++code) {
            const Glyph& g = f.glyph(static_cast<std::uint8_t>(code));
            ASSERT_EQ(g.advance, c.width) << code;
            const Rect ink = ink_bounds(g);
            ASSERT_TRUE(ink.empty() || intersect(ink, {0, 0, c.width - 1, c.height - 1}) == ink) << code;
        }
    }
}

TEST(SystemFont, LineDrawingJoinsAcrossTheCell) {
    // The line-drawing characters reach the sides of the cell that they
    // reach in the face, also where the cell is larger than the strike; a
    // letter leaves a gap to its neighbours.
    for (const char* display : {"640x480", "640x350", "720x348"}) {
        SCOPED_TRACE(display);
        const Font& f = fonts_for(display).system();
        for (int code : {0xC4, 0xDB, 0xC5}) {
            SCOPED_TRACE(code);
            const Rect ink = ink_bounds(f.glyph(static_cast<std::uint8_t>(code)));
            EXPECT_EQ(ink.left, 0);
            EXPECT_EQ(ink.right, f.cell_width() - 1);
        }
        EXPECT_LT(ink_bounds(f.glyph('H')).right, f.cell_width() - 1);
        const Rect vertical = ink_bounds(f.glyph(0xB3));
        EXPECT_GT(vertical.left, 0);
        EXPECT_EQ(vertical.top, 0);
        EXPECT_EQ(vertical.bottom, f.height() - 1);
        EXPECT_GT(ink_bounds(f.glyph('H')).top, 0);
    }
}

TEST(FontSlots, EverySlotRendersDigitsWithinItsLine) {
    for (const char* display : {"640x480", "640x350", "720x348"}) {
        const FontSet& set = fonts_for(display);
        for (int slot = 0; slot < FontSet::slot_count; ++slot) {
            SCOPED_TRACE(testing::Message() << display << " slot " << slot << " " << FontSet::slot_name(slot));
            const Font& f = set.slot(slot);
            if (slot > 0) {
                EXPECT_NE(&f, &set.system()) << "fell back to the system font";
            }
            EXPECT_GT(f.height(), 0);
            EXPECT_EQ(f.cell_width(), f.glyph('0').advance);
            EXPECT_GT(f.text_width("0"), 0);
            for (char digit : std::string_view("0123456789")) {
                const Rect ink = ink_bounds(f.glyph(static_cast<std::uint8_t>(digit)));
                ASSERT_FALSE(ink.empty()) << digit;
                EXPECT_GE(ink.top, 0) << digit;
                EXPECT_LT(ink.bottom, f.height()) << digit;
            }
        }
    }
}

TEST(FontSlots, NamedSizesAndFixedWidths) {
    const FontSet& set = fonts_for("640x480");
    struct Case {
        int slot;
        int height;
        int fixed_width;  // 0: proportional, -1: either
    };
    const Case cases[] = {{1, 10, 8}, {2, 10, 6}, {4, 12, 0}, {7, 30, 0}, {9, 15, 0}, {12, 20, -1}, {13, 22, 0}, {15, 48, 0}};
    for (Case c : cases) {
        SCOPED_TRACE(FontSet::slot_name(c.slot));
        const Font& f = set.slot(c.slot);
        EXPECT_EQ(f.height(), c.height);
        if (c.fixed_width > 0) {
            EXPECT_EQ(f.text_width("Wi.,"), 4 * c.fixed_width);
        } else if (c.fixed_width == 0) {
            EXPECT_LT(f.text_width("iiii"), f.text_width("WWWW"));
        }
    }
}

TEST(FontSlots, NumbersOutsideTheSlotsMeanTheSystemFont) {
    const FontSet& set = fonts_for("640x480");
    for (int number : {-1, -2, 16, 1000}) {
        SCOPED_TRACE(number);
        EXPECT_EQ(&set.slot(number), &set.system());
    }
    EXPECT_EQ(FontSet::slot_name(1), "8x8");
    EXPECT_EQ(FontSet::slot_name(14), "7 segment");
    EXPECT_EQ(FontSet::slot_name(15), "Shadow 48");
    EXPECT_EQ(FontSet::slot_name(16), "");
}

TEST(CodePage437, BytesMapToTheirCharacters) {
    struct Case {
        std::uint8_t code;
        char32_t character;
    };
    const Case cases[] = {
        {0x00, 0x0000}, {0x01, 0x263A}, {0x41, U'A'},   {0x7F, 0x2302}, {0x82, 0x00E9}, {0x9E, 0x20A7},
        {0xB3, 0x2502}, {0xC4, 0x2500}, {0xDB, 0x2588}, {0xE1, 0x00DF}, {0xE3, 0x03C0}, {0xE6, 0x00B5},
        {0xF8, 0x00B0}, {0xFE, 0x25A0}, {0xFF, 0x00A0},
    };
    for (Case c : cases) {
        SCOPED_TRACE(static_cast<int>(c.code));
        EXPECT_EQ(cp437_to_unicode(c.code), c.character);
    }
}

TEST(CodePage437, AccentedAndGreekLettersAreDrawn) {
    const Font& f = fonts_for("640x480").system();
    auto bits = [&](std::uint8_t code) { return f.glyph(code).rows; };
    EXPECT_NE(bits(0x82), bits('e'));  // é
    EXPECT_NE(bits(0x84), bits('a'));  // ä
    EXPECT_NE(bits(0xE1), bits('B'));  // ß
    for (std::uint8_t code : {0x82, 0x84, 0xE1, 0xE3, 0xEA, 0xF8, 0x01, 0x10})
        EXPECT_FALSE(ink_bounds(f.glyph(code)).empty()) << static_cast<int>(code);
}

TEST(FontSetOpen, MissingSystemFontIsReported) {
    const std::filesystem::path empty = fresh_dir("no-fonts");
    FontError error = FontError::NotFound;
    std::string message;
    EXPECT_EQ(FontSet::open_from(*display_by_name("640x480"), empty.string(), &error, &message), nullptr);
    EXPECT_EQ(error, FontError::NoSystemFont);
    EXPECT_NE(message.find("Terminus"), std::string::npos) << message;
    EXPECT_NE(message.find(empty.string()), std::string::npos) << message;

    // The same through the environment, as the program sees it.
    const std::filesystem::path cache = fresh_dir("no-fonts-cache");
    ::setenv("ENDPLATE_FONT_DIR", empty.c_str(), 1);
    ::setenv("ENDPLATE_CACHE_DIR", cache.c_str(), 1);
    message.clear();
    EXPECT_EQ(FontSet::open(*display_by_name("640x350"), &message), nullptr);
    ::unsetenv("ENDPLATE_FONT_DIR");
    ::unsetenv("ENDPLATE_CACHE_DIR");
    EXPECT_TRUE(std::filesystem::is_empty(cache));  // nothing to cache without a system font
    EXPECT_NE(message.find("no system font"), std::string::npos) << message;
}

TEST(FontSetOpen, MissingFacesFallBackToTheSystemFont) {
    // A font folder holding only the terminal face.
    FILE* pipe = ::popen("fc-match -f '%{file}' Terminus:style=Medium 2>/dev/null", "r");
    ASSERT_NE(pipe, nullptr);
    char path[4096] = {};
    const std::size_t n = std::fread(path, 1, sizeof path - 1, pipe);
    ::pclose(pipe);
    if (n == 0) GTEST_SKIP() << "fc-match finds no Terminus";
    const std::filesystem::path dir = fresh_dir("terminal-only");
    std::filesystem::copy_file(path, dir / std::filesystem::path(path).filename());

    FontError error = FontError::NotFound;
    std::string message;
    const auto set = FontSet::open_from(*display_by_name("640x480"), dir.string(), &error, &message);
    ASSERT_NE(set, nullptr) << message;
    EXPECT_EQ(set->system().height(), 19);
    EXPECT_EQ(set->slot(2).cell_width(), 6);  // a strike of the same face
    for (int slot : {3, 4, 12, 14, 15}) {
        SCOPED_TRACE(slot);
        EXPECT_EQ(&set->slot(slot), &set->system());
    }
}

}  // namespace
}  // namespace endplate::platform
