#include "platform/drawing/glyph_file.h"

#include <algorithm>
#include <map>
#include <memory>
#include <optional>
#include <variant>

#include "platform/files/files.h"

namespace endplate::platform {

namespace {

constexpr std::array<std::uint8_t, 8> magic{'E', 'P', 'G', 'L', 'Y', 'P', 'H', 'S'};
constexpr std::size_t checksum_size = 8;
constexpr int glyphs_per_font = 256;

// A cursor over the bytes of a whole file; every read is checked against
// the end, and one that fails takes nothing and returns false.
class ByteReader {
public:
    explicit ByteReader(std::span<const std::uint8_t> bytes) : bytes_(bytes) {}

    std::size_t remaining() const { return bytes_.size() - pos_; }

    bool u8(std::uint8_t& v) {
        if (remaining() < 1) return false;
        v = bytes_[pos_++];
        return true;
    }
    bool u16(std::uint16_t& v) {
        if (remaining() < 2) return false;
        v = static_cast<std::uint16_t>(bytes_[pos_] | (bytes_[pos_ + 1] << 8));
        pos_ += 2;
        return true;
    }
    bool s16(int& v) {
        std::uint16_t u = 0;
        if (!u16(u)) return false;
        v = u >= 0x8000 ? static_cast<int>(u) - 0x10000 : static_cast<int>(u);
        return true;
    }
    bool u32(std::uint32_t& v) {
        std::uint16_t lo = 0, hi = 0;
        if (remaining() < 4 || !u16(lo) || !u16(hi)) return false;
        v = std::uint32_t{lo} | (std::uint32_t{hi} << 16);
        return true;
    }
    bool take(std::size_t count, std::span<const std::uint8_t>& out) {
        if (count > remaining()) return false;
        out = bytes_.subspan(pos_, count);
        pos_ += count;
        return true;
    }

private:
    std::span<const std::uint8_t> bytes_;
    std::size_t pos_ = 0;
};

class ByteWriter {
public:
    void u8(std::uint8_t v) { bytes_.push_back(v); }
    void u16(std::uint16_t v) {
        u8(static_cast<std::uint8_t>(v));
        u8(static_cast<std::uint8_t>(v >> 8));
    }
    void s16(int v) { u16(static_cast<std::uint16_t>(v)); }
    void u32(std::uint32_t v) {
        u16(static_cast<std::uint16_t>(v));
        u16(static_cast<std::uint16_t>(v >> 16));
    }
    void u64(std::uint64_t v) {
        u32(static_cast<std::uint32_t>(v));
        u32(static_cast<std::uint32_t>(v >> 32));
    }
    void bytes(std::span<const std::uint8_t> b) { bytes_.insert(bytes_.end(), b.begin(), b.end()); }
    void text(std::string_view t) { bytes_.insert(bytes_.end(), t.begin(), t.end()); }
    std::vector<std::uint8_t>& data() { return bytes_; }

private:
    std::vector<std::uint8_t> bytes_;
};

constexpr std::uint64_t rotate_left(std::uint64_t v, int bits) { return (v << bits) | (v >> (64 - bits)); }

bool in_range(int v, int low, int high) { return v >= low && v <= high; }

int stride_of(int width) { return (width + 7) / 8; }

// The bits of the last byte of a row that lie right of the glyph.
std::uint8_t padding_mask(int width) {
    const int used = width % 8;
    return used == 0 ? 0 : static_cast<std::uint8_t>(0xFF >> used);
}

bool glyph_fits(const Glyph& g) {
    return in_range(g.width, 0, max_glyph_extent) && in_range(g.height, 0, max_glyph_extent) &&
           in_range(g.left, -max_glyph_extent, max_glyph_extent) &&
           in_range(g.top, -max_glyph_extent, max_glyph_extent) && in_range(g.advance, 0, max_glyph_extent) &&
           g.stride == stride_of(g.width) &&
           g.rows.size() == static_cast<std::size_t>(g.stride) * static_cast<std::size_t>(g.height);
}

// One font's bytes, or false when it does not fit the format.
bool encode_font(const Font& font, std::vector<std::uint8_t>& out) {
    if (!in_range(font.height(), 1, max_glyph_extent) || !in_range(font.cell_width(), 1, max_glyph_extent))
        return false;
    ByteWriter w;
    w.u16(static_cast<std::uint16_t>(font.height()));
    w.u16(static_cast<std::uint16_t>(font.cell_width()));
    for (int code = 0; code < glyphs_per_font; ++code) {
        const Glyph& g = font.glyph(static_cast<std::uint8_t>(code));
        if (!glyph_fits(g)) return false;
        w.u16(static_cast<std::uint16_t>(g.width));
        w.u16(static_cast<std::uint16_t>(g.height));
        w.s16(g.left);
        w.s16(g.top);
        w.s16(g.advance);
        // Rows are written with their padding bits cleared, so that equal
        // glyphs give equal bytes.
        const std::uint8_t mask = padding_mask(g.width);
        for (int y = 0; y < g.height; ++y) {
            for (int b = 0; b < g.stride; ++b) {
                std::uint8_t v = g.rows[static_cast<std::size_t>(y * g.stride + b)];
                if (b == g.stride - 1) v &= static_cast<std::uint8_t>(~mask);
                w.u8(v);
            }
        }
    }
    out = std::move(w.data());
    return true;
}

GlyphFileError decode_glyph(ByteReader& r, Glyph& g) {
    std::uint16_t width = 0, height = 0;
    if (!r.u16(width) || !r.u16(height) || !r.s16(g.left) || !r.s16(g.top) || !r.s16(g.advance))
        return GlyphFileError::Truncated;
    g.width = width;
    g.height = height;
    if (!in_range(g.width, 0, max_glyph_extent) || !in_range(g.height, 0, max_glyph_extent) ||
        !in_range(g.left, -max_glyph_extent, max_glyph_extent) ||
        !in_range(g.top, -max_glyph_extent, max_glyph_extent) || !in_range(g.advance, 0, max_glyph_extent))
        return GlyphFileError::BadValue;
    g.stride = stride_of(g.width);
    const std::size_t size = static_cast<std::size_t>(g.stride) * static_cast<std::size_t>(g.height);
    std::span<const std::uint8_t> rows;
    if (!r.take(size, rows)) return GlyphFileError::Truncated;
    const std::uint8_t mask = padding_mask(g.width);
    if (mask != 0)
        for (int y = 0; y < g.height; ++y)
            if ((rows[static_cast<std::size_t>(y * g.stride + g.stride - 1)] & mask) != 0)
                return GlyphFileError::BadValue;
    g.rows.assign(rows.begin(), rows.end());
    return GlyphFileError::None;
}

GlyphFileError decode_font(ByteReader& r, std::shared_ptr<const Font>& out) {
    std::uint16_t height = 0, cell_width = 0;
    if (!r.u16(height) || !r.u16(cell_width)) return GlyphFileError::Truncated;
    if (!in_range(height, 1, max_glyph_extent) || !in_range(cell_width, 1, max_glyph_extent))
        return GlyphFileError::BadValue;
    std::array<Glyph, 256> glyphs;
    for (Glyph& g : glyphs)
        if (const GlyphFileError e = decode_glyph(r, g); e != GlyphFileError::None) return e;
    out = std::make_shared<BitmapFont>(height, cell_width, std::move(glyphs));
    return GlyphFileError::None;
}

std::unique_ptr<FontSet> glyph_file_set(std::span<const std::uint8_t> bytes, const DisplayMode& display,
                                        GlyphFileError& error) {
    GlyphFileContents contents;
    error = decode_glyph_file(bytes, contents);
    if (error != GlyphFileError::None) return nullptr;
    for (GlyphSet& set : contents.sets)
        if (set.display == display.name) return std::make_unique<FontSet>(std::move(set.fonts));
    error = GlyphFileError::NoSuchDisplay;
    return nullptr;
}

}  // namespace

std::string_view describe(GlyphFileError error) {
    switch (error) {
        case GlyphFileError::None: return "no error";
        case GlyphFileError::Truncated: return "is truncated";
        case GlyphFileError::BadMagic: return "is not a glyph file";
        case GlyphFileError::BadVersion: return "has another format version";
        case GlyphFileError::BadChecksum: return "is damaged (checksum)";
        case GlyphFileError::BadValue: return "is damaged (a value out of range)";
        case GlyphFileError::TrailingBytes: return "is damaged (bytes after the end)";
        case GlyphFileError::NoSuchDisplay: return "has no fonts for this display";
    }
    return "is unreadable";
}

std::uint64_t glyph_file_checksum(std::span<const std::uint8_t> bytes) {
    // Eight bytes a step, each little-endian word multiplied in and the sum
    // rotated, so that a change anywhere in a word reaches every bit.
    constexpr std::uint64_t p1 = 0x9E3779B185EBCA87ull, p2 = 0xC2B2AE3D27D4EB4Full;
    std::uint64_t h = p1 ^ bytes.size();
    std::size_t at = 0;
    for (; bytes.size() - at >= 8; at += 8) {
        std::uint64_t word = 0;
        for (int i = 0; i < 8; ++i) word |= std::uint64_t{bytes[at + static_cast<std::size_t>(i)]} << (8 * i);
        h = rotate_left(h + word * p2, 31) * p1;
    }
    for (; at < bytes.size(); ++at) h = rotate_left(h + bytes[at] * p2, 31) * p1;
    h ^= h >> 33;
    h *= p2;
    return h ^ (h >> 29);
}

GlyphFileError encode_glyph_file(std::string_view key, std::span<const GlyphSet> sets,
                                 std::vector<std::uint8_t>& bytes) {
    if (sets.empty() || sets.size() > max_glyph_sets || key.size() > max_glyph_key_length)
        return GlyphFileError::BadValue;
    // Each distinct font once, in the order the sets first name them; equal
    // encodings are found through their checksums.
    std::map<const Font*, std::uint16_t> index_of_font;
    std::multimap<std::uint64_t, std::uint16_t> index_of_checksum;
    std::vector<std::vector<std::uint8_t>> fonts;
    std::vector<std::array<std::uint16_t, FontSet::slot_count>> slot_fonts;
    for (const GlyphSet& set : sets) {
        if (set.display.empty() || set.display.size() > 255) return GlyphFileError::BadValue;
        std::array<std::uint16_t, FontSet::slot_count> indices{};
        for (int slot = 0; slot < FontSet::slot_count; ++slot) {
            const Font* font = &set.fonts.slot(slot);
            auto known = index_of_font.find(font);
            if (known == index_of_font.end()) {
                std::vector<std::uint8_t> encoded;
                if (!encode_font(*font, encoded)) return GlyphFileError::BadValue;
                const std::uint64_t sum = glyph_file_checksum(encoded);
                std::optional<std::uint16_t> index;
                for (auto [at, end] = index_of_checksum.equal_range(sum); at != end && !index; ++at)
                    if (std::equal(fonts[at->second].begin(), fonts[at->second].end(), encoded.begin(), encoded.end()))
                        index = at->second;
                if (!index) {
                    if (fonts.size() >= max_glyph_fonts) return GlyphFileError::BadValue;
                    index = static_cast<std::uint16_t>(fonts.size());
                    index_of_checksum.emplace(sum, *index);
                    fonts.push_back(std::move(encoded));
                }
                known = index_of_font.emplace(font, *index).first;
            }
            indices[static_cast<std::size_t>(slot)] = known->second;
        }
        slot_fonts.push_back(indices);
    }

    ByteWriter w;
    w.bytes(magic);
    w.u16(glyph_file_version);
    w.u16(0);
    w.u32(static_cast<std::uint32_t>(key.size()));
    w.text(key);
    w.u16(static_cast<std::uint16_t>(sets.size()));
    w.u16(static_cast<std::uint16_t>(fonts.size()));
    for (std::size_t i = 0; i < sets.size(); ++i) {
        w.u8(static_cast<std::uint8_t>(sets[i].display.size()));
        w.text(sets[i].display);
        for (std::uint16_t index : slot_fonts[i]) w.u16(index);
    }
    for (const auto& font : fonts) w.bytes(font);
    w.u64(glyph_file_checksum(w.data()));
    bytes = std::move(w.data());
    return GlyphFileError::None;
}

GlyphFileError decode_glyph_file(std::span<const std::uint8_t> bytes, GlyphFileContents& out) {
    if (bytes.size() > glyph_file_size_limit) return GlyphFileError::BadValue;
    if (bytes.size() < magic.size() + checksum_size) return GlyphFileError::Truncated;
    if (!std::equal(magic.begin(), magic.end(), bytes.begin())) return GlyphFileError::BadMagic;
    const std::span<const std::uint8_t> body = bytes.first(bytes.size() - checksum_size);
    std::uint64_t stored = 0;
    for (std::size_t i = 0; i < checksum_size; ++i)
        stored |= std::uint64_t{bytes[body.size() + i]} << (8 * i);

    ByteReader r(body);
    std::span<const std::uint8_t> skipped;
    std::uint16_t version = 0, flags = 0;
    r.take(magic.size(), skipped);
    if (!r.u16(version) || !r.u16(flags)) return GlyphFileError::Truncated;
    if (version != glyph_file_version) return GlyphFileError::BadVersion;
    // The magic and the version say which checksum applies; past them, a
    // damaged file is refused before any of it is believed.
    if (glyph_file_checksum(body) != stored) return GlyphFileError::BadChecksum;
    if (flags != 0) return GlyphFileError::BadValue;

    GlyphFileContents contents;
    std::uint32_t key_length = 0;
    std::span<const std::uint8_t> key;
    if (!r.u32(key_length)) return GlyphFileError::Truncated;
    if (key_length > max_glyph_key_length) return GlyphFileError::BadValue;
    if (!r.take(key_length, key)) return GlyphFileError::Truncated;
    contents.key.assign(key.begin(), key.end());

    std::uint16_t set_count = 0, font_count = 0;
    if (!r.u16(set_count) || !r.u16(font_count)) return GlyphFileError::Truncated;
    if (set_count == 0 || set_count > max_glyph_sets || font_count == 0 || font_count > max_glyph_fonts)
        return GlyphFileError::BadValue;

    struct SetEntry {
        std::string display;
        std::array<std::uint16_t, FontSet::slot_count> fonts{};
    };
    std::vector<SetEntry> entries(set_count);
    for (SetEntry& e : entries) {
        std::uint8_t name_length = 0;
        std::span<const std::uint8_t> name;
        if (!r.u8(name_length) || !r.take(name_length, name)) return GlyphFileError::Truncated;
        if (name_length == 0) return GlyphFileError::BadValue;
        e.display.assign(name.begin(), name.end());
        for (std::uint16_t& index : e.fonts) {
            if (!r.u16(index)) return GlyphFileError::Truncated;
            if (index >= font_count) return GlyphFileError::BadValue;
        }
    }

    // Each font takes at least its header and 256 glyph headers; a count
    // that the bytes left cannot hold is refused before allocating.
    constexpr std::size_t least_font_size = 4 + glyphs_per_font * 10;
    if (r.remaining() / least_font_size < font_count) return GlyphFileError::Truncated;
    std::vector<std::shared_ptr<const Font>> fonts(font_count);
    for (auto& font : fonts)
        if (const GlyphFileError e = decode_font(r, font); e != GlyphFileError::None) return e;
    if (r.remaining() != 0) return GlyphFileError::TrailingBytes;

    for (const SetEntry& e : entries) {
        std::array<std::shared_ptr<const Font>, FontSet::slot_count> slots;
        for (std::size_t i = 0; i < slots.size(); ++i) slots[i] = fonts[e.fonts[i]];
        contents.sets.push_back(GlyphSet{e.display, FontSet(std::move(slots))});
    }
    out = std::move(contents);
    return GlyphFileError::None;
}

// The fonts read from glyph files, here so that the fonts need not know the
// format.
std::unique_ptr<FontSet> FontSet::from_glyph_file(std::span<const std::uint8_t> bytes, const DisplayMode& display,
                                                  std::string* error_message) {
    GlyphFileError error = GlyphFileError::None;
    auto set = glyph_file_set(bytes, display, error);
    if (!set && error_message != nullptr)
        *error_message = "the glyph data " + std::string(describe(error)) + " (display " + std::string(display.name) + ")";
    return set;
}

std::unique_ptr<FontSet> FontSet::open_glyph_file(const std::string& path, const DisplayMode& display,
                                                  std::string* error_message) {
    const std::string prefix = "no system font: the glyph file '" + path + "' ";
    auto read = read_regular_file(path, glyph_file_size_limit);
    if (const auto* fault = std::get_if<FileError>(&read)) {
        if (error_message != nullptr) *error_message = prefix + "cannot be read: " + fault->reason;
        return nullptr;
    }
    const std::string& text = std::get<std::string>(read);
    GlyphFileError error = GlyphFileError::None;
    auto set = glyph_file_set({reinterpret_cast<const std::uint8_t*>(text.data()), text.size()}, display, error);
    if (!set && error_message != nullptr) {
        std::string message = prefix;
        message += describe(error);
        if (error == GlyphFileError::NoSuchDisplay) message.append(" ").append(display.name);
        *error_message = std::move(message);
    }
    return set;
}

}  // namespace endplate::platform
