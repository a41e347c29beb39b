#include "ui/resource/pcx.h"

#include <algorithm>
#include <array>

#include "ui/resource/byte_io.h"

namespace endplate::uir {

namespace {

constexpr std::size_t pcx_header_size = 128;
// Pictures larger than this are refused rather than allocated.
constexpr long long max_pixels = 4096LL * 4096LL;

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
    if (data.size() < pcx_header_size) return false;
    // The header's fields, in their order; the rest of it is not needed.
    RecordIn header(data.first(pcx_header_size));
    const int manufacturer = header.u8();
    header.skip(1);  // version
    const int encoding = header.u8();
    const int bits = header.u8();
    const int x_min = header.u16(), y_min = header.u16(), x_max = header.u16(), y_max = header.u16();
    header.skip(2 + 2 + 48 + 1);  // resolution, palette, reserved
    const int planes = header.u8();
    const int bytes_per_line = header.u16();
    if (manufacturer != 10 || encoding != 1) return false;
    const int width = x_max - x_min + 1;
    const int height = y_max - y_min + 1;
    bool supported = (bits == 1 && planes >= 1 && planes <= 4) || (bits == 2 && planes == 1) ||
                     (bits == 4 && planes == 1) || (bits == 8 && (planes == 1 || planes == 3));
    if (!supported || width <= 0 || height <= 0 || static_cast<long long>(width) * height > max_pixels) return false;
    if (static_cast<long long>(bytes_per_line) * 8 < static_cast<long long>(width) * bits) return false;

    image.width = width;
    image.height = height;
    image.pixels.reserve(static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
    std::vector<std::uint8_t> line(static_cast<std::size_t>(planes) * static_cast<std::size_t>(bytes_per_line));
    RunLengthReader reader(data, pcx_header_size);

    for (int y = 0; y < height; ++y) {
        for (auto& b : line)
            if (!reader.next(b)) return false;
        for (int x = 0; x < width; ++x) {
            std::uint8_t index = 0;
            if (bits == 1) {
                for (int p = 0; p < planes; ++p) {
                    std::uint8_t byte = line[static_cast<std::size_t>(p * bytes_per_line + x / 8)];
                    index |= static_cast<std::uint8_t>(((byte >> (7 - x % 8)) & 1) << p);
                }
            } else if (bits == 2) {
                index = (line[static_cast<std::size_t>(x / 4)] >> (6 - 2 * (x % 4))) & 3;
            } else if (bits == 4) {
                index = (line[static_cast<std::size_t>(x / 2)] >> (x % 2 ? 0 : 4)) & 15;
            } else if (planes == 1) {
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

std::vector<std::uint8_t> encode_pcx(int width, int height, std::span<const std::uint8_t> pixels) {
    const int bytes_per_line = (width + 15) / 16 * 2;  // even, as the format asks
    ByteWriter header;
    header.u8(10);  // manufacturer
    header.u8(5);   // version
    header.u8(1);   // run-length encoding
    header.u8(1);   // bits per pixel and plane
    header.u16(0);
    header.u16(0);
    header.u16(static_cast<std::uint16_t>(width - 1));
    header.u16(static_cast<std::uint16_t>(height - 1));
    header.u16(72);  // dots per inch
    header.u16(72);
    for (const auto& rgb : standard_rgb)
        for (int c : rgb) header.u8(static_cast<std::uint8_t>(c));
    header.u8(0);  // reserved
    header.u8(4);  // planes
    header.u16(static_cast<std::uint16_t>(bytes_per_line));
    header.u16(1);  // a colour palette
    header.zeros(pcx_header_size - header.position());
    std::vector<std::uint8_t> out = std::move(header.data());

    std::vector<std::uint8_t> line(static_cast<std::size_t>(4 * bytes_per_line));
    for (int y = 0; y < height; ++y) {
        std::fill(line.begin(), line.end(), 0);
        for (int x = 0; x < width; ++x) {
            std::uint8_t index = pixels[static_cast<std::size_t>(y * width + x)];
            for (int p = 0; p < 4; ++p)
                if ((index >> p) & 1) line[static_cast<std::size_t>(p * bytes_per_line + x / 8)] |= static_cast<std::uint8_t>(0x80 >> (x % 8));
        }
        for (std::size_t i = 0; i < line.size();) {
            std::size_t run = 1;
            while (i + run < line.size() && line[i + run] == line[i] && run < 63) ++run;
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
