#include "platform/backends/scaler.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <vector>

namespace endplate::platform {
namespace {

TEST(ScaleTaps, NearestAndSharpAtKnownScales) {
    struct Case {
        const char* name;
        int source;
        int output;
        bool sharp;
        std::vector<Tap> taps;
    };
    const Case cases[] = {
        {"twice, nearest", 3, 6, false, {{0, 256}, {0, 256}, {1, 256}, {1, 256}, {2, 256}, {2, 256}}},
        {"twice, sharp is nearest", 3, 6, true, {{0, 256}, {0, 256}, {1, 256}, {1, 256}, {2, 256}, {2, 256}}},
        {"350 rows to 480, nearest, start", 7, 10, false,
         {{0, 256}, {1, 256}, {1, 256}, {2, 256}, {3, 256}, {3, 256}, {4, 256}, {5, 256}, {5, 256}, {6, 256}}},
        // Output 1 of 2 -> 3 covers [2/3, 4/3): half of each source pixel.
        {"one and a half, sharp", 2, 3, true, {{0, 256}, {0, 128}, {1, 256}}},
        // Output 1 of 3 -> 4 covers [0.75, 1.5): a third of pixel 0;
        // output 2 covers [1.5, 2.25): two thirds of pixel 1.
        {"four thirds, sharp", 3, 4, true, {{0, 256}, {0, 85}, {1, 171}, {2, 256}}},
        {"shrinking takes the nearest even when sharp", 4, 2, true, {{1, 256}, {3, 256}}},
        {"nothing to show", 0, 3, true, {{0, 256}, {0, 256}, {0, 256}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(scale_taps(c.source, c.output, c.sharp), c.taps);
    }
}

// Sharp scaling keeps every source pixel's width: what the output pixels
// take from it adds up to the scale, within the rounding of the one or two
// output pixels it shares with its neighbours.
TEST(ScaleTaps, SharpKeepsEverySourcePixelsWidth) {
    const std::array<std::array<int, 2>, 5> sizes = {{{640, 885}, {640, 933}, {350, 663}, {480, 699}, {720, 1279}}};
    for (const auto& [source, output] : sizes) {
        SCOPED_TRACE(std::to_string(source) + " to " + std::to_string(output));
        const std::vector<Tap> taps = scale_taps(source, output, true);
        std::vector<long> share(static_cast<std::size_t>(source), 0);
        for (std::size_t j = 0; j < taps.size(); ++j) {
            const Tap t = taps[j];
            ASSERT_GE(t.first, 0);
            ASSERT_LT(t.last(), source);
            if (j > 0) {
                ASSERT_GE(t.first, taps[j - 1].first);
            }
            share[static_cast<std::size_t>(t.first)] += t.weight;
            if (t.weight < 256) share[static_cast<std::size_t>(t.first) + 1] += 256 - t.weight;
        }
        const double width = 256.0 * output / source;
        for (int i = 0; i < source; ++i) {
            SCOPED_TRACE(i);
            EXPECT_NEAR(static_cast<double>(share[static_cast<std::size_t>(i)]), width, 1.0);
        }
    }
}

// Palette colours that tell the mixes apart.
std::array<std::uint32_t, 16> test_palette() {
    std::array<std::uint32_t, 16> p{};
    for (int i = 0; i < 16; ++i)
        p[static_cast<std::size_t>(i)] = 0xFF000000u | static_cast<std::uint32_t>(i * 0x0F1100 + i * 17);
    return p;
}

TEST(Scaler, MixesOnlyThePixelsOnAnEdge) {
    // A 2 x 2 framebuffer into 3 x 3: the middle row and column are half of
    // each neighbour.
    const std::vector<std::uint8_t> framebuffer = {0, 15, 15, 0};
    std::array<std::uint32_t, 16> palette{};
    palette[0] = 0xFF000000u;
    palette[15] = 0xFFFFFFFFu;
    Scaler scaler;
    scaler.configure(2, 2, Viewport{1, 1, 3, 3});
    EXPECT_TRUE(scaler.sharp());
    std::vector<std::uint32_t> out(5 * 5, 0x12345678u);
    scaler.draw(framebuffer, palette, {0, 0, 4, 4}, out.data(), 5);
    const std::uint32_t b = 0xFF000000u, w = 0xFFFFFFFFu, g = 0xFF7F7F7Fu, u = 0x12345678u;
    const std::vector<std::uint32_t> expected = {u, u, u, u, u,  //
                                                 u, b, g, w, u,  //
                                                 u, g, g, g, u,  //
                                                 u, w, g, b, u,  //
                                                 u, u, u, u, u};
    EXPECT_EQ(out, expected);
}

// Drawing only the output area of what changed leaves the same pixels as
// drawing everything again: no output pixel that depends on a changed
// framebuffer pixel is left out.
TEST(Scaler, DrawingTheDamagedAreaMatchesARedraw) {
    struct Case {
        const char* name;
        int width;
        int height;
        Viewport viewport;
    };
    const Case cases[] = {
        {"twice", 64, 48, {3, 2, 128, 96}},
        {"350 lines at 4:3, twice", 64, 35, {0, 0, 128, 96}},
        {"fitted between once and twice", 64, 48, {5, 0, 93, 69}},
        {"fitted, 350 lines", 64, 35, {0, 4, 89, 66}},
        {"smaller than once", 64, 48, {0, 1, 40, 30}},
    };
    const std::vector<Rect> changes = {{0, 0, 0, 0},   {63, 0, 63, 0},  {0, 47, 5, 47}, {20, 10, 20, 10},
                                       {7, 3, 31, 9},  {40, 30, 63, 34}, {11, 0, 11, 34}};
    const auto palette = test_palette();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const int out_w = c.viewport.x + c.viewport.width + 2;
        const int out_h = c.viewport.y + c.viewport.height + 2;
        std::vector<std::uint8_t> framebuffer(static_cast<std::size_t>(c.width) * c.height);
        for (std::size_t i = 0; i < framebuffer.size(); ++i) framebuffer[i] = static_cast<std::uint8_t>(i * 5 % 16);
        Scaler scaler;
        scaler.configure(c.width, c.height, c.viewport);
        const Rect everything{0, 0, out_w - 1, out_h - 1};
        std::vector<std::uint32_t> canvas(static_cast<std::size_t>(out_w) * out_h, 0);
        scaler.draw(framebuffer, palette, everything, canvas.data(), out_w);
        for (const Rect& change : changes) {
            SCOPED_TRACE(testing::Message() << "change " << change.left << "," << change.top << " to " << change.right
                                            << "," << change.bottom);
            const Rect r = intersect(change, {0, 0, c.width - 1, c.height - 1});
            for (int y = r.top; y <= r.bottom; ++y)
                for (int x = r.left; x <= r.right; ++x) {
                    std::uint8_t& p = framebuffer[static_cast<std::size_t>(y) * c.width + x];
                    p = static_cast<std::uint8_t>((p + 7) % 16);
                }
            scaler.draw(framebuffer, palette, scaler.output_area(r), canvas.data(), out_w);
            std::vector<std::uint32_t> redrawn(canvas.size(), 0);
            scaler.draw(framebuffer, palette, everything, redrawn.data(), out_w);
            ASSERT_EQ(canvas, redrawn);
        }
    }
}

TEST(Scaler, OutputAreaStaysInTheViewport) {
    Scaler scaler;
    scaler.configure(640, 480, Viewport{33, 0, 933, 699});
    EXPECT_EQ(scaler.output_area({0, 0, 639, 479}), (Rect{33, 0, 965, 698}));
    EXPECT_EQ(scaler.output_area({-50, -50, 2000, 2000}), (Rect{33, 0, 965, 698}));
    EXPECT_TRUE(scaler.output_area({700, 0, 800, 10}).empty());
    // One pixel on an edge between output pixels reaches the shared ones.
    const Rect one = scaler.output_area({1, 1, 1, 1});
    EXPECT_EQ(one, (Rect{33 + 1, 1, 33 + 2, 2}));
}

}  // namespace
}  // namespace endplate::platform
