// The glyph cache and baked glyph files against a fresh rasterisation: the
// same pixels for every slot and display, and a cache that is damaged,
// stale or unwritable never changes what is drawn. Every test keeps its
// cache in a folder of its own.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <optional>

#include "platform/drawing/font.h"
#include "platform/drawing/glyph_cache.h"
#include "platform/drawing/glyph_file.h"
#include "tests/platform/drawing/font_compare.h"

namespace endplate::platform {
namespace {

namespace fs = std::filesystem;

fs::path fresh_dir(const std::string& name) {
    const fs::path dir = fs::path(testing::TempDir()) / ("endplate-" + name);
    fs::remove_all(dir);
    fs::create_directories(dir);
    return dir;
}

// The rasterised fonts of a display, without any cache.
const FontSet& rasterised(std::string_view display) {
    static std::map<std::string, std::unique_ptr<FontSet>, std::less<>> sets;
    auto& set = sets[std::string(display)];
    if (!set) {
        std::string error;
        set = FontSet::open_from(*display_by_name(display), "", nullptr, &error);
        if (!set) ADD_FAILURE() << error;
    }
    return *set;
}

std::unique_ptr<FontSet> open_cached(std::string_view display, const fs::path& cache, GlyphCacheReport& report,
                                     const std::string& font_dir = "") {
    std::string error;
    auto set = FontSet::open_cached(*display_by_name(display), font_dir, cache.string(), nullptr, &error, &report);
    EXPECT_NE(set, nullptr) << error;
    return set;
}

std::vector<std::uint8_t> read_bytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void write_bytes(const fs::path& path, const std::vector<std::uint8_t>& bytes) {
    std::ofstream(path, std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// Sets environment variables for one test and puts the old values back.
class Environment {
public:
    void set(const char* name, const std::optional<std::string>& value) {
        if (!saved_.count(name)) {
            const char* old = std::getenv(name);
            saved_[name] = old ? std::optional<std::string>(old) : std::nullopt;
        }
        if (value) ::setenv(name, value->c_str(), 1);
        else ::unsetenv(name);
    }
    ~Environment() {
        for (const auto& [name, value] : saved_) {
            if (value) ::setenv(name.c_str(), value->c_str(), 1);
            else ::unsetenv(name.c_str());
        }
    }

private:
    std::map<std::string, std::optional<std::string>> saved_;
};

constexpr const char* displays[] = {"640x480", "640x350", "720x348"};

TEST(GlyphCache, ReadsBackTheRasterisedGlyphsOfEveryDisplay) {
    const fs::path cache = fresh_dir("cache-round-trip");
    for (const char* display : displays) {
        SCOPED_TRACE(display);
        GlyphCacheReport first, second;
        open_cached(display, cache, first);
        EXPECT_EQ(first.use, GlyphCacheUse::Missing);
        EXPECT_TRUE(first.written);
        EXPECT_EQ(fs::path(first.path).parent_path(), cache);
        const auto set = open_cached(display, cache, second);
        EXPECT_EQ(second.use, GlyphCacheUse::Used);
        EXPECT_FALSE(second.written);
        ASSERT_NE(set, nullptr);
        expect_same_fonts(*set, rasterised(display));
    }
}

TEST(GlyphCache, ADamagedCacheIsRebuiltNotUsed) {
    const fs::path cache = fresh_dir("cache-damaged");
    GlyphCacheReport report;
    open_cached("640x480", cache, report);
    ASSERT_TRUE(report.written);
    const fs::path file = report.path;
    const std::vector<std::uint8_t> sound = read_bytes(file);
    open_cached("640x350", cache, report);
    const std::vector<std::uint8_t> other_display = read_bytes(report.path);

    struct Case {
        const char* name;
        std::function<void()> damage;
        GlyphCacheUse use;
    };
    auto changed = [&](std::function<void(std::vector<std::uint8_t>&)> change) {
        return [&, change] {
            auto bytes = sound;
            change(bytes);
            write_bytes(file, bytes);
        };
    };
    const Case cases[] = {
        {"truncated", changed([](auto& b) { b.resize(b.size() / 2); }), GlyphCacheUse::Damaged},
        {"empty", changed([](auto& b) { b.clear(); }), GlyphCacheUse::Damaged},
        {"a glyph's bit flipped", changed([](auto& b) { b[b.size() * 3 / 4] ^= 0x08; }), GlyphCacheUse::Damaged},
        {"its checksum changed", changed([](auto& b) { b.back() ^= 1; }), GlyphCacheUse::Damaged},
        {"bytes added", changed([](auto& b) { b.push_back(0); }), GlyphCacheUse::Damaged},
        {"another display's file", [&] { write_bytes(file, other_display); }, GlyphCacheUse::Damaged},
        {"oversized",
         [&] {
             write_bytes(file, sound);
             fs::resize_file(file, glyph_file_size_limit + 1);
         },
         GlyphCacheUse::Damaged},
        {"a pipe",
         [&] {
             fs::remove(file);
             ASSERT_EQ(::mkfifo(file.c_str(), 0600), 0);
         },
         GlyphCacheUse::Damaged},
        {"another format version", changed([](auto& b) { b[8] += 1; }), GlyphCacheUse::Stale},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.damage();
        GlyphCacheReport rebuilt, again;
        const auto set = open_cached("640x480", cache, rebuilt);
        EXPECT_EQ(rebuilt.use, c.use);
        EXPECT_TRUE(rebuilt.written);
        ASSERT_NE(set, nullptr);
        expect_same_fonts(*set, rasterised("640x480"));
        open_cached("640x480", cache, again);
        EXPECT_EQ(again.use, GlyphCacheUse::Used);
        EXPECT_EQ(read_bytes(file), sound);
    }
}

std::optional<std::string> face_file(const char* pattern) {
    FILE* pipe = ::popen(("fc-match -f '%{file}' '" + std::string(pattern) + "' 2>/dev/null").c_str(), "r");
    if (pipe == nullptr) return std::nullopt;
    char path[4096] = {};
    const std::size_t n = std::fread(path, 1, sizeof path - 1, pipe);
    ::pclose(pipe);
    if (n == 0) return std::nullopt;
    return std::string(path, n);
}

// Moves a file's or folder's modification time `seconds` into the past.
void age(const fs::path& path, int seconds) {
    struct stat st {};
    ASSERT_EQ(::stat(path.c_str(), &st), 0);
    struct timespec times[2] = {st.st_atim, st.st_mtim};
    times[1].tv_sec -= seconds;
    ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
}

TEST(GlyphCache, ChangedFontFilesMakeItStale) {
    const auto terminus = face_file("Terminus:style=Medium");
    const auto sans_bold = face_file("DejaVu Sans:bold");
    if (!terminus || !sans_bold) GTEST_SKIP() << "fc-match finds no Terminus or DejaVu Sans Bold";
    const fs::path fonts = fresh_dir("cache-stale-fonts");
    const fs::path cache = fresh_dir("cache-stale");
    const fs::path face = fonts / fs::path(*terminus).filename();
    fs::copy_file(*terminus, face);
    age(fonts, 100);

    GlyphCacheReport report;
    auto set = open_cached("640x480", cache, report, fonts.string());
    ASSERT_TRUE(report.written);
    EXPECT_EQ(&set->slot(8), &set->system());  // no DejaVu Sans in the folder yet

    // The cached key from another FreeType: the file is resealed, so only
    // the key is wrong.
    {
        auto bytes = read_bytes(report.path);
        GlyphFileContents contents;
        ASSERT_EQ(decode_glyph_file(bytes, contents), GlyphFileError::None);
        const std::size_t at = contents.key.find("freetype ");
        ASSERT_NE(at, std::string::npos);
        char& major = contents.key[at + 9];  // the same length, another version
        major = major == '9' ? '8' : '9';
        ASSERT_EQ(encode_glyph_file(contents.key, contents.sets, bytes), GlyphFileError::None);
        write_bytes(report.path, bytes);
    }
    open_cached("640x480", cache, report, fonts.string());
    EXPECT_EQ(report.use, GlyphCacheUse::Stale);
    EXPECT_TRUE(report.written);

    struct Case {
        const char* name;
        std::function<void()> change;
    };
    const Case cases[] = {
        {"the face's time stamp", [&] { age(face, 50); }},
        {"the face's size",
         [&] {
             std::ofstream(face, std::ios::binary | std::ios::app) << '\0';
             age(face, 40);
         }},
        {"a face added to the folder",
         [&] {
             fs::copy_file(*sans_bold, fonts / fs::path(*sans_bold).filename());
             age(fonts, 30);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        open_cached("640x480", cache, report, fonts.string());
        ASSERT_EQ(report.use, GlyphCacheUse::Used);
        c.change();
        GlyphCacheReport stale, again;
        set = open_cached("640x480", cache, stale, fonts.string());
        EXPECT_EQ(stale.use, GlyphCacheUse::Stale);
        EXPECT_TRUE(stale.written);
        auto cached = open_cached("640x480", cache, again, fonts.string());
        EXPECT_EQ(again.use, GlyphCacheUse::Used);
        expect_same_fonts(*cached, *set);
    }
    // The face added last is drawn from now on.
    EXPECT_NE(&set->slot(8), &set->system());
}

TEST(GlyphCache, ACacheThatCannotBeWrittenChangesNothing) {
    const fs::path dir = fresh_dir("cache-unwritable");
    std::ofstream(dir / "file") << "in the way";
    for (const fs::path& cache : {dir / "file", dir / "file" / "below"}) {
        SCOPED_TRACE(cache.string());
        GlyphCacheReport report;
        const auto set = open_cached("720x348", cache, report);
        EXPECT_EQ(report.use, GlyphCacheUse::Missing);
        EXPECT_FALSE(report.written);
        ASSERT_NE(set, nullptr);
        expect_same_fonts(*set, rasterised("720x348"));
    }
    // A folder where the file should be.
    GlyphCacheReport report;
    fs::create_directories(glyph_cache_path((dir / "cache").string(), "720x348", ""));
    open_cached("720x348", dir / "cache", report);
    EXPECT_EQ(report.use, GlyphCacheUse::Damaged);
    EXPECT_FALSE(report.written);
}

TEST(GlyphCache, TheProgramsFolderAndFileComeFromTheEnvironment) {
    struct Case {
        const char* name;
        std::optional<std::string> endplate, xdg, home;
        std::string folder;
    };
    const Case cases[] = {
        {"ENDPLATE_CACHE_DIR first", "/e", "/x", "/h", "/e"},
        {"then XDG_CACHE_HOME", std::nullopt, "/x", "/h", "/x/endplate"},
        {"a relative XDG_CACHE_HOME is ignored", "", "x", "/h", "/h/.cache/endplate"},
        {"then HOME", std::nullopt, std::nullopt, "/h", "/h/.cache/endplate"},
        {"none: no cache", std::nullopt, std::nullopt, std::nullopt, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Environment env;
        env.set("ENDPLATE_CACHE_DIR", c.endplate);
        env.set("XDG_CACHE_HOME", c.xdg);
        env.set("HOME", c.home);
        EXPECT_EQ(glyph_cache_dir(), c.folder);
    }

    const fs::path cache = fresh_dir("cache-environment");
    Environment env;
    env.set("ENDPLATE_CACHE_DIR", cache.string());
    env.set("ENDPLATE_FONT_DIR", std::nullopt);
    env.set("ENDPLATE_GLYPH_FILE", std::nullopt);
    std::string error;
    const auto set = FontSet::open(*display_by_name("640x350"), &error);
    ASSERT_NE(set, nullptr) << error;
    EXPECT_TRUE(fs::is_regular_file(glyph_cache_path(cache.string(), "640x350", "")));
    expect_same_fonts(*set, rasterised("640x350"));

    env.set("ENDPLATE_GLYPH_FILE", (cache / "missing.glyphs").string());
    EXPECT_EQ(FontSet::open(*display_by_name("640x350"), &error), nullptr);
    EXPECT_NE(error.find("missing.glyphs"), std::string::npos) << error;
}

// What fontbake writes, read without FreeType, as a build without it reads it.
TEST(BakedGlyphs, TheFileAloneGivesTheRasterisedGlyphs) {
    const fs::path dir = fresh_dir("baked");
    const std::string all = (dir / "all.glyphs").string();
    const std::string one = (dir / "one.glyphs").string();
    ASSERT_EQ(std::system(("'" FONTBAKE "' -o '" + all + "'").c_str()), 0);
    ASSERT_EQ(std::system(("'" FONTBAKE "' --display 640x480 -o '" + one + "'").c_str()), 0);
    EXPECT_NE(std::system("'" FONTBAKE "' --display 800x600 -o /dev/null 2>/dev/null"), 0);

    const std::vector<std::uint8_t> bytes = read_bytes(all);
    for (const char* display : displays) {
        SCOPED_TRACE(display);
        std::string error;
        const auto set = FontSet::from_glyph_file(bytes, *display_by_name(display), &error);
        ASSERT_NE(set, nullptr) << error;
        expect_same_fonts(*set, rasterised(display));
    }
    std::string error;
    EXPECT_NE(FontSet::open_glyph_file(one, *display_by_name("640x480"), &error), nullptr) << error;
    EXPECT_EQ(FontSet::open_glyph_file(one, *display_by_name("720x348"), &error), nullptr);
    EXPECT_NE(error.find("no fonts for this display 720x348"), std::string::npos) << error;
    EXPECT_EQ(FontSet::from_glyph_file(std::span(bytes).first(bytes.size() - 1), *display_by_name("640x480"), &error),
              nullptr);
    EXPECT_NE(error.find("damaged"), std::string::npos) << error;

    // The same faces give the same file.
    ASSERT_EQ(std::system(("'" FONTBAKE "' -o '" + one + "'").c_str()), 0);
    EXPECT_EQ(read_bytes(one), bytes);
}

TEST(GlyphCache, TheRasteriserRevisionFollowsTheGlyphs) {
    // When this hash changes because glyphs are made differently, count
    // glyph_rasteriser_revision up (platform/drawing/glyph_cache.h) so that caches
    // made by the old code are not used, and put both here. A new version
    // of the font packages changes it too; the cache sees those by their
    // files.
    struct Pin {
        int revision;
        std::uint64_t hash;
    };
    constexpr Pin pin{1, 0x1b159c5c0a10842dull};
    std::uint64_t h = 1469598103934665603ull;
    auto mix = [&](int v) {
        for (int i = 0; i < 4; ++i) h = (h ^ static_cast<std::uint8_t>(v >> (8 * i))) * 1099511628211ull;
    };
    for (const char* display : displays) {
        const FontSet& set = rasterised(display);
        for (int slot = 0; slot < FontSet::slot_count; ++slot) {
            const Font& f = set.slot(slot);
            mix(f.height());
            mix(f.cell_width());
            for (int code = 0; code < 256; ++code) {
                const Glyph& g = f.glyph(static_cast<std::uint8_t>(code));
                for (int v : {g.width, g.height, g.left, g.top, g.advance}) mix(v);
                for (std::uint8_t b : g.rows) mix(b);
            }
        }
    }
    EXPECT_EQ(glyph_rasteriser_revision, pin.revision);
    EXPECT_EQ(h, pin.hash) << "glyph hash 0x" << std::hex << h << "ull";
}

}  // namespace
}  // namespace endplate::platform
