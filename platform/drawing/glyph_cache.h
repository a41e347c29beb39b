#pragma once

// The glyph cache of builds with FreeType: where its files live, how they
// are keyed, and reading and writing them. A cache file is a glyph file
// (platform/drawing/glyph_file.h) with one set, whose key is a text of lines:
//
//   the prefix, made by the caller: the format, the rasteriser's revision,
//   FreeType's version, the display, the font folder and each slot's request;
//   then one line per source the glyphs were made from, as it was then:
//     file LENGTH PATH SIZE MTIME_NS     (a face file)
//     folder LENGTH PATH MTIME_NS        (a font folder; "-" when missing)
//
// A cache file is used only when its key is the prefix of this start
// followed by the lines of its sources as they are now.

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/drawing/font.h"

namespace endplate::platform {

// Counts up whenever anything about how the rasteriser makes glyphs from a
// face changes, so that cache files written before are not used (a test
// pins it to a hash of the glyphs).
inline constexpr int glyph_rasteriser_revision = 1;

struct GlyphSource {
    enum class Kind : std::uint8_t { File, Folder };
    Kind kind = Kind::File;
    std::string path;
};

// The cache file of one display and font folder inside `cache_dir`.
std::string glyph_cache_path(const std::string& cache_dir, std::string_view display, const std::string& font_dir);

// The key's line for `source` as the file system has it now.
std::string glyph_source_line(const GlyphSource& source);

// The sources named by `lines` (the key after its prefix); nullopt when the
// text is not made of such lines.
std::optional<std::vector<GlyphSource>> parse_glyph_source_lines(std::string_view lines);

// Whether `stored` is `prefix` followed by the lines of its sources as they
// are now.
bool glyph_cache_key_is_current(std::string_view stored, std::string_view prefix);

// The fonts of `display` from the cache file at `path`, when it is sound and
// its key current; otherwise nullptr and what was wrong with it.
std::unique_ptr<FontSet> load_glyph_cache(const std::string& path, std::string_view prefix, std::string_view display,
                                          GlyphCacheUse& use);

// Writes the cache file (creating its folder); false when it cannot.
bool store_glyph_cache(const std::string& path, std::string_view key, std::string_view display,
                       const FontSet& fonts);

}  // namespace endplate::platform
