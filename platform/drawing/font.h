#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/drawing/display.h"

namespace endplate::platform {

// One-bit glyph: `rows` holds height() rows of `stride` bytes, most
// significant bit leftmost. `advance` is the pen movement in pixels.
struct Glyph {
    int width = 0;
    int height = 0;
    int left = 0;    // offset of the bitmap from the pen position
    int top = 0;     // offset of the bitmap's first row from the cell's top
    int advance = 0;
    int stride = 0;
    std::vector<std::uint8_t> rows;

    bool bit(int x, int y) const { return (rows[y * stride + x / 8] >> (7 - x % 8)) & 1; }
};

// A bitmap font: 256 glyphs of code page 437, rendered once and cached.
class Font {
public:
    virtual ~Font() = default;
    virtual int height() const = 0;      // ch: the cell height, rows per text line
    virtual int cell_width() const = 0;  // cw: the width of a character cell ('0' for proportional faces)
    virtual const Glyph& glyph(std::uint8_t code) const = 0;
    int text_width(std::string_view text) const;
};

// A font held as its glyphs, however they were made.
class BitmapFont final : public Font {
public:
    BitmapFont(int height, int cell_width, std::array<Glyph, 256> glyphs)
        : height_(height), cell_width_(cell_width), glyphs_(std::move(glyphs)) {}
    int height() const override { return height_; }
    int cell_width() const override { return cell_width_; }
    const Glyph& glyph(std::uint8_t code) const override { return glyphs_[code]; }

private:
    int height_;
    int cell_width_;
    std::array<Glyph, 256> glyphs_;
};

enum class FontError { NoSystemFont, NotFound };

// What the glyph cache did for one FontSet::open_cached.
enum class GlyphCacheUse : std::int8_t {
    Off,      // no cache folder was given
    Used,     // the fonts came from the cache file; FreeType rendered nothing
    Missing,  // there was no cache file
    Damaged,  // the file was unreadable, not a regular file, too large, truncated or corrupt
    Stale,    // the file was made from other font files, another FreeType or format
};

struct GlyphCacheReport {
    GlyphCacheUse use = GlyphCacheUse::Off;
    bool written = false;  // a fresh cache file was written
    std::string path;      // the cache file, when there is a cache folder
};

// The Unicode character that byte `code` of code page 437 stands for.
char32_t cp437_to_unicode(std::uint8_t code);

// The kit's 16 font slots. Slot 0 is the system font of the display;
// slots 1 to 15 are "8x8", "6x10", "Armonk 30", "Boston 12", "Boston 15",
// "Boston 24", "Boston 30", "Chicago 12", "Chicago 15", "Chicago 24",
// "Chicago 30", "LED 20", "Modern 22", "7 segment", "Shadow 48".
//
// Where the glyphs come from:
// - Builds with FreeType (the CMake option ENDPLATE_FREETYPE, on by
//   default) rasterise the Terminus, DejaVu and DSEG faces found through
//   fontconfig, and keep the result in a glyph cache so that a later start
//   reads it instead (platform/drawing/glyph_file.h has the format).
// - Every build reads baked glyph files: the same format, written at build
//   time by tools/fontbake (the `glyphs` target writes bin/endplate.glyphs
//   with the sets of all three displays). Drawing with those fonts gives
//   exactly the pixels of the rasterised ones. A build without FreeType (the
//   web build) has only these.
//
// A build without FreeType, step by step:
// 1. a native build makes the file: `cmake --build build --target glyphs`
//    writes build/bin/endplate.glyphs (about 270 kB, 85 kB gzipped);
// 2. the other build is configured with -DENDPLATE_FREETYPE=OFF: platform/
//    then compiles font.cpp and glyph_file.cpp (plain C++ and POSIX file
//    calls) but not font_freetype.cpp or glyph_cache.cpp, and needs neither
//    FreeType nor fontconfig;
// 3. the file is put where open() looks: for emscripten
//    `--embed-file build/bin/endplate.glyphs@/endplate.glyphs`, or any path
//    given with -DENDPLATE_GLYPH_FILE=PATH. The kit calls open() as in every
//    build; code holding the bytes itself calls from_glyph_file().
class FontSet {
public:
    static constexpr int slot_count = 16;

    // The fonts the program and the tools use, chosen by the environment:
    // - ENDPLATE_GLYPH_FILE names a baked glyph file: the fonts come from it
    //   alone, in any build (no FreeType or fontconfig call);
    // - else, without FreeType: the baked file named at build time (the
    //   CMake variable ENDPLATE_GLYPH_FILE, default "/endplate.glyphs", the
    //   path the web page embeds it at);
    // - else as open_cached() with the faces of ENDPLATE_FONT_DIR (when set)
    //   and the cache folder glyph_cache_dir().
    // Fails when the system font cannot be had, saying why in
    // `error_message`.
    static std::unique_ptr<FontSet> open(const DisplayMode& display, std::string* error_message);

    // The fonts of `display` from the bytes of a baked glyph file (or a
    // cache file), without FreeType. Fails, saying why, when the bytes are
    // not a sound glyph file or hold no set for display.name. Slots share
    // font objects as they did when baked: a slot that fell back to the
    // system font is &system().
    static std::unique_ptr<FontSet> from_glyph_file(std::span<const std::uint8_t> bytes, const DisplayMode& display,
                                                    std::string* error_message);
    // As from_glyph_file(), reading the file at `path` (a regular file of at
    // most glyph_file_size_limit bytes).
    static std::unique_ptr<FontSet> open_glyph_file(const std::string& path, const DisplayMode& display,
                                                    std::string* error_message);

    // Whether this build has FreeType; without it, open_from() and
    // open_cached() fail with NoSystemFont.
    static bool can_rasterise();

    // Rasterises the faces through fontconfig and FreeType, searching only
    // `font_dir` when it is not empty, and says in `error` why it failed.
    // Fails with NoSystemFont when the system font cannot be had; the other
    // slots fall back to the system font when their face is missing, and
    // characters missing from a face are drawn with the system font's.
    // Rendered fonts are shared within the process; no file is read or
    // written besides the faces.
    static std::unique_ptr<FontSet> open_from(const DisplayMode& display, const std::string& font_dir,
                                              FontError* error, std::string* error_message);
    // As open_from(), through the glyph cache in `cache_dir` (no cache when
    // empty). A cache file that is missing, unreadable, damaged or stale is
    // ignored and replaced by a fresh one after rasterising; one that cannot
    // be written changes nothing. The cache file is keyed by the format
    // version, FreeType's version, the display, the slots' requests, and the
    // path, size and modification time of every face file and font folder
    // the glyphs were made from.
    static std::unique_ptr<FontSet> open_cached(const DisplayMode& display, const std::string& font_dir,
                                                const std::string& cache_dir, FontError* error,
                                                std::string* error_message, GlyphCacheReport* report = nullptr);

    // A font field's slot: -1 means the font selected last (the caller keeps
    // that), other numbers outside 0 to 15 mean slot 0.
    const Font& slot(int number) const;
    const Font& system() const { return slot(0); }
    static std::string_view slot_name(int number);

    explicit FontSet(std::array<std::shared_ptr<const Font>, slot_count> slots) : slots_(std::move(slots)) {}

private:
    std::array<std::shared_ptr<const Font>, slot_count> slots_;
};

// The glyph cache folder of open(): ENDPLATE_CACHE_DIR when set, else
// $XDG_CACHE_HOME/endplate, else $HOME/.cache/endplate; empty (no cache)
// when none of them is set.
std::string glyph_cache_dir();

}  // namespace endplate::platform
