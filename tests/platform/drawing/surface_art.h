#pragma once

// Helpers for pixel-exact tests: a surface written out as text, one line per
// row, '.' for index 0 and a hexadecimal digit for the others.

#include <string>
#include <vector>

#include "platform/drawing/font.h"
#include "platform/drawing/surface.h"

namespace endplate::platform::test {

inline std::string art(const Surface& s) {
    std::string out;
    for (int y = 0; y < s.height(); ++y) {
        for (int x = 0; x < s.width(); ++x) {
            const int p = s.pixel(x, y);
            out += p == 0 ? '.' : "0123456789ABCDEF"[p];
        }
        out += '\n';
    }
    return out;
}

inline std::string art(const std::vector<std::string>& rows) {
    std::string out;
    for (const std::string& r : rows) out += r + '\n';
    return out;
}

// A fixed font of 4 x 5 cells whose glyphs are drawn from patterns; every
// other code draws nothing but advances a cell.
class PatternFont final : public Font {
public:
    PatternFont() {
        add('L', {"#...", "#...", "#...", "###.", "...."});
        add('T', {"###.", ".#..", ".#..", ".#..", "...."});
        add('.', {"....", "....", "....", "#...", "...."});
        for (Glyph& g : glyphs_)
            if (g.advance == 0) g.advance = 4;
    }
    int height() const override { return 5; }
    int cell_width() const override { return 4; }
    const Glyph& glyph(std::uint8_t code) const override { return glyphs_[code]; }

private:
    void add(char code, const std::vector<std::string>& rows) {
        Glyph& g = glyphs_[static_cast<unsigned char>(code)];
        g.width = 4;
        g.height = static_cast<int>(rows.size());
        g.stride = 1;
        g.advance = 4;
        g.rows.assign(rows.size(), 0);
        for (std::size_t y = 0; y < rows.size(); ++y)
            for (int x = 0; x < 4; ++x)
                if (rows[y][static_cast<std::size_t>(x)] == '#') g.rows[y] |= static_cast<std::uint8_t>(0x80 >> x);
    }
    std::array<Glyph, 256> glyphs_{};
};

}  // namespace endplate::platform::test
