// Writes the seed corpus of the glyph file fuzzer (fuzz/glyph-corpus holds
// its output): small hand-made fonts, one set and several, a cache's key
// with its source lines, and the source lines alone.

#include <fstream>
#include <iostream>
#include <string>

#include "platform/drawing/glyph_file.h"

using namespace endplate::platform;

namespace {

// Mostly empty glyphs, so that a seed stays a few kilobytes; a few with
// ink, offsets either side of the pen and rows wider than a byte.
std::shared_ptr<const Font> small_font(int height, int variant) {
    std::array<Glyph, 256> glyphs;
    for (int code : {int{'0'}, int{'1'}, int{'A'}, int{'W'}, 0xDB}) {
        Glyph& g = glyphs[static_cast<std::size_t>(code)];
        g.width = code == 'W' ? 11 : 3 + variant;
        g.height = height;
        g.left = code == 'A' ? -1 : variant;
        g.top = code == '1' ? -2 : 0;
        g.advance = g.width + 1;
        g.stride = (g.width + 7) / 8;
        g.rows.assign(static_cast<std::size_t>(g.stride * g.height), 0);
        for (int y = 0; y < g.height; ++y) g.rows[static_cast<std::size_t>(y * g.stride)] = static_cast<std::uint8_t>(0xA0 >> (y % 2));
    }
    for (Glyph& g : glyphs) g.advance = std::max(g.advance, 4);
    return std::make_shared<BitmapFont>(height, 4, std::move(glyphs));
}

FontSet set_of(std::shared_ptr<const Font> system, std::shared_ptr<const Font> other) {
    std::array<std::shared_ptr<const Font>, FontSet::slot_count> slots;
    slots.fill(other);
    slots[0] = system;
    return FontSet(slots);
}

bool put(const std::string& dir, const std::string& name, const std::vector<std::uint8_t>& bytes) {
    std::ofstream out(dir + "/" + name, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    return static_cast<bool>(out);
}

bool put_file(const std::string& dir, const std::string& name, std::string_view key, const std::vector<GlyphSet>& sets) {
    std::vector<std::uint8_t> bytes;
    return encode_glyph_file(key, sets, bytes) == GlyphFileError::None && put(dir, name, bytes);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::cerr << "usage: make_glyph_seeds DIRECTORY\n";
        return 1;
    }
    const std::string dir = argv[1];
    const auto a = small_font(3, 0);
    const auto b = small_font(2, 1);
    const auto c = small_font(5, 2);
    const std::string lines = "file 22 /fonts/terminus-16.otb 4096 1700000000123456789\n"
                              "folder 6 /fonts 1700000000000000000\nfolder 8 /missing -\n";
    const std::string key = "endplate glyph cache\nformat 1\nrasteriser 1\nfreetype 2.12.1\ndisplay 640x480\n"
                            "font folder 0 \nslot 0 Terminus/16/19/8/c\n" + lines;
    const std::string text(lines);
    bool ok = put_file(dir, "one_font.glyphs", "", {{"640x480", set_of(a, a)}}) &&
              put_file(dir, "three_sets.glyphs", "endplate baked glyphs\nface a.otb\n",
                       {{"640x480", set_of(a, b)}, {"640x350", set_of(c, b)}, {"720x348", set_of(c, c)}}) &&
              put_file(dir, "cache.glyphs", key, {{"640x480", set_of(b, c)}}) &&
              put(dir, "source_lines.txt", std::vector<std::uint8_t>(text.begin(), text.end()));
    if (!ok) std::cerr << "make_glyph_seeds: cannot write the seeds into " << dir << "\n";
    return ok ? 0 : 1;
}
