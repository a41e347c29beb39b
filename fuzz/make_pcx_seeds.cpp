// Writes the seed corpus of the PCX fuzzer (fuzz/pcx-corpus holds its
// output) from a picture of our own: a small piece of it in every layout the
// decoder reads (1 bit in 1 to 4 planes, 2, 4 and 8 bits, 8 bits in three
// colour planes), one with runs that cross scan lines and one with the
// 256-colour palette that follows 8-bit data. The picture itself is
// replayed by the tests beside these.

#include <array>
#include <fstream>
#include <iostream>
#include <iterator>
#include <string>
#include <vector>

#include "ui/resource/pcx.h"

using namespace endplate::uir;

namespace {

// The piece: the vesicle pool's edge, its vesicles, the cleft and the
// muscle below; an odd width, so that rows end inside a byte.
constexpr int piece_x = 70, piece_y = 96, piece_width = 37, piece_height = 24;

constexpr std::array<std::array<std::uint8_t, 3>, 16> standard_rgb{{{0, 0, 0},       {0, 0, 170},     {0, 170, 0},
                                                                    {0, 170, 170},   {170, 0, 0},     {170, 0, 170},
                                                                    {170, 85, 0},    {170, 170, 170}, {85, 85, 85},
                                                                    {85, 85, 255},   {85, 255, 85},   {85, 255, 255},
                                                                    {255, 85, 85},   {255, 85, 255},  {255, 255, 85},
                                                                    {255, 255, 255}}};

struct Layout {
    const char* name;
    int bits;
    int planes;
    bool runs_cross_lines = false;
    bool palette_after = false;
};

// One scan line's bytes of plane `plane` for the indices of row `row`.
void pack_plane(const Layout& l, const std::vector<std::uint8_t>& row, int plane, std::vector<std::uint8_t>& line) {
    for (std::size_t x = 0; x < row.size(); ++x) {
        const std::uint8_t index = row[x];
        if (l.bits == 1) {
            if ((index >> plane) & 1) line[x / 8] |= static_cast<std::uint8_t>(0x80 >> (x % 8));
        } else if (l.bits == 2) {
            line[x / 4] |= static_cast<std::uint8_t>((index & 3) << (6 - 2 * (x % 4)));
        } else if (l.bits == 4) {
            line[x / 2] |= static_cast<std::uint8_t>((index & 15) << (x % 2 ? 0 : 4));
        } else {
            line[x] = l.planes == 1 ? index : standard_rgb[index][static_cast<std::size_t>(plane)];
        }
    }
}

void put_run(std::vector<std::uint8_t>& out, std::uint8_t value, std::size_t run) {
    if (run > 1 || value >= 192) out.push_back(static_cast<std::uint8_t>(192 | run));
    out.push_back(value);
}

void put_runs(std::vector<std::uint8_t>& out, const std::vector<std::uint8_t>& bytes) {
    for (std::size_t i = 0; i < bytes.size();) {
        std::size_t run = 1;
        while (i + run < bytes.size() && bytes[i + run] == bytes[i] && run < 63) ++run;
        put_run(out, bytes[i], run);
        i += run;
    }
}

std::vector<std::uint8_t> encode(const Layout& l, int width, int height, const std::vector<std::uint8_t>& pixels) {
    const int bytes_per_line = (width * l.bits + 15) / 16 * 2;
    std::vector<std::uint8_t> out(128, 0);
    auto put_word = [&](std::size_t at, int v) {
        out[at] = static_cast<std::uint8_t>(v & 0xFF);
        out[at + 1] = static_cast<std::uint8_t>(v >> 8);
    };
    out[0] = 10;
    out[1] = 5;
    out[2] = 1;
    out[3] = static_cast<std::uint8_t>(l.bits);
    put_word(8, width - 1);
    put_word(10, height - 1);
    put_word(12, 72);
    put_word(14, 72);
    for (std::size_t i = 0; i < 16; ++i)
        for (std::size_t c = 0; c < 3; ++c) out[16 + 3 * i + c] = standard_rgb[i][c];
    out[65] = static_cast<std::uint8_t>(l.planes);
    put_word(66, bytes_per_line);
    put_word(68, 1);
    std::vector<std::uint8_t> data;
    for (int y = 0; y < height; ++y) {
        const auto begin = pixels.begin() + static_cast<std::ptrdiff_t>(y) * width;
        const std::vector<std::uint8_t> row(begin, begin + width);
        std::vector<std::uint8_t> line(static_cast<std::size_t>(l.planes * bytes_per_line), 0);
        for (int p = 0; p < l.planes; ++p) {
            std::vector<std::uint8_t> plane(static_cast<std::size_t>(bytes_per_line), 0);
            pack_plane(l, row, p, plane);
            std::copy(plane.begin(), plane.end(), line.begin() + static_cast<std::ptrdiff_t>(p) * bytes_per_line);
        }
        if (l.runs_cross_lines)
            data.insert(data.end(), line.begin(), line.end());
        else
            put_runs(out, line);
    }
    if (l.runs_cross_lines) put_runs(out, data);
    if (l.palette_after) {
        out.push_back(12);
        for (std::size_t i = 0; i < 256; ++i)
            for (std::size_t c = 0; c < 3; ++c) out.push_back(standard_rgb[i % 16][c]);
    }
    return out;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::cerr << "usage: make_pcx_seeds PICTURE DIRECTORY\n";
        return 1;
    }
    std::ifstream in(argv[1], std::ios::binary);
    const std::vector<std::uint8_t> bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    PcxImage image;
    if (!decode_pcx(bytes, image) || image.width < piece_x + piece_width || image.height < piece_y + piece_height) {
        std::cerr << "make_pcx_seeds: " << argv[1] << " is no PCX picture of at least "
                  << piece_x + piece_width << " by " << piece_y + piece_height << " pixels\n";
        return 1;
    }
    std::vector<std::uint8_t> piece;
    for (int y = piece_y; y < piece_y + piece_height; ++y) {
        const auto begin = image.pixels.begin() + static_cast<std::ptrdiff_t>(y) * image.width + piece_x;
        piece.insert(piece.end(), begin, begin + piece_width);
    }
    const Layout layouts[] = {{"1bit-1plane", 1, 1},       {"1bit-2planes", 1, 2},
                              {"1bit-3planes", 1, 3},      {"1bit-4planes", 1, 4},
                              {"2bits", 2, 1},             {"4bits-runs-across-lines", 4, 1, true},
                              {"8bits-palette", 8, 1, false, true}, {"8bits-3planes", 8, 3}};
    const std::string dir = argv[2];
    for (const Layout& l : layouts) {
        const std::vector<std::uint8_t> seed = encode(l, piece_width, piece_height, piece);
        std::ofstream out(dir + "/" + l.name + ".pcx", std::ios::binary);
        out.write(reinterpret_cast<const char*>(seed.data()), static_cast<std::streamsize>(seed.size()));
        if (!out) {
            std::cerr << "make_pcx_seeds: cannot write the seeds into " << dir << "\n";
            return 1;
        }
    }
    return 0;
}
