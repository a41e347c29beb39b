#include "fuzz/pcx_fuzz.h"

#include <algorithm>
#include <cstdlib>
#include <span>
#include <vector>

#include "ui/resource/pcx.h"

namespace endplate::uir {

namespace {

// The decoder's size limit, which no accepted image may pass.
constexpr long long max_pixels = 4096LL * 4096LL;

void check(bool property) {
    if (!property) std::abort();
}

// Whatever the outcome, the pixels are whole rows of 16-colour indices.
void check_shape(const PcxImage& image) {
    check(image.rows_decoded >= 0 && image.rows_decoded <= image.height);
    check(image.pixels.size() == static_cast<std::size_t>(image.width) * static_cast<std::size_t>(image.rows_decoded));
    check(std::all_of(image.pixels.begin(), image.pixels.end(), [](std::uint8_t index) { return index < 16; }));
}

bool starts_with(const std::vector<std::uint8_t>& whole, const std::vector<std::uint8_t>& part) {
    return part.size() <= whole.size() && std::equal(part.begin(), part.end(), whole.begin());
}

}  // namespace

void fuzz_pcx_image(const std::uint8_t* data, std::size_t size) {
    const std::span<const std::uint8_t> bytes(data, size);
    PcxImage image;
    const bool whole = decode_pcx(bytes, image);
    check_shape(image);

    // A shortened copy decodes no further than the whole, to the same rows.
    PcxImage cut;
    decode_pcx(bytes.first(size / 2), cut);
    check_shape(cut);
    check(cut.rows_decoded <= image.rows_decoded);
    check(starts_with(image.pixels, cut.pixels));
    if (!whole) return;

    check(image.width > 0 && image.height > 0 && image.rows_decoded == image.height);
    check(static_cast<long long>(image.width) * image.height <= max_pixels);

    // Bytes after the image data (a palette, say) are not read.
    std::vector<std::uint8_t> longer(bytes.begin(), bytes.end());
    longer.insert(longer.end(), {0x0C, 0xFF, 0xC0, 0x00});
    PcxImage again;
    check(decode_pcx(longer, again) && again.pixels == image.pixels && again.width == image.width);

    // The encoder writes every accepted image back, and is stable.
    const std::vector<std::uint8_t> written = encode_pcx(image.width, image.height, image.pixels);
    PcxImage reread;
    check(decode_pcx(written, reread));
    check(reread.width == image.width && reread.height == image.height && reread.pixels == image.pixels);
    check(encode_pcx(reread.width, reread.height, reread.pixels) == written);
}

}  // namespace endplate::uir
