// What every build has of the fonts: the slots, code page 437, and the
// choice of where the glyphs come from. Glyph files are read in
// glyph_file.cpp; the rasteriser (FreeType and fontconfig) is in
// font_freetype.cpp, compiled only when ENDPLATE_FREETYPE is on.

#include "platform/drawing/font.h"

#include <cstdlib>

#include "platform/drawing/cp437.h"

#ifndef ENDPLATE_DEFAULT_GLYPH_FILE
#define ENDPLATE_DEFAULT_GLYPH_FILE "/endplate.glyphs"
#endif

namespace endplate::platform {

namespace {

constexpr std::array<std::string_view, FontSet::slot_count> slot_names{
    "System",     "8x8",        "6x10",       "Armonk 30", "Boston 12", "Boston 15",  "Boston 24", "Boston 30",
    "Chicago 12", "Chicago 15", "Chicago 24", "Chicago 30", "LED 20",   "Modern 22", "7 segment", "Shadow 48",
};

std::string environment(const char* name) {
    const char* value = std::getenv(name);
    return value != nullptr ? value : "";
}

}  // namespace

int Font::text_width(std::string_view text) const {
    int w = 0;
    for (char c : text) w += glyph(static_cast<std::uint8_t>(c)).advance;
    return w;
}

const Font& FontSet::slot(int number) const {
    if (number < 0 || number >= slot_count || !slots_[static_cast<std::size_t>(number)]) number = 0;
    return *slots_[static_cast<std::size_t>(number)];
}

std::string_view FontSet::slot_name(int number) {
    if (number < 0 || number >= slot_count) return {};
    return slot_names[static_cast<std::size_t>(number)];
}

char32_t cp437_to_unicode(std::uint8_t code) { return cp437_glyphs[code]; }

std::string glyph_cache_dir() {
    if (const std::string dir = environment("ENDPLATE_CACHE_DIR"); !dir.empty()) return dir;
    // The XDG rule: a relative XDG_CACHE_HOME is ignored.
    if (const std::string xdg = environment("XDG_CACHE_HOME"); !xdg.empty() && xdg.front() == '/')
        return xdg + "/endplate";
    if (const std::string home = environment("HOME"); !home.empty()) return home + "/.cache/endplate";
    return {};
}

std::unique_ptr<FontSet> FontSet::open(const DisplayMode& display, std::string* error_message) {
    if (const std::string file = environment("ENDPLATE_GLYPH_FILE"); !file.empty())
        return open_glyph_file(file, display, error_message);
    if (!can_rasterise()) return open_glyph_file(ENDPLATE_DEFAULT_GLYPH_FILE, display, error_message);
    return open_cached(display, environment("ENDPLATE_FONT_DIR"), glyph_cache_dir(), nullptr, error_message);
}

#ifndef ENDPLATE_HAVE_FREETYPE
// A build without FreeType reads baked glyph files only.
bool FontSet::can_rasterise() { return false; }

std::unique_ptr<FontSet> FontSet::open_from(const DisplayMode&, const std::string&, FontError* error,
                                            std::string* error_message) {
    if (error != nullptr) *error = FontError::NoSystemFont;
    if (error_message != nullptr) *error_message = "no system font: this build reads its fonts from glyph files only";
    return nullptr;
}

std::unique_ptr<FontSet> FontSet::open_cached(const DisplayMode& display, const std::string& font_dir,
                                              const std::string&, FontError* error, std::string* error_message,
                                              GlyphCacheReport* report) {
    if (report != nullptr) *report = {};
    return open_from(display, font_dir, error, error_message);
}

bool bake_glyph_file(std::span<const DisplayMode>, const std::string&, std::vector<std::uint8_t>&,
                     std::string* error_message) {
    if (error_message != nullptr) *error_message = "this build has no FreeType to rasterise the fonts with";
    return false;
}
#endif

}  // namespace endplate::platform
