// Stored units to pixels.

#include <gtest/gtest.h>

#include "fixtures.h"

namespace endplate::uir::test {
namespace {

TEST(StoredUnits, ToPixelsRoundsHalfUpAndSaturates) {
    struct Case {
        std::int16_t v;
        int extent;
        std::int16_t expected;
    };
    const Case cases[] = {
        {10000, 640, 640}, {10000, 639, 639}, {0, 639, 0},      {2500, 639, 160},    {5000, 457, 229},
        {2500, 456, 114},  {1, 5000, 1},      {-1, 640, 0},     {-10000, 640, -640}, {-2500, 457, -114},
        {32767, 20000, 32767}, {-32768, 20000, -32768},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.v) + " of " + std::to_string(c.extent));
        EXPECT_EQ(to_pixels(c.v, c.extent), c.expected);
    }
}

TEST(StoredUnits, PanelConversionUsesTheWidthOrHeightOfEachField) {
    PanelRecord p = every_control_panel();
    p.left = 2500;
    p.top = 2500;
    p.width = 5000;
    p.height = 5000;
    // W = 640 and H = 457: a 640 x 480 display with a 23-pixel menu strip.
    convert_panel_to_pixels(p, 640, 457);
    EXPECT_EQ(p.left, 160);
    EXPECT_EQ(p.top, 114);
    EXPECT_EQ(p.width, 320);
    EXPECT_EQ(p.height, 229);
    EXPECT_TRUE(p.panel_flags & panel_converted);
    for (const auto& c : p.controls) {
        SCOPED_TRACE(c.control_type);
        if (c.control_type == 13) {
            EXPECT_EQ(c.label_x, 192);  // the frame's width: 3000 of W - 1
            EXPECT_EQ(c.label_y, 91);   // the frame's height: 2000 of H - 1
        } else {
            EXPECT_EQ(c.label_x, 13);   // 200 of W - 1
            EXPECT_EQ(c.label_y, 18);   // 400 of H - 1
        }
        EXPECT_EQ(c.control_x, 64);  // 1000 of W - 1
        EXPECT_EQ(c.control_y, 27);  // 600 of H - 1
        if (auto* bar = std::get_if<NumericBarAttributes>(&c.attributes)) {
            EXPECT_EQ(bar->bar_height, 137);  // 3000 of H
        }
        if (auto* g = graph_part(c.attributes)) {
            EXPECT_EQ(g->graph_width, 288);   // 4500 of W
            EXPECT_EQ(g->graph_height, 137);  // 3000 of H
        }
    }
    // Converting again changes nothing.
    const PanelRecord once = p;
    convert_panel_to_pixels(p, 640, 457);
    EXPECT_EQ(p.left, once.left);
    EXPECT_EQ(p.controls[0].control_x, once.controls[0].control_x);
}

TEST(StoredUnits, NegativePanelPositionsAreLeftForCentring) {
    PanelRecord p;
    p.left = -1;
    p.top = -5;
    p.width = 10000;
    p.height = 10000;
    convert_panel_to_pixels(p, 640, 457);
    EXPECT_EQ(p.left, -1);
    EXPECT_EQ(p.top, -5);
    EXPECT_EQ(p.width, 640);
    EXPECT_EQ(p.height, 457);
}

}  // namespace
}  // namespace endplate::uir::test
