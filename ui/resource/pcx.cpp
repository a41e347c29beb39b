/*
 * Converts PCX images to rows of 16-colour indices and back. Decoding checks the header, then
 * unpacks one scan line at a time, with all its planes one after another, and builds each pixel
 * from that buffer. Encoding fills the same kind of line buffer with four 1-bit planes and packs
 * it into runs. Both directions share one colour table, which serves as the match list for 24-bit
 * pictures and as the palette written to the header.
 */
#include "ui/resource/pcx.h"

#include <algorithm>
#include <array>

namespace endplate::uir {

namespace {

constexpr std::size_t header_size = 128;
// Pictures larger than this are refused rather than allocated.
constexpr long long max_pixels = 4096LL * 4096LL;

int word_at(std::span<const std::uint8_t> data, std::size_t offset) { return data[offset] | (data[offset + 1] << 8); }

// The 16 standard colours, for turning 24-bit pictures into indices.
constexpr std::array<std::array<int, 3>, 16> standard_rgb{{{0, 0, 0},       {0, 0, 170},     {0, 170, 0},
                                                           {0, 170, 170},   {170, 0, 0},     {170, 0, 170},
                                                           {170, 85, 0},    {170, 170, 170}, {85, 85, 85},
                                                           {85, 85, 255},   {85, 255, 85},   {85, 255, 255},
                                                           {255, 85, 85},   {255, 85, 255},  {255, 255, 85},
                                                           {255, 255, 255}}};

// Takes the smallest squared distance over red, green and blue. A tie keeps the lower index: (0,
// 0, 85) is 7225 away from both entry 0 and entry 1 and gives 0.
std::uint8_t nearest_standard(int r, int g, int b) {
    int best = 0;
    long best_distance = -1;
    for (int i = 0; i < 16; ++i) {
        long dr = r - standard_rgb[i][0], dg = g - standard_rgb[i][1], db = b - standard_rgb[i][2];
        long d = dr * dr + dg * dg + db * db;
        if (best_distance < 0 || d < best_distance) {
            best_distance = d;
            best = i;
        }
    }
    return static_cast<std::uint8_t>(best);
}

// Reads run-length encoded bytes: a byte of 192 or more repeats the next
// byte (byte & 63) times; any other byte stands for itself. Runs may cross
// scan lines.
class RunLengthReader {
public:
    RunLengthReader(std::span<const std::uint8_t> data, std::size_t pos) : data_(data), pos_(pos) {}

    bool next(std::uint8_t& out) {
        // A loop and not a single test, because the byte 192 announces a run of length 0 and
        // yields nothing. The bytes 195, 7, 5 come out as 7, 7, 7, 5.
        while (repeat_ == 0) {
            if (pos_ >= data_.size()) return false;
            std::uint8_t b = data_[pos_++];
            if (b >= 192) {
                if (pos_ >= data_.size()) return false;
                repeat_ = b & 63;
                value_ = data_[pos_++];
            } else {
                repeat_ = 1;
                value_ = b;
            }
        }
        --repeat_;
        out = value_;
        return true;
    }

private:
    std::span<const std::uint8_t> data_;
    std::size_t pos_;
    int repeat_ = 0;
    std::uint8_t value_ = 0;
};

}  // namespace

bool decode_pcx(std::span<const std::uint8_t> data, PcxImage& image) {
    image = PcxImage{};
    if (data.size() < header_size || data[0] != 10 || data[2] != 1) return false;
    int bits = data[3];
    int planes = data[65];
    int bytes_per_line = word_at(data, 66);
    int width = word_at(data, 8) - word_at(data, 4) + 1;
    int height = word_at(data, 10) - word_at(data, 6) + 1;
    bool supported = (bits == 1 && planes >= 1 && planes <= 4) || (bits == 2 && planes == 1) ||
                     (bits == 4 && planes == 1) || (bits == 8 && (planes == 1 || planes == 3));
    // The product is formed in 64 bits, since 65536 by 65536 does not fit an int.
    if (!supported || width <= 0 || height <= 0 || static_cast<long long>(width) * height > max_pixels) return false;
    // Each plane's line must hold all the pixels, or the indexing below would leave it. Ten pixels
    // at 1 bit need 2 bytes; 1 byte gives 8 bits and is refused.
    if (static_cast<long long>(bytes_per_line) * 8 < static_cast<long long>(width) * bits) return false;

    image.width = width;
    image.height = height;
    image.pixels.reserve(static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
    std::vector<std::uint8_t> line(static_cast<std::size_t>(planes) * static_cast<std::size_t>(bytes_per_line));
    RunLengthReader reader(data, header_size);

    for (int y = 0; y < height; ++y) {
        // A line that breaks off returns before any of its pixels are added, so the pixel count
        // stays width times rows_decoded.
        for (auto& b : line)
            if (!reader.next(b)) return false;
        for (int x = 0; x < width; ++x) {
            std::uint8_t index = 0;
            if (bits == 1) {
                for (int p = 0; p < planes; ++p) {
                    std::uint8_t byte = line[static_cast<std::size_t>(p * bytes_per_line + x / 8)];
                    // Plane p supplies bit p of the index, and the leftmost pixel sits in the top
                    // bit: x = 10 reads bit 5 of byte 1.
                    index |= static_cast<std::uint8_t>(((byte >> (7 - x % 8)) & 1) << p);
                }
            } else if (bits == 2) {
                index = (line[static_cast<std::size_t>(x / 4)] >> (6 - 2 * (x % 4))) & 3;
            } else if (bits == 4) {
                index = (line[static_cast<std::size_t>(x / 2)] >> (x % 2 ? 0 : 4)) & 15;
            } else if (planes == 1) {
                // Only the low four bits are kept, so 0x1F becomes 15; no palette is consulted.
                index = line[static_cast<std::size_t>(x)] & 15;
            } else {
                auto at = [&](int p) { return line[static_cast<std::size_t>(p * bytes_per_line + x)]; };
                index = nearest_standard(at(0), at(1), at(2));
            }
            image.pixels.push_back(index);
        }
        image.rows_decoded = y + 1;
    }
    return true;
}

// Needs at least width times height entries in pixels; bits above the low four of an entry are
// dropped.
std::vector<std::uint8_t> encode_pcx(int width, int height, std::span<const std::uint8_t> pixels) {
    int bytes_per_line = (width + 15) / 16 * 2;  // even, as the format asks
    std::vector<std::uint8_t> out(header_size, 0);
    auto put_word = [&](std::size_t offset, int v) {
        out[offset] = static_cast<std::uint8_t>(v & 0xFF);
        out[offset + 1] = static_cast<std::uint8_t>((v >> 8) & 0xFF);
    };
    out[0] = 10;
    out[1] = 5;
    out[2] = 1;
    out[3] = 1;
    put_word(8, width - 1);
    put_word(10, height - 1);
    put_word(12, 72);
    put_word(14, 72);
    for (int i = 0; i < 16; ++i)
        for (int c = 0; c < 3; ++c) out[static_cast<std::size_t>(16 + 3 * i + c)] = static_cast<std::uint8_t>(standard_rgb[i][c]);
    out[65] = 4;
    put_word(66, bytes_per_line);
    put_word(68, 1);

    std::vector<std::uint8_t> line(static_cast<std::size_t>(4 * bytes_per_line));
    for (int y = 0; y < height; ++y) {
        std::fill(line.begin(), line.end(), 0);
        for (int x = 0; x < width; ++x) {
            std::uint8_t index = pixels[static_cast<std::size_t>(y * width + x)];
            for (int p = 0; p < 4; ++p)
                if ((index >> p) & 1) line[static_cast<std::size_t>(p * bytes_per_line + x / 8)] |= static_cast<std::uint8_t>(0x80 >> (x % 8));
        }
        for (std::size_t i = 0; i < line.size();) {
            // A run count has six bits, so 100 equal bytes go out as runs of 63 and 37.
            std::size_t run = 1;
            while (i + run < line.size() && line[i + run] == line[i] && run < 63) ++run;
            // A single byte of 192 or more also needs the run form, or the reader would take it
            // for a count: 200 is written as 193, 200.
            if (run > 1 || line[i] >= 192) {
                out.push_back(static_cast<std::uint8_t>(192 | run));
                out.push_back(line[i]);
            } else {
                out.push_back(line[i]);
            }
            i += run;
        }
    }
    return out;
}

}  // namespace endplate::uir
