#include "ui/resource/pcx.h"

#include <gtest/gtest.h>

#include <vector>

namespace endplate::uir {
namespace {

std::vector<std::uint8_t> pattern(int width, int height) {
    std::vector<std::uint8_t> pixels(static_cast<std::size_t>(width * height));
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) pixels[static_cast<std::size_t>(y * width + x)] = static_cast<std::uint8_t>((x + 3 * y) % 16);
    return pixels;
}

TEST(Pcx, FourPlaneImageRoundTrips) {
    auto pixels = pattern(21, 5);
    auto data = encode_pcx(21, 5, pixels);
    PcxImage image;
    ASSERT_TRUE(decode_pcx(data, image));
    EXPECT_EQ(image.width, 21);
    EXPECT_EQ(image.height, 5);
    EXPECT_EQ(image.rows_decoded, 5);
    EXPECT_EQ(image.pixels, pixels);
}

TEST(Pcx, LongRunsAreRepeated) {
    std::vector<std::uint8_t> pixels(200 * 2, 9);
    auto data = encode_pcx(200, 2, pixels);
    EXPECT_LT(data.size(), 128u + 40u);  // runs, not literal bytes
    PcxImage image;
    ASSERT_TRUE(decode_pcx(data, image));
    EXPECT_EQ(image.pixels, pixels);
}

TEST(Pcx, BadHeadersAreRefused) {
    auto good = encode_pcx(8, 2, pattern(8, 2));
    struct Case {
        const char* name;
        std::size_t offset;
        std::uint8_t value;
    };
    for (Case c : {Case{"manufacturer", 0, 9}, Case{"encoding", 2, 0}, Case{"bits per pixel", 3, 3},
                   Case{"planes", 65, 7}, Case{"xmax below xmin", 9, 0xFF}}) {
        SCOPED_TRACE(c.name);
        auto bad = good;
        bad[c.offset] = c.value;
        PcxImage image;
        EXPECT_FALSE(decode_pcx(bad, image));
    }
    PcxImage image;
    EXPECT_FALSE(decode_pcx(std::span(good).first(100), image));
}

TEST(Pcx, DataCutShortKeepsTheRowsBeforeIt) {
    auto pixels = pattern(16, 6);
    auto data = encode_pcx(16, 6, pixels);
    data.erase(data.end() - 10, data.end());
    PcxImage image;
    EXPECT_FALSE(decode_pcx(data, image));
    EXPECT_GT(image.rows_decoded, 0);
    EXPECT_LT(image.rows_decoded, 6);
    EXPECT_TRUE(std::equal(image.pixels.begin(), image.pixels.end(), pixels.begin()));
}

TEST(Pcx, EightBitImagesUseTheLowNibble) {
    std::vector<std::uint8_t> data(128, 0);
    data[0] = 10;
    data[2] = 1;
    data[3] = 8;
    data[8] = 2;  // xmax 2: three pixels
    data[65] = 1;
    data[66] = 4;
    for (std::uint8_t b : {0x11, 0x22, 0x3F, 0x00}) {
        if (b >= 192) data.push_back(0xC1);
        data.push_back(b);
    }
    PcxImage image;
    ASSERT_TRUE(decode_pcx(data, image));
    EXPECT_EQ(image.pixels, (std::vector<std::uint8_t>{1, 2, 15}));
}

}  // namespace
}  // namespace endplate::uir
