// The rasteriser of builds with FreeType: the faces found through
// fontconfig, rendered into the glyph cells of each slot, and the glyph
// cache that spares a later start the work.

#include "platform/drawing/font.h"

#include "platform/drawing/cp437.h"
#include "platform/drawing/geometry.h"
#include "platform/drawing/glyph_cache.h"
#include "platform/drawing/glyph_file.h"

#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <map>
#include <mutex>
#include <optional>

namespace endplate::platform {

namespace {

// How one slot's face is found and turned into a bitmap font.
struct FaceRequest {
    std::string family;
    bool bold = false;
    // Bitmap faces: the pixel height of the strike to select; 0 for a
    // scalable face rendered in one-bit mode.
    int strike_height = 0;
    // Rows per text line. A scalable face is sized so that its line fits.
    int cell_height = 0;
    // Fixed faces: the character cell's width, every glyph drawn into a full
    // cell; 0 for a proportional face.
    int cell_width = 0;
    // Where the strike's top row lands in the cell (negative: rows cut off
    // at the top); the strike is centred when this is unset.
    std::optional<int> strike_top;
    // Draw the letters hollow with a drop shadow.
    bool shadow = false;

    std::string key() const {
        return family + (bold ? "/bold/" : "/") + std::to_string(strike_height) + "/" + std::to_string(cell_height) +
               "/" + std::to_string(cell_width) + "/" + (strike_top ? std::to_string(*strike_top) : "c") +
               (shadow ? "/s" : "");
    }
};

struct FontConfigDeleter {
    void operator()(FcConfig* c) const { FcConfigDestroy(c); }
};

std::string xml_escaped(const std::string& text) {
    std::string out;
    for (char c : text) {
        switch (c) {
            case '&': out += "&amp;"; break;
            case '<': out += "&lt;"; break;
            case '>': out += "&gt;"; break;
            case '"': out += "&quot;"; break;
            default: out += c;
        }
    }
    return out;
}

// Where the faces come from: the system's fontconfig set, or only the
// folder named by ENDPLATE_FONT_DIR (or given to open_from).
class FaceFinder {
public:
    explicit FaceFinder(const std::string& font_dir) {
        if (font_dir.empty()) {
            static std::once_flag once;
            std::call_once(once, [] { FcInit(); });
            config_ = nullptr;
        } else {
            // A configuration of that folder alone, with the user's cache
            // folder so that fontconfig has somewhere to keep what it scanned.
            const std::string text = "<fontconfig><dir>" + xml_escaped(font_dir) +
                                     "</dir><cachedir prefix=\"xdg\">fontconfig</cachedir></fontconfig>";
            own_.reset(FcConfigCreate());
            usable_ = own_ != nullptr &&
                      FcConfigParseAndLoadFromMemory(own_.get(), reinterpret_cast<const FcChar8*>(text.c_str()),
                                                     FcFalse) &&
                      FcConfigBuildFonts(own_.get());
            config_ = own_.get();
        }
    }

    // The file holding `family` (exactly that family, never a substitute).
    std::optional<std::string> find(const std::string& family, bool bold) {
        if (!usable_) return std::nullopt;
        FcPattern* pattern = FcPatternCreate();
        if (pattern == nullptr) return std::nullopt;
        FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(family.c_str()));
        FcPatternAddInteger(pattern, FC_WEIGHT, bold ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR);
        FcPatternAddInteger(pattern, FC_SLANT, FC_SLANT_ROMAN);
        FcConfigSubstitute(config_, pattern, FcMatchPattern);
        FcDefaultSubstitute(pattern);
        FcResult result = FcResultNoMatch;
        FcPattern* match = FcFontMatch(config_, pattern, &result);
        FcPatternDestroy(pattern);
        if (match == nullptr) return std::nullopt;
        std::optional<std::string> file;
        bool same_family = false;
        FcChar8* name = nullptr;
        for (int i = 0; FcPatternGetString(match, FC_FAMILY, i, &name) == FcResultMatch; ++i)
            if (FcStrCmpIgnoreCase(name, reinterpret_cast<const FcChar8*>(family.c_str())) == 0) same_family = true;
        FcChar8* path = nullptr;
        if (same_family && FcPatternGetString(match, FC_FILE, 0, &path) == FcResultMatch)
            file = reinterpret_cast<const char*>(path);
        FcPatternDestroy(match);
        return file;
    }

    // The folders fontconfig takes faces from, with the folders below them;
    // a face added to or taken from any of them changes its time stamp.
    std::vector<std::string> font_folders() const {
        std::vector<std::string> folders;
        if (!usable_) return folders;
        FcStrList* list = FcConfigGetFontDirs(config_);
        if (list == nullptr) return folders;
        while (FcChar8* dir = FcStrListNext(list)) folders.emplace_back(reinterpret_cast<const char*>(dir));
        FcStrListDone(list);
        std::sort(folders.begin(), folders.end());
        return folders;
    }

private:
    std::unique_ptr<FcConfig, FontConfigDeleter> own_;
    FcConfig* config_ = nullptr;
    bool usable_ = true;
};

struct FreeTypeLibrary {
    FT_Library library = nullptr;
    FreeTypeLibrary(const FreeTypeLibrary&) = delete;
    FreeTypeLibrary& operator=(const FreeTypeLibrary&) = delete;
    FreeTypeLibrary() {
        if (FT_Init_FreeType(&library) != 0) library = nullptr;
    }
    ~FreeTypeLibrary() {
        if (library != nullptr) FT_Done_FreeType(library);
    }
};

struct FaceHandle {
    FT_Face face = nullptr;
    ~FaceHandle() {
        if (face != nullptr) FT_Done_Face(face);
    }
};

void set_bit(Glyph& g, int x, int y) {
    g.rows[static_cast<std::size_t>(y * g.stride + x / 8)] |= static_cast<std::uint8_t>(0x80 >> (x % 8));
}

Glyph blank_glyph(int width, int height) {
    Glyph g;
    g.width = width;
    g.height = height;
    g.stride = (width + 7) / 8;
    g.rows.assign(static_cast<std::size_t>(g.stride) * height, 0);
    return g;
}

// The rendered glyph as a one-bit bitmap; false when the face gave none.
bool copy_bitmap(const FT_Bitmap& bitmap, Glyph& out) {
    if (bitmap.pixel_mode != FT_PIXEL_MODE_MONO && bitmap.pixel_mode != FT_PIXEL_MODE_GRAY) return false;
    out = blank_glyph(static_cast<int>(bitmap.width), static_cast<int>(bitmap.rows));
    for (int y = 0; y < out.height; ++y) {
        const unsigned char* src = bitmap.buffer + static_cast<std::ptrdiff_t>(y) * bitmap.pitch;
        for (int x = 0; x < out.width; ++x) {
            const bool on = bitmap.pixel_mode == FT_PIXEL_MODE_MONO ? ((src[x / 8] >> (7 - x % 8)) & 1) != 0
                                                                     : src[x] >= 128;
            if (on) set_bit(out, x, y);
        }
    }
    return true;
}

bool glyph_bit(const Glyph& g, int x, int y) { return x >= 0 && y >= 0 && x < g.width && y < g.height && g.bit(x, y); }

// A hollow letter with its shadow two pixels down and to the right; the
// result reaches one pixel further up and left and three further down and
// right than the letter.
Glyph shadowed(const Glyph& g) {
    constexpr int offset = 2;
    if (g.width == 0) return g;
    Glyph out = blank_glyph(g.width + 2 + offset, g.height + 2 + offset);
    out.left = g.left - 1;
    out.top = g.top - 1;
    out.advance = g.advance + offset + 1;
    auto inside = [&](int x, int y) { return glyph_bit(g, x - 1, y - 1); };
    auto grown = [&](int x, int y) {
        for (int dy = -1; dy <= 1; ++dy)
            for (int dx = -1; dx <= 1; ++dx)
                if (inside(x + dx, y + dy)) return true;
        return false;
    };
    for (int y = 0; y < out.height; ++y) {
        for (int x = 0; x < out.width; ++x) {
            const bool outline = grown(x, y) && !inside(x, y);
            const bool shadow = !grown(x, y) && inside(x - offset, y - offset);
            if (outline || shadow) set_bit(out, x, y);
        }
    }
    return out;
}

// Chooses the pixel size of a scalable face whose line fits `line_height`;
// gives the baseline's row in a line of that height.
bool size_scalable(FT_Face face, int line_height, int& baseline) {
    for (int em = line_height; em >= 4; --em) {
        if (FT_Set_Pixel_Sizes(face, 0, static_cast<FT_UInt>(em)) != 0) return false;
        const int asc = static_cast<int>((face->size->metrics.ascender + 63) >> 6);
        const int desc = static_cast<int>((-face->size->metrics.descender + 63) >> 6);
        if (asc + desc <= line_height || em == 4) {
            baseline = asc + (line_height - asc - desc) / 2;
            return true;
        }
    }
    return false;
}

// The line-drawing and block characters, which must join their neighbours.
bool joins_neighbours(int code) { return code >= 0xB0 && code <= 0xDF; }

// A strike glyph drawn into a full cell of a fixed font, centred across it;
// `strike_top` is the cell row of the strike's first row. Line-drawing
// characters that reach a side of their strike cell are continued to that
// side of the larger cell, so that boxes stay closed.
Glyph fixed_cell(const Glyph& g, int code, int strike_advance, int strike_top, int strike_height,
                 const FaceRequest& request) {
    Glyph cell = blank_glyph(request.cell_width, request.cell_height);
    cell.advance = request.cell_width;
    const int pad = (request.cell_width - strike_advance) / 2;
    Rect ink;
    for (int y = 0; y < g.height; ++y) {
        for (int x = 0; x < g.width; ++x) {
            const int cx = pad + g.left + x;
            const int cy = g.top + y;
            if (!g.bit(x, y) || cx < 0 || cy < 0 || cx >= cell.width || cy >= cell.height) continue;
            set_bit(cell, cx, cy);
            ink = unite(ink, Rect{cx, cy, cx, cy});
        }
    }
    if (!joins_neighbours(code) || ink.empty()) return cell;
    const Rect strike = intersect({pad, strike_top, pad + strike_advance - 1, strike_top + strike_height - 1},
                                  {0, 0, cell.width - 1, cell.height - 1});
    for (int y = 0; y < cell.height; ++y) {
        if (ink.left <= strike.left && glyph_bit(cell, strike.left, y))
            for (int x = 0; x < strike.left; ++x) set_bit(cell, x, y);
        if (ink.right >= strike.right && glyph_bit(cell, strike.right, y))
            for (int x = strike.right + 1; x < cell.width; ++x) set_bit(cell, x, y);
    }
    for (int x = 0; x < cell.width; ++x) {
        if (ink.top <= strike.top && glyph_bit(cell, x, strike.top))
            for (int y = 0; y < strike.top; ++y) set_bit(cell, x, y);
        if (ink.bottom >= strike.bottom && glyph_bit(cell, x, strike.bottom))
            for (int y = strike.bottom + 1; y < cell.height; ++y) set_bit(cell, x, y);
    }
    return cell;
}

std::shared_ptr<const Font> render(FT_Library library, const std::string& file, const FaceRequest& request,
                                   const Font* fallback) {
    FaceHandle handle;
    if (FT_New_Face(library, file.c_str(), 0, &handle.face) != 0) return nullptr;
    FT_Face face = handle.face;
    if (FT_Select_Charmap(face, FT_ENCODING_UNICODE) != 0) return nullptr;

    // The shadow reaches one row above and three below the letters.
    const int line_height = request.cell_height - (request.shadow ? 4 : 0);
    const int line_top = request.shadow ? 1 : 0;
    int baseline = 0;  // row of the baseline within the cell
    int strike_top = 0;
    FT_Int32 load_flags = FT_LOAD_RENDER;
    if (request.strike_height > 0) {
        int strike = -1;
        for (int i = 0; i < face->num_fixed_sizes; ++i)
            if (face->available_sizes[i].height == request.strike_height) strike = i;
        if (strike < 0 || FT_Select_Size(face, strike) != 0) return nullptr;
        const int asc = static_cast<int>((face->size->metrics.ascender + 63) >> 6);
        strike_top = request.strike_top.value_or((request.cell_height - request.strike_height) / 2);
        baseline = asc + strike_top;
    } else {
        if (!FT_IS_SCALABLE(face) || !size_scalable(face, line_height, baseline)) return nullptr;
        baseline += line_top;
        load_flags |= FT_LOAD_TARGET_MONO;
    }

    const bool fixed = request.cell_width > 0;
    std::array<Glyph, 256> glyphs;
    for (int code = 0; code < 256; ++code) {
        Glyph& g = glyphs[static_cast<std::size_t>(code)];
        const char32_t cp = cp437_glyphs[static_cast<std::size_t>(code)];
        const FT_UInt index = cp == 0 ? 0 : FT_Get_Char_Index(face, cp);
        if (index == 0 || FT_Load_Glyph(face, index, load_flags) != 0 || !copy_bitmap(face->glyph->bitmap, g)) {
            if (cp != 0 && fallback != nullptr) {
                // Borrow the system font's glyph, centred vertically in this cell.
                g = fallback->glyph(static_cast<std::uint8_t>(code));
                g.top += (request.cell_height - fallback->height()) / 2;
            } else {
                g = Glyph{};
                g.advance = fixed ? request.cell_width : 0;
            }
            continue;
        }
        g.left = face->glyph->bitmap_left;
        g.top = baseline - face->glyph->bitmap_top;
        g.advance = static_cast<int>((face->glyph->advance.x + 32) >> 6);
        if (fixed) g = fixed_cell(g, code, g.advance, strike_top, request.strike_height, request);
    }
    if (request.shadow)
        for (Glyph& g : glyphs) g = shadowed(g);

    const int cell_width = fixed ? request.cell_width : glyphs['0'].advance;
    if (cell_width <= 0) return nullptr;
    return std::make_shared<BitmapFont>(request.cell_height, cell_width, std::move(glyphs));
}

// Fonts rendered once per process, shared by every FontSet that asks for
// the same face at the same size.
class FontCache {
public:
    struct Entry {
        std::shared_ptr<const Font> font;  // nullptr when the face is missing or unusable
        std::optional<std::string> file;   // the face file fontconfig found
    };

    Entry get(FaceFinder& finder, FT_Library library, const std::string& font_dir, const FaceRequest& request,
              const Font* fallback) {
        const std::string key = font_dir + "|" + request.key() + "|" +
                                std::to_string(reinterpret_cast<std::uintptr_t>(fallback));
        std::lock_guard<std::mutex> lock(mutex_);
        if (auto it = fonts_.find(key); it != fonts_.end()) return it->second;
        Entry entry;
        entry.file = finder.find(request.family, request.bold);
        if (entry.file) entry.font = render(library, *entry.file, request, fallback);
        if (entry.font) fonts_[key] = entry;
        return entry;
    }

private:
    std::mutex mutex_;
    std::map<std::string, Entry> fonts_;
};

FontCache& cache() {
    static FontCache instance;
    return instance;
}

// The terminal face that supplies the system font and the small fixed slots.
constexpr const char* terminal_family = "Terminus";

FaceRequest fixed_request(int strike_height, int cell_width, int cell_height) {
    FaceRequest r;
    r.family = terminal_family;
    r.strike_height = strike_height;
    r.cell_width = cell_width;
    r.cell_height = cell_height;
    return r;
}

// The system font: the 8 x 16 strike in the 19-row cell of the 640 x 480
// display, the 8 x 14 strike on the others (in a 9-pixel cell at 720 x 348).
FaceRequest system_font_request(const DisplayMode& display) {
    if (display.height >= 400) return fixed_request(16, 8, 19);
    return fixed_request(14, display.width >= 720 ? 9 : 8, 14);
}

FaceRequest slot_request(int slot) {
    auto scalable = [](const char* family, bool bold, int height) {
        FaceRequest r;
        r.family = family;
        r.bold = bold;
        r.cell_height = height;
        return r;
    };
    switch (slot) {
        case 1:
        case 2: {
            // The smallest strike, 6 x 12, keeps all of ASCII in its rows 2 to
            // 11; those ten rows make both small cells.
            FaceRequest r = fixed_request(12, slot == 1 ? 8 : 6, 10);
            r.strike_top = -2;
            return r;
        }
        case 3: return scalable("DejaVu Sans Mono", true, 30);
        case 4: return scalable("DejaVu Serif", false, 12);
        case 5: return scalable("DejaVu Serif", false, 15);
        case 6: return scalable("DejaVu Serif", false, 24);
        case 7: return scalable("DejaVu Serif", false, 30);
        case 8: return scalable("DejaVu Sans", true, 12);
        case 9: return scalable("DejaVu Sans", true, 15);
        case 10: return scalable("DejaVu Sans", true, 24);
        case 11: return scalable("DejaVu Sans", true, 30);
        case 12: return scalable("DSEG7 Classic", false, 20);
        case 13: return scalable("DejaVu Serif", false, 22);
        case 14: return scalable("DSEG7 Classic", false, 24);
        case 15: {
            FaceRequest r = scalable("DejaVu Sans", true, 48);
            r.shadow = true;
            return r;
        }
        default: return {};
    }
}

// Everything a cache file's glyphs depend on but the face files and font
// folders: the format, this code, FreeType, the display and the requests.
std::string cache_key_prefix(const FreeTypeLibrary& freetype, const DisplayMode& display,
                             const std::string& font_dir) {
    FT_Int major = 0, minor = 0, patch = 0;
    if (freetype.library != nullptr) FT_Library_Version(freetype.library, &major, &minor, &patch);
    std::string key = "endplate glyph cache\nformat " + std::to_string(glyph_file_version) + "\nrasteriser " +
                      std::to_string(glyph_rasteriser_revision) + "\nfreetype " + std::to_string(major) + "." +
                      std::to_string(minor) + "." + std::to_string(patch) + "\ndisplay " +
                      std::string(display.name) + "\nfont folder " + std::to_string(font_dir.size()) + " " +
                      font_dir + "\n";
    key += "slot 0 " + system_font_request(display).key() + "\n";
    for (int i = 1; i < FontSet::slot_count; ++i) key += "slot " + std::to_string(i) + " " + slot_request(i).key() + "\n";
    return key;
}

// Renders every slot; `sources` (when given) receives the face files and
// font folders the fonts were made from.
std::unique_ptr<FontSet> rasterise(const FreeTypeLibrary& freetype, const DisplayMode& display,
                                   const std::string& font_dir, FontError* error, std::string* error_message,
                                   std::vector<GlyphSource>* sources) {
    if (freetype.library == nullptr) {
        if (error != nullptr) *error = FontError::NoSystemFont;
        if (error_message != nullptr) *error_message = "cannot start the FreeType library to read the system font";
        return nullptr;
    }
    FaceFinder finder(font_dir);
    std::vector<std::string> files;
    auto note = [&](const FontCache::Entry& entry) {
        if (entry.file && std::find(files.begin(), files.end(), *entry.file) == files.end()) files.push_back(*entry.file);
    };
    const FaceRequest system_request = system_font_request(display);
    const FontCache::Entry system = cache().get(finder, freetype.library, font_dir, system_request, nullptr);
    if (!system.font) {
        if (error != nullptr) *error = FontError::NoSystemFont;
        if (error_message != nullptr)
            *error_message = "no system font: the " + std::to_string(system_request.strike_height) + "-pixel strike of the " +
                             terminal_family + " bitmap face was not found" +
                             (font_dir.empty() ? std::string(" by fontconfig") : " in " + font_dir);
        return nullptr;
    }
    note(system);
    std::array<std::shared_ptr<const Font>, FontSet::slot_count> slots;
    slots[0] = system.font;
    for (int i = 1; i < FontSet::slot_count; ++i) {
        const FontCache::Entry entry = cache().get(finder, freetype.library, font_dir, slot_request(i), system.font.get());
        note(entry);
        slots[static_cast<std::size_t>(i)] = entry.font ? entry.font : system.font;
    }
    if (sources != nullptr) {
        sources->clear();
        for (const std::string& file : files) sources->push_back({GlyphSource::Kind::File, file});
        for (std::string& folder : finder.font_folders())
            sources->push_back({GlyphSource::Kind::Folder, std::move(folder)});
    }
    return std::make_unique<FontSet>(std::move(slots));
}

}  // namespace

bool FontSet::can_rasterise() { return true; }

std::unique_ptr<FontSet> FontSet::open_from(const DisplayMode& display, const std::string& font_dir, FontError* error,
                                            std::string* error_message) {
    FreeTypeLibrary freetype;
    return rasterise(freetype, display, font_dir, error, error_message, nullptr);
}

std::unique_ptr<FontSet> FontSet::open_cached(const DisplayMode& display, const std::string& font_dir,
                                              const std::string& cache_dir, FontError* error,
                                              std::string* error_message, GlyphCacheReport* report) {
    GlyphCacheReport ignored;
    GlyphCacheReport& r = report != nullptr ? *report : ignored;
    r = {};
    FreeTypeLibrary freetype;
    if (cache_dir.empty()) return rasterise(freetype, display, font_dir, error, error_message, nullptr);

    const std::string prefix = cache_key_prefix(freetype, display, font_dir);
    r.path = glyph_cache_path(cache_dir, display.name, font_dir);
    if (auto cached = load_glyph_cache(r.path, prefix, display.name, r.use)) return cached;

    std::vector<GlyphSource> sources;
    auto set = rasterise(freetype, display, font_dir, error, error_message, &sources);
    if (set) {
        std::string key = prefix;
        for (const GlyphSource& source : sources) key += glyph_source_line(source);
        r.written = store_glyph_cache(r.path, key, display.name, *set);
    }
    return set;
}

bool bake_glyph_file(std::span<const DisplayMode> displays, const std::string& font_dir,
                     std::vector<std::uint8_t>& bytes, std::string* error_message) {
    FreeTypeLibrary freetype;
    FT_Int major = 0, minor = 0, patch = 0;
    if (freetype.library != nullptr) FT_Library_Version(freetype.library, &major, &minor, &patch);
    std::string key = "endplate baked glyphs\nformat " + std::to_string(glyph_file_version) + "\nrasteriser " +
                      std::to_string(glyph_rasteriser_revision) + "\nfreetype " + std::to_string(major) + "." +
                      std::to_string(minor) + "." + std::to_string(patch) + "\n";
    std::vector<GlyphSet> sets;
    for (const DisplayMode& display : displays) {
        std::vector<GlyphSource> sources;
        auto set = rasterise(freetype, display, font_dir, nullptr, error_message, &sources);
        if (!set) return false;
        key += "display " + std::string(display.name) + "\n";
        for (const GlyphSource& source : sources)
            if (source.kind == GlyphSource::Kind::File)
                key += "face " + std::filesystem::path(source.path).filename().string() + "\n";
        sets.push_back({std::string(display.name), std::move(*set)});
    }
    const GlyphFileError error = encode_glyph_file(key, sets, bytes);
    if (error != GlyphFileError::None && error_message != nullptr)
        *error_message = "the fonts do not fit a glyph file";
    return error == GlyphFileError::None;
}

}  // namespace endplate::platform

#if defined(__SANITIZE_ADDRESS__)
// fontconfig loses a few hundred bytes while it parses its configuration
// files, once per process; the leak checker is told to let that pass.
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig.so\nleak:libdbus-1.so\n"; }
extern "C" const char* __lsan_default_options() { return "print_suppressions=0"; }
#endif
