#pragma once

// Glyph files: the baked glyph cells of the kit's font slots, one set of 16
// slots per display, read back without FreeType. The same format serves the
// start-up cache of the native program and the file that fontbake writes
// at build time for builds without FreeType.
//
// Layout, every value little-endian and composed byte by byte:
//
//   8 bytes   magic "EPGLYPHS"
//   u16       format version (glyph_file_version)
//   u16       flags, 0
//   u32 n, n bytes   key: text saying what the glyphs were made from (the
//                    cache compares it; a baked file names its sources)
//   u16       set count S (1 to max_glyph_sets)
//   u16       font count F (1 to max_glyph_fonts)
//   S sets:   u8 n, n bytes display name ("640x480"); 16 x u16 font index
//             per slot (< F; a slot that fell back to the system font names
//             the system font's index)
//   F fonts:  u16 height (rows per line), u16 cell width, then 256 glyphs in
//             code page 437 order: u16 width, u16 height, s16 left, s16 top,
//             s16 advance, then height rows of (width + 7) / 8 bytes, most
//             significant bit leftmost, unused low bits 0
//   u64       checksum of every byte before it (glyph_file_checksum)
//
// A reader takes nothing on trust: the checksum is checked right after the
// magic and the version, every count and size against the bytes left before
// anything is allocated for it, every field against its range, and no byte
// may follow the checksum.

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/drawing/font.h"

namespace endplate::platform {

inline constexpr std::uint16_t glyph_file_version = 1;
// No glyph file of ours comes near this (all displays together are well
// under a megabyte); readers refuse a larger file unread.
inline constexpr std::size_t glyph_file_size_limit = std::size_t{16} << 20;
inline constexpr std::size_t max_glyph_sets = 64;
inline constexpr std::size_t max_glyph_fonts = 1024;
inline constexpr std::size_t max_glyph_key_length = 64 * 1024;
// Bounds of a glyph's and a font's dimensions, in pixels.
inline constexpr int max_glyph_extent = 512;

enum class GlyphFileError : std::int8_t {
    None = 0,
    Truncated = -5,      // a field runs past the end
    BadMagic = -6,
    BadVersion = -7,
    BadChecksum = -8,
    BadValue = -9,       // a count, size or index out of its range
    TrailingBytes = -10,
    NoSuchDisplay = -11,  // sound, but without fonts for the display asked for
};

// A short description of the error for messages ("damaged (checksum)").
std::string_view describe(GlyphFileError error);

// One display's fonts, as written and as read back.
struct GlyphSet {
    std::string display;  // DisplayMode::name
    FontSet fonts;
};

struct GlyphFileContents {
    std::string key;
    std::vector<GlyphSet> sets;
};

// The file's bytes. Fonts shared between slots or sets (by pointer or by
// identical glyphs) are written once, so a slot that fell back to the
// system font reads back as the system font's object again. Fails with
// BadValue when a font does not fit the format's ranges or there are more
// sets than max_glyph_sets.
GlyphFileError encode_glyph_file(std::string_view key, std::span<const GlyphSet> sets,
                                 std::vector<std::uint8_t>& bytes);

// Reads a whole glyph file held in memory; `out` is set only on success.
GlyphFileError decode_glyph_file(std::span<const std::uint8_t> bytes, GlyphFileContents& out);

// What fontbake writes: the fonts of every display in `displays`,
// rasterised from the faces (found only in `font_dir` when it is not
// empty). The key names the FreeType version and the face files, without
// time stamps, so that the same faces give the same bytes. Fails, saying
// why, when a display's system font cannot be had or in a build without
// FreeType.
bool bake_glyph_file(std::span<const DisplayMode> displays, const std::string& font_dir,
                     std::vector<std::uint8_t>& bytes, std::string* error_message);

// The checksum the format uses, of `bytes`.
std::uint64_t glyph_file_checksum(std::span<const std::uint8_t> bytes);

}  // namespace endplate::platform
