#include "platform/drawing/glyph_cache.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstdio>
#include <filesystem>
#include <system_error>
#include <variant>

#include "platform/drawing/glyph_file.h"
#include "platform/files/files.h"

namespace endplate::platform {

namespace {

std::string nanoseconds(const struct timespec& t) {
    return std::to_string(static_cast<long long>(t.tv_sec) * 1000000000LL + t.tv_nsec);
}

// Reads a decimal number followed by `end` from the front of `text`.
std::optional<std::size_t> take_number(std::string_view& text, char end) {
    std::size_t value = 0;
    const auto [ptr, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (ec != std::errc{} || ptr == text.data() || ptr == text.data() + text.size() || *ptr != end)
        return std::nullopt;
    text.remove_prefix(static_cast<std::size_t>(ptr - text.data()) + 1);
    return value;
}

bool take_word(std::string_view& text, std::string_view word) {
    if (!text.starts_with(word)) return false;
    text.remove_prefix(word.size());
    return true;
}

// Skips the rest of a line: a stamp of digits or "-".
bool take_stamp_rest(std::string_view& text) {
    const std::size_t end = text.find('\n');
    if (end == std::string_view::npos || end == 0) return false;
    for (char c : text.substr(0, end))
        if (!(c >= '0' && c <= '9') && c != ' ' && c != '-') return false;
    text.remove_prefix(end + 1);
    return true;
}

}  // namespace

std::string glyph_cache_path(const std::string& cache_dir, std::string_view display, const std::string& font_dir) {
    std::string name = "glyphs-" + std::string(display);
    if (!font_dir.empty()) {
        // Each font folder has a file of its own, so that runs with and
        // without one do not replace each other's cache.
        char hash[17];
        std::snprintf(hash, sizeof hash, "%016llx",
                      static_cast<unsigned long long>(glyph_file_checksum(
                          {reinterpret_cast<const std::uint8_t*>(font_dir.data()), font_dir.size()})));
        name += std::string("-") + hash;
    }
    return cache_dir + "/" + name + ".cache";
}

std::string glyph_source_line(const GlyphSource& source) {
    struct stat st {};
    const bool present = ::stat(source.path.c_str(), &st) == 0;
    std::string line = source.kind == GlyphSource::Kind::File ? "file " : "folder ";
    line += std::to_string(source.path.size()) + " " + source.path + " ";
    if (!present) {
        line += "-";
    } else if (source.kind == GlyphSource::Kind::File) {
        line += std::to_string(static_cast<long long>(st.st_size)) + " " + nanoseconds(st.st_mtim);
    } else {
        line += nanoseconds(st.st_mtim);
    }
    return line + "\n";
}

std::optional<std::vector<GlyphSource>> parse_glyph_source_lines(std::string_view lines) {
    std::vector<GlyphSource> sources;
    while (!lines.empty()) {
        GlyphSource source;
        if (take_word(lines, "file ")) {
            source.kind = GlyphSource::Kind::File;
        } else if (take_word(lines, "folder ")) {
            source.kind = GlyphSource::Kind::Folder;
        } else {
            return std::nullopt;
        }
        const std::optional<std::size_t> length = take_number(lines, ' ');
        if (!length || *length == 0 || *length >= lines.size()) return std::nullopt;
        source.path.assign(lines.substr(0, *length));
        lines.remove_prefix(*length);
        if (!take_word(lines, " ") || !take_stamp_rest(lines)) return std::nullopt;
        sources.push_back(std::move(source));
    }
    return sources;
}

bool glyph_cache_key_is_current(std::string_view stored, std::string_view prefix) {
    if (!stored.starts_with(prefix)) return false;
    const std::string_view lines = stored.substr(prefix.size());
    const std::optional<std::vector<GlyphSource>> sources = parse_glyph_source_lines(lines);
    if (!sources) return false;
    std::string now;
    for (const GlyphSource& source : *sources) now += glyph_source_line(source);
    return now == lines;
}

std::unique_ptr<FontSet> load_glyph_cache(const std::string& path, std::string_view prefix, std::string_view display,
                                          GlyphCacheUse& use) {
    auto read = read_regular_file(path, glyph_file_size_limit);
    if (const auto* fault = std::get_if<FileError>(&read)) {
        use = fault->fault == FileFault::Missing ? GlyphCacheUse::Missing : GlyphCacheUse::Damaged;
        return nullptr;
    }
    const std::string& bytes = std::get<std::string>(read);
    GlyphFileContents contents;
    const GlyphFileError error =
        decode_glyph_file({reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()}, contents);
    if (error == GlyphFileError::BadVersion) {
        use = GlyphCacheUse::Stale;
        return nullptr;
    }
    if (error != GlyphFileError::None || contents.sets.size() != 1 || contents.sets[0].display != display) {
        use = GlyphCacheUse::Damaged;
        return nullptr;
    }
    if (!glyph_cache_key_is_current(contents.key, prefix)) {
        use = GlyphCacheUse::Stale;
        return nullptr;
    }
    use = GlyphCacheUse::Used;
    return std::make_unique<FontSet>(std::move(contents.sets[0].fonts));
}

bool store_glyph_cache(const std::string& path, std::string_view key, std::string_view display,
                       const FontSet& fonts) {
    std::vector<std::uint8_t> bytes;
    const GlyphSet set{std::string(display), fonts};
    if (encode_glyph_file(key, {&set, 1}, bytes) != GlyphFileError::None) return false;
    // A whole file under a temporary name takes the cache file's name, so
    // that a start reading at the same time sees the old file or the new.
    const std::string folder = std::filesystem::path(path).parent_path().string();
    std::error_code ignored;
    std::filesystem::create_directories(folder, ignored);
    auto file = TemporaryFile::create(folder, "glyphs-", nullptr);
    if (!file) return false;
    std::span<const std::uint8_t> left(bytes);
    while (!left.empty()) {
        const ssize_t n = ::write(file->fd(), left.data(), left.size());
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        left = left.subspan(static_cast<std::size_t>(n));
    }
    return file->rename_to(path);
}

}  // namespace endplate::platform
