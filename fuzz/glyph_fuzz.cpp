#include "fuzz/glyph_fuzz.h"

#include <cstdlib>
#include <span>
#include <string_view>
#include <vector>

#include "platform/drawing/glyph_cache.h"
#include "platform/drawing/glyph_file.h"

namespace endplate::platform {

namespace {

void require(bool property) {
    if (!property) std::abort();
}

void check_glyph_file(std::span<const std::uint8_t> bytes) {
    GlyphFileContents contents;
    if (decode_glyph_file(bytes, contents) != GlyphFileError::None) return;
    require(!contents.sets.empty());
    for (const GlyphSet& set : contents.sets) {
        for (int slot = 0; slot < FontSet::slot_count; ++slot) {
            const Font& font = set.fonts.slot(slot);
            require(font.height() > 0 && font.cell_width() > 0);
            for (int code = 0; code < 256; ++code) {
                const Glyph& g = font.glyph(static_cast<std::uint8_t>(code));
                require(g.stride == (g.width + 7) / 8);
                require(g.rows.size() == static_cast<std::size_t>(g.stride) * static_cast<std::size_t>(g.height));
            }
        }
    }
    // Whatever reads fits the format again, and writing is stable.
    std::vector<std::uint8_t> again, third;
    require(encode_glyph_file(contents.key, contents.sets, again) == GlyphFileError::None);
    GlyphFileContents reread;
    require(decode_glyph_file(again, reread) == GlyphFileError::None);
    require(reread.key == contents.key && reread.sets.size() == contents.sets.size());
    require(encode_glyph_file(reread.key, reread.sets, third) == GlyphFileError::None);
    require(third == again);
    // The display's fonts as a FontSet, the way a build without FreeType
    // reads them.
    DisplayMode display;
    display.name = contents.sets.front().display;
    require(FontSet::from_glyph_file(bytes, display, nullptr) != nullptr);
    // A cache key's source lines after any prefix.
    const std::string_view key = contents.key;
    for (std::size_t at = key.find("\nfile "); at != std::string_view::npos; at = key.find("\nfile ", at + 1))
        parse_glyph_source_lines(key.substr(at + 1));
}

}  // namespace

void fuzz_glyph_file(const std::uint8_t* data, std::size_t size) {
    const std::span<const std::uint8_t> bytes(data, size);
    check_glyph_file(bytes);
    if (size >= 16) {
        std::vector<std::uint8_t> sealed(bytes.begin(), bytes.end());
        const std::uint64_t sum = glyph_file_checksum(std::span(sealed).first(size - 8));
        for (std::size_t i = 0; i < 8; ++i) sealed[size - 8 + i] = static_cast<std::uint8_t>(sum >> (8 * i));
        check_glyph_file(sealed);
    }
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    if (const auto sources = parse_glyph_source_lines(text)) {
        for (const GlyphSource& source : *sources) require(!source.path.empty() && source.path.size() < size);
    }
}

}  // namespace endplate::platform
