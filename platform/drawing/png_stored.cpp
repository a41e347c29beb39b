#include "platform/drawing/png_stored.h"

#include <algorithm>
#include <array>
#include <string_view>

namespace endplate::platform {

namespace {

// The CRC-32 of PNG chunks (the polynomial 0xEDB88320, reflected).
constexpr std::array<std::uint32_t, 256> make_crc_table() {
    std::array<std::uint32_t, 256> table{};
    for (std::uint32_t n = 0; n < 256; ++n) {
        std::uint32_t c = n;
        for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
        table[n] = c;
    }
    return table;
}

constexpr std::array<std::uint32_t, 256> crc_table = make_crc_table();

std::uint32_t crc32(const std::uint8_t* data, std::size_t size, std::uint32_t crc = 0xFFFFFFFFu) {
    for (std::size_t i = 0; i < size; ++i) crc = crc_table[(crc ^ data[i]) & 0xFF] ^ (crc >> 8);
    return crc;
}

void put_u32(std::vector<std::uint8_t>& out, std::uint32_t v) {
    out.push_back(static_cast<std::uint8_t>(v >> 24));
    out.push_back(static_cast<std::uint8_t>(v >> 16));
    out.push_back(static_cast<std::uint8_t>(v >> 8));
    out.push_back(static_cast<std::uint8_t>(v));
}

void put_chunk(std::vector<std::uint8_t>& out, std::string_view type, const std::vector<std::uint8_t>& data) {
    put_u32(out, static_cast<std::uint32_t>(data.size()));
    const std::size_t type_at = out.size();
    out.insert(out.end(), type.begin(), type.end());
    out.insert(out.end(), data.begin(), data.end());
    put_u32(out, crc32(&out[type_at], out.size() - type_at) ^ 0xFFFFFFFFu);
}

// A zlib stream of stored blocks holding `raw`.
std::vector<std::uint8_t> zlib_stored(const std::vector<std::uint8_t>& raw) {
    constexpr std::size_t block = 65535;
    std::vector<std::uint8_t> out;
    out.reserve(raw.size() + raw.size() / block * 5 + 16);
    out.push_back(0x78);  // deflate, 32 KiB window
    out.push_back(0x01);  // no dictionary, fastest; 0x7801 is a multiple of 31
    std::size_t at = 0;
    do {
        const std::size_t n = std::min(block, raw.size() - at);
        const bool last = at + n == raw.size();
        out.push_back(last ? 1 : 0);  // BFINAL, BTYPE 00: stored
        out.push_back(static_cast<std::uint8_t>(n));
        out.push_back(static_cast<std::uint8_t>(n >> 8));
        out.push_back(static_cast<std::uint8_t>(~n));
        out.push_back(static_cast<std::uint8_t>(~n >> 8));
        out.insert(out.end(), raw.begin() + static_cast<std::ptrdiff_t>(at),
                   raw.begin() + static_cast<std::ptrdiff_t>(at + n));
        at += n;
    } while (at < raw.size());
    // Adler-32 of the uncompressed data; the sums are reduced often enough
    // that they never overflow.
    std::uint32_t a = 1, b = 0;
    for (std::size_t i = 0; i < raw.size();) {
        const std::size_t end = std::min(raw.size(), i + 5552);
        for (; i < end; ++i) {
            a += raw[i];
            b += a;
        }
        a %= 65521;
        b %= 65521;
    }
    put_u32(out, (b << 16) | a);
    return out;
}

}  // namespace

std::vector<std::uint8_t> encode_png_stored(const Surface& surface, Rect area, const DisplayMode& display,
                                            std::string* error) {
    area = intersect(area, surface.bounds());
    if (area.empty()) {
        if (error != nullptr) *error = "the picture is empty";
        return {};
    }
    const std::size_t width = static_cast<std::size_t>(area.width());
    const std::size_t height = static_cast<std::size_t>(area.height());

    std::vector<std::uint8_t> out = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    std::vector<std::uint8_t> header;
    put_u32(header, static_cast<std::uint32_t>(width));
    put_u32(header, static_cast<std::uint32_t>(height));
    header.insert(header.end(), {8, 3, 0, 0, 0});  // 8 bits, palette, deflate, no filter, no interlace
    put_chunk(out, "IHDR", header);

    std::vector<std::uint8_t> palette;
    for (int i = 0; i < 16; ++i) {
        const std::uint32_t rgb = palette_rgb(i, display);
        palette.push_back(static_cast<std::uint8_t>(rgb >> 16));
        palette.push_back(static_cast<std::uint8_t>(rgb >> 8));
        palette.push_back(static_cast<std::uint8_t>(rgb));
    }
    put_chunk(out, "PLTE", palette);

    // Every row starts with filter type 0 (none).
    std::vector<std::uint8_t> raw;
    raw.reserve((width + 1) * height);
    for (int y = area.top; y <= area.bottom; ++y) {
        raw.push_back(0);
        for (int x = area.left; x <= area.right; ++x) raw.push_back(surface.pixel(x, y) & 15);
    }
    put_chunk(out, "IDAT", zlib_stored(raw));
    put_chunk(out, "IEND", {});
    return out;
}

}  // namespace endplate::platform
