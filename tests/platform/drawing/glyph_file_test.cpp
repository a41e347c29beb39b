// The glyph file format on small hand-made fonts: what is shared, what is
// refused, and files that are not what they claim.

#include "platform/drawing/glyph_file.h"

#include <gtest/gtest.h>

#include "tests/platform/drawing/font_compare.h"

namespace endplate::platform {
namespace {

// A font whose glyph `code` is a `code % 5 + 1` pixel wide bar of
// `height` rows, with `seed` in its first row so that fonts differ.
std::shared_ptr<const Font> bar_font(int height, int seed) {
    std::array<Glyph, 256> glyphs;
    for (int code = 0; code < 256; ++code) {
        Glyph& g = glyphs[static_cast<std::size_t>(code)];
        g.width = code % 5 + 1 + (code == 'W' ? 9 : 0);
        g.height = height;
        g.left = code % 3 - 1;
        g.top = -(code % 2);
        g.advance = g.width + 1;
        g.stride = (g.width + 7) / 8;
        g.rows.assign(static_cast<std::size_t>(g.stride * g.height), 0);
        for (int y = 0; y < g.height; ++y) g.rows[static_cast<std::size_t>(y * g.stride)] = 0x80;
        g.rows[0] = static_cast<std::uint8_t>(seed & 0xFF) & static_cast<std::uint8_t>(0xFF << (8 - std::min(g.width, 8)));
    }
    return std::make_shared<BitmapFont>(height, 4, std::move(glyphs));
}

FontSet set_of(const std::shared_ptr<const Font>& system, const std::shared_ptr<const Font>& others) {
    std::array<std::shared_ptr<const Font>, FontSet::slot_count> slots;
    slots.fill(others);
    slots[0] = system;
    return FontSet(slots);
}

std::vector<std::uint8_t> encoded(std::string_view key, const std::vector<GlyphSet>& sets) {
    std::vector<std::uint8_t> bytes;
    EXPECT_EQ(encode_glyph_file(key, sets, bytes), GlyphFileError::None);
    return bytes;
}

// Puts a correct checksum on bytes changed on purpose.
void reseal(std::vector<std::uint8_t>& bytes) {
    const std::uint64_t sum = glyph_file_checksum(std::span(bytes).first(bytes.size() - 8));
    for (int i = 0; i < 8; ++i) bytes[bytes.size() - 8 + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(sum >> (8 * i));
}

TEST(GlyphFile, SetsReadBackWithTheirFontsSharedAsWritten) {
    const auto system_a = bar_font(6, 0xA0);
    const auto system_b = bar_font(5, 0xC0);
    const auto shared = bar_font(7, 0x00);
    const auto same_as_shared = bar_font(7, 0x00);  // another object, the same glyphs
    std::vector<GlyphSet> sets{{"640x480", set_of(system_a, shared)}, {"720x348", set_of(system_b, same_as_shared)}};
    std::array<std::shared_ptr<const Font>, FontSet::slot_count> fallback;
    fallback.fill(system_a);  // every slot fell back to the system font
    sets.push_back({"640x350", FontSet(fallback)});
    const auto bytes = encoded("made by hand", sets);

    GlyphFileContents back;
    ASSERT_EQ(decode_glyph_file(bytes, back), GlyphFileError::None);
    EXPECT_EQ(back.key, "made by hand");
    ASSERT_EQ(back.sets.size(), 3u);
    for (std::size_t i = 0; i < sets.size(); ++i) {
        SCOPED_TRACE(sets[i].display);
        EXPECT_EQ(back.sets[i].display, sets[i].display);
        for (int slot = 0; slot < FontSet::slot_count; ++slot)
            expect_same_glyphs(back.sets[i].fonts.slot(slot), sets[i].fonts.slot(slot));
    }
    // One object per distinct font: equal glyphs are stored once, and a
    // slot that fell back is the system font again.
    EXPECT_EQ(&back.sets[0].fonts.slot(1), &back.sets[1].fonts.slot(1));
    EXPECT_EQ(&back.sets[0].fonts.slot(1), &back.sets[0].fonts.slot(15));
    EXPECT_EQ(&back.sets[2].fonts.slot(9), &back.sets[2].fonts.system());
    EXPECT_EQ(&back.sets[2].fonts.system(), &back.sets[0].fonts.system());
    EXPECT_NE(&back.sets[0].fonts.system(), &back.sets[1].fonts.system());
    // Equal glyphs in another object are stored once: the file is the one
    // written when both sets name the same object.
    auto same_object = sets;
    same_object[1] = {"720x348", set_of(system_b, shared)};
    EXPECT_EQ(bytes, encoded("made by hand", same_object));
}

TEST(GlyphFile, FontsOutsideTheFormatAreRefused) {
    struct Case {
        const char* name;
        void (*change)(Glyph&);
    };
    const Case cases[] = {
        {"wider than the limit", [](Glyph& g) { g.width = max_glyph_extent + 1; g.stride = (g.width + 7) / 8; g.rows.assign(static_cast<std::size_t>(g.stride * g.height), 0); }},
        {"far left of the pen", [](Glyph& g) { g.left = -max_glyph_extent - 1; }},
        {"negative advance", [](Glyph& g) { g.advance = -1; }},
        {"rows missing", [](Glyph& g) { g.rows.pop_back(); }},
        {"stride not the width's", [](Glyph& g) { g.stride += 1; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::array<Glyph, 256> glyphs;
        for (int i = 0; i < 256; ++i) glyphs[static_cast<std::size_t>(i)] = bar_font(4, 0)->glyph(static_cast<std::uint8_t>(i));
        c.change(glyphs['A']);
        const auto font = std::make_shared<BitmapFont>(4, 4, std::move(glyphs));
        std::vector<std::uint8_t> bytes;
        const GlyphSet set{"640x480", set_of(font, font)};
        EXPECT_EQ(encode_glyph_file("", {&set, 1}, bytes), GlyphFileError::BadValue);
    }
}

TEST(GlyphFile, DamagedFilesAreRefused) {
    const auto font = bar_font(3, 0x40);
    const auto good = encoded("key", {{"640x480", set_of(font, font)}});
    struct Case {
        const char* name;
        std::vector<std::uint8_t> bytes;
        GlyphFileError error;
    };
    auto changed = [&](auto change, bool sealed) {
        auto b = good;
        change(b);
        if (sealed) reseal(b);
        return b;
    };
    // Offsets: magic 0-7, version 8, flags 10, key length 12, key 16-18,
    // set count 19, font count 21, name length 23.
    const Case cases[] = {
        {"empty", {}, GlyphFileError::Truncated},
        {"magic only", std::vector<std::uint8_t>(good.begin(), good.begin() + 8), GlyphFileError::Truncated},
        {"other magic", changed([](auto& b) { b[0] = 'X'; }, true), GlyphFileError::BadMagic},
        {"other version", changed([](auto& b) { b[8] = 2; }, true), GlyphFileError::BadVersion},
        {"one bit of a glyph", changed([](auto& b) { b[b.size() / 2] ^= 0x10; }, false), GlyphFileError::BadChecksum},
        {"cut short", std::vector<std::uint8_t>(good.begin(), good.end() - 100), GlyphFileError::BadChecksum},
        {"cut short, resealed", changed([](auto& b) { b.erase(b.end() - 108, b.end() - 8); }, true), GlyphFileError::Truncated},
        {"byte added, resealed", changed([](auto& b) { b.insert(b.end() - 8, 0); }, true), GlyphFileError::TrailingBytes},
        {"flags set", changed([](auto& b) { b[10] = 1; }, true), GlyphFileError::BadValue},
        {"key longer than the file", changed([](auto& b) { b[14] = 0x7F; }, true), GlyphFileError::BadValue},
        {"no sets", changed([](auto& b) { b[19] = 0; }, true), GlyphFileError::BadValue},
        {"more fonts than bytes", changed([](auto& b) { b[21] = 200; }, true), GlyphFileError::Truncated},
        {"font index past the fonts", changed([](auto& b) { b[23 + 1 + 7 + 2] = 1; }, true), GlyphFileError::BadValue},
        {"padding bit set", changed([](auto& b) { b[23 + 1 + 7 + 32 + 4 + 10] |= 0x01; }, true), GlyphFileError::BadValue},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        GlyphFileContents out;
        EXPECT_EQ(decode_glyph_file(c.bytes, out), c.error);
        EXPECT_TRUE(out.sets.empty());
    }
}

}  // namespace
}  // namespace endplate::platform
