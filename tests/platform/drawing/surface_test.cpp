#include "platform/drawing/surface.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <functional>
#include <set>

#include "tests/platform/drawing/surface_art.h"

namespace endplate::platform {
namespace {

using test::art;
using test::PatternFont;

// Every pixel different from its neighbours, so that moved or lost pixels show.
void fill_pattern(Surface& s) {
    for (int y = 0; y < s.height(); ++y) {
        std::vector<std::uint8_t> row(static_cast<std::size_t>(s.width()));
        for (int x = 0; x < s.width(); ++x) row[static_cast<std::size_t>(x)] = static_cast<std::uint8_t>((x + 3 * y) % 15 + 1);
        s.blit_row(0, y, row);
    }
}

Rect painted_bounds(const Surface& s) {
    Rect r;
    for (int y = 0; y < s.height(); ++y)
        for (int x = 0; x < s.width(); ++x)
            if (s.pixel(x, y) != 0) r = unite(r, Rect{x, y, x, y});
    return r;
}

TEST(SurfaceRectangles, FillFrameAndDegenerateRectangles) {
    Surface s(16, 6);
    s.fill_rect({1, 1, 4, 3}, 2);
    s.frame_rect({6, 1, 10, 4}, 3);
    s.frame_rect({12, 1, 12, 4}, 4);   // one pixel wide
    s.frame_rect({14, 2, 15, 2}, 5);   // one pixel high
    s.fill_rect({5, 5, 2, 2}, 6);      // inverted: empty
    s.fill_rect({0, 5, 15, 5}, -1);    // no colour
    EXPECT_EQ(art(s), art({
                          "................",
                          ".2222.33333.4...",
                          ".2222.3...3.4.55",
                          ".2222.3...3.4...",
                          "......33333.4...",
                          "................",
                      }));
}

TEST(SurfaceRectangles, ThreeDimensionalEdgesAndBoxes) {
    struct Case {
        const char* name;
        bool raised;
        bool box;
        std::vector<std::string> expected;
    };
    const Case cases[] = {
        {"raised edge", true, false, {"........", ".FFFF8..", ".F...8..", ".F...8..", ".88888..", "........"}},
        {"sunken edge", false, false, {"........", ".8888F..", ".8...F..", ".8...F..", ".FFFFF..", "........"}},
        {"raised box", true, true, {"........", ".FFFF8..", ".F1118..", ".F1118..", ".88888..", "........"}},
        {"sunken box", false, true, {"........", ".8888F..", ".8111F..", ".8111F..", ".FFFFF..", "........"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Surface s(8, 6);
        if (c.box)
            s.box_3d({1, 1, 5, 4}, c.raised, 1, 15, 8);
        else
            s.edge_3d({1, 1, 5, 4}, c.raised, 15, 8);
        EXPECT_EQ(art(s), art(c.expected));
    }
}

TEST(SurfaceLines, EndpointsIncludedAndRoundedToNearestRow) {
    Surface s(10, 6);
    s.line(1, 1, 8, 4, 1);
    s.line(0, 5, 0, 5, 2);  // a single point
    EXPECT_EQ(art(s), art({
                          "..........",
                          ".11.......",
                          "...11.....",
                          ".....11...",
                          ".......11.",
                          "2.........",
                      }));
}

TEST(SurfaceLines, ReversedLineHasTheSamePixels) {
    const int lines[][4] = {{0, 0, 15, 11}, {1, 10, 14, 2}, {2, 0, 5, 11}, {0, 3, 15, 4}, {3, 1, 9, 4}, {12, 0, 1, 7}};
    for (const auto& l : lines) {
        SCOPED_TRACE(testing::Message() << l[0] << "," << l[1] << " to " << l[2] << "," << l[3]);
        Surface forward(16, 12), backward(16, 12);
        forward.line(l[0], l[1], l[2], l[3], 7);
        backward.line(l[2], l[3], l[0], l[1], 7);
        EXPECT_EQ(art(forward), art(backward));
    }
}

// A line whose ends lie far outside the surface must light exactly the
// pixels that the same line lights on a surface large enough to hold it.
TEST(SurfaceLines, ClippedLineMatchesTheUnclippedOne) {
    // Each passes through the small surface.
    const int lines[][4] = {{-892, -594, 908, 606}, {-32, 906, 48, -894}, {-1000, 5, 1000, 7},
                            {3, -1000, 9, 1000}, {-992, -993, 1008, 1005}};
    constexpr int ox = 1024, oy = 1024;
    for (const auto& l : lines) {
        SCOPED_TRACE(testing::Message() << l[0] << "," << l[1] << " to " << l[2] << "," << l[3]);
        Surface small(16, 12), big(2048, 2048);
        small.line(l[0], l[1], l[2], l[3], 9);
        big.line(l[0] + ox, l[1] + oy, l[2] + ox, l[3] + oy, 9);
        Surface window(16, 12);
        for (int y = 0; y < 12; ++y)
            window.blit_row(0, y, big.pixels().subspan(static_cast<std::size_t>(y + oy) * 2048 + ox, 16));
        EXPECT_EQ(art(small), art(window));
        EXPECT_FALSE(painted_bounds(small).empty());
    }
}

TEST(SurfaceEllipses, SmallCircleFilledAndOutlined) {
    Surface filled(5, 5), outline(5, 5);
    filled.ellipse({0, 0, 4, 4}, 3, true);
    outline.ellipse({0, 0, 4, 4}, 3, false);
    EXPECT_EQ(art(filled), art({".333.", "33333", "33333", "33333", ".333."}));
    EXPECT_EQ(art(outline), art({".333.", "3...3", "3...3", "3...3", ".333."}));
}

TEST(SurfaceEllipses, EllipseTouchesItsBoundsAndIsSymmetric) {
    const Rect shapes[] = {{1, 1, 14, 10}, {2, 0, 13, 11}, {0, 3, 15, 8}, {6, 0, 9, 11}, {3, 4, 4, 5}};
    for (const Rect& b : shapes) {
        for (bool filled : {true, false}) {
            SCOPED_TRACE(testing::Message() << b.left << "," << b.top << "," << b.right << "," << b.bottom
                                            << (filled ? " filled" : " outline"));
            Surface s(16, 12);
            s.ellipse(b, 1, filled);
            EXPECT_EQ(painted_bounds(s), b);
            for (int y = b.top; y <= b.bottom; ++y) {
                for (int x = b.left; x <= b.right; ++x) {
                    EXPECT_EQ(s.pixel(x, y), s.pixel(b.left + b.right - x, y)) << x << "," << y;
                    EXPECT_EQ(s.pixel(x, y), s.pixel(x, b.top + b.bottom - y)) << x << "," << y;
                }
            }
        }
    }
}

TEST(SurfaceEllipses, ArcRunsCounterClockwiseFromStartToEnd) {
    // A circle in (0, 0, 8, 8): right (8, 4) at 0 degrees, top (4, 0) at 90,
    // left (0, 4) at 180, bottom (4, 8) at 270, (1, 1) at 135.
    struct Point {
        int x, y;
    };
    struct Case {
        const char* name;
        double start, end;
        std::vector<Point> on, off;
    };
    const Case cases[] = {
        {"first quadrant", 0, 90, {{8, 4}, {4, 0}}, {{0, 4}, {4, 8}, {1, 1}}},
        {"second quadrant", 90, 180, {{4, 0}, {0, 4}, {1, 1}}, {{8, 4}, {4, 8}}},
        {"wrapping past zero", 160, 90, {{0, 4}, {4, 8}, {8, 4}, {4, 0}}, {{1, 1}}},
        {"negative start", -90, 0, {{4, 8}, {8, 4}}, {{4, 0}, {0, 4}}},
    };
    Surface circle(9, 9);
    circle.ellipse({0, 0, 8, 8}, 1, false);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Surface s(9, 9);
        s.arc({0, 0, 8, 8}, c.start, c.end, 1);
        for (Point p : c.on) EXPECT_EQ(s.pixel(p.x, p.y), 1) << p.x << "," << p.y;
        for (Point p : c.off) EXPECT_EQ(s.pixel(p.x, p.y), 0) << p.x << "," << p.y;
        for (int y = 0; y < 9; ++y)
            for (int x = 0; x < 9; ++x)
                if (s.pixel(x, y) != 0) {
                    EXPECT_EQ(circle.pixel(x, y), 1) << "off the outline at " << x << "," << y;
                }
    }
    Surface full(9, 9);
    full.arc({0, 0, 8, 8}, 0, 360, 1);
    EXPECT_EQ(art(full), art(circle));
}

TEST(SurfaceClipping, ExtremeRectanglesFillOnlyTheClip) {
    struct Case {
        const char* name;
        Rect r;
        Rect painted;
    };
    const Case cases[] = {
        {"whole integer range", {INT_MIN, INT_MIN, INT_MAX, INT_MAX}, {4, 3, 11, 8}},
        {"overlapping the clip's corner", {-5, -5, 5, 5}, {4, 3, 5, 5}},
        {"far outside", {1000, 1000, 2000, 2000}, {}},
        {"inverted", {10, 10, 2, 2}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Surface s(16, 12);
        s.set_clip({4, 3, 11, 8});
        s.fill_rect(c.r, 5);
        EXPECT_EQ(painted_bounds(s), c.painted);
    }
}

TEST(SurfaceClipping, EveryPrimitiveStaysInsideTheClip) {
    PatternFont font;
    const std::uint8_t long_row[40] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 1, 2, 3, 4, 5,
                                       6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
    const Rect huge{INT_MIN, INT_MIN, INT_MAX, INT_MAX};
    struct Case {
        const char* name;
        std::function<void(Surface&)> draw;
    };
    const Case cases[] = {
        {"line across the integer range", [](Surface& s) { s.line(INT_MIN, INT_MIN, INT_MAX, INT_MAX, 1); }},
        {"steep line far away", [](Surface& s) { s.line(INT_MAX, INT_MIN, INT_MAX - 1, INT_MAX, 1); }},
        {"huge frame", [&](Surface& s) { s.frame_rect({-50, -50, 60, 60}, 1); }},
        {"extreme box", [&](Surface& s) { s.box_3d(huge, true, 1, 2, 3); }},
        {"thin edge at the integer limit", [](Surface& s) { s.edge_3d({INT_MIN, 0, INT_MIN, 5}, true, 1, 2); }},
        {"huge ellipse", [&](Surface& s) { s.ellipse({-1000000000, -5, 1000000000, 20}, 1, false); }},
        {"huge filled ellipse", [&](Surface& s) { s.ellipse(huge, 1, true); }},
        {"huge arc", [&](Surface& s) { s.arc({-100000, -100000, 100000, 100000}, 0, 300, 1); }},
        {"marker at the corner", [](Surface& s) { s.marker(INT_MIN, INT_MAX, 1, 1); }},
        {"marker half in", [](Surface& s) { s.marker(4, 3, 1, 1); }},
        {"text at the far right", [&](Surface& s) { s.text(font, INT_MAX - 2, 4, "LTL", 1, 2); }},
        {"text far left", [&](Surface& s) { s.text_aligned(font, INT_MIN, 4, TextAlign::Right, "LTL", 1, 2); }},
        {"vertical text", [&](Surface& s) { s.text_vertical(font, 2, INT_MIN, "LTLTLT", 1, 2); }},
        {"long row", [&](Surface& s) { s.blit_row(-7, 5, long_row); }},
        {"scroll everything", [&](Surface& s) { s.scroll(huge, INT_MIN, INT_MAX, 1); }},
        {"invert everything", [&](Surface& s) { s.invert_rect(huge); }},
        {"pixels outside", [](Surface& s) { s.set_pixel(-1, 0, 1); s.set_pixel(16, 11, 1); }},
    };
    const Rect clip{4, 3, 11, 8};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Surface s(16, 12);
        s.set_clip(clip);
        c.draw(s);
        const Rect p = painted_bounds(s);
        EXPECT_TRUE(p.empty() || intersect(p, clip) == p)
            << "painted " << p.left << "," << p.top << "," << p.right << "," << p.bottom;
    }
}

// In exclusive-or mode a primitive drawn once on black gives what plain
// drawing gives (so no pixel is painted twice), and drawn twice restores
// the surface.
TEST(SurfaceExclusiveOr, OnceLikePlainTwiceRestores) {
    PatternFont font;
    const std::uint8_t row[6] = {1, 2, 3, 4, 5, 6};
    struct Case {
        const char* name;
        std::function<void(Surface&)> draw;
    };
    std::vector<Case> cases = {
        {"pixel", [](Surface& s) { s.set_pixel(3, 3, 9); }},
        {"fill", [](Surface& s) { s.fill_rect({2, 2, 9, 7}, 6); }},
        {"frame", [](Surface& s) { s.frame_rect({2, 2, 9, 7}, 6); }},
        {"one-pixel-wide frame", [](Surface& s) { s.frame_rect({2, 2, 2, 7}, 6); }},
        {"one-pixel-high frame", [](Surface& s) { s.frame_rect({2, 4, 9, 4}, 6); }},
        {"line", [](Surface& s) { s.line(1, 10, 14, 2, 3); }},
        {"raised edge", [](Surface& s) { s.edge_3d({1, 1, 12, 9}, true, 15, 8); }},
        {"flat sunken box", [](Surface& s) { s.box_3d({1, 4, 12, 4}, false, 2, 15, 8); }},
        {"ellipse", [](Surface& s) { s.ellipse({1, 1, 13, 10}, 4, false); }},
        {"filled ellipse", [](Surface& s) { s.ellipse({1, 1, 13, 10}, 4, true); }},
        {"arc", [](Surface& s) { s.arc({1, 1, 13, 10}, 30, 250, 5); }},
        {"text", [&](Surface& s) { s.text(font, 1, 2, "LT.L", 12); }},
        {"text on a background", [&](Surface& s) { s.text(font, 1, 2, "LT.L", 12, 3); }},
        {"vertical text on a background", [&](Surface& s) { s.text_vertical(font, 3, 0, "TL", 12, 3); }},
        {"row", [&](Surface& s) { s.blit_row(5, 5, row); }},
    };
    for (int shape : {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 20, 21, 22, 23})
        cases.push_back({"marker", [shape](Surface& s) { s.marker(7, 6, shape, 10); }});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Surface plain(16, 12), once(16, 12);
        c.draw(plain);
        once.set_xor(true);
        c.draw(once);
        EXPECT_EQ(art(once), art(plain));

        Surface twice(16, 12), original(16, 12);
        fill_pattern(twice);
        fill_pattern(original);
        twice.set_xor(true);
        c.draw(twice);
        EXPECT_NE(art(twice), art(original));
        c.draw(twice);
        EXPECT_EQ(art(twice), art(original));
    }
}

TEST(SurfaceInvert, InvertsInsideTheClipRegardlessOfMode) {
    Surface s(6, 3);
    s.fill_rect({0, 0, 5, 2}, 5);
    s.set_pixel(1, 1, 0);
    s.set_xor(true);
    s.set_clip({0, 0, 3, 2});
    s.invert_rect({1, 1, 5, 5});
    EXPECT_EQ(art(s), art({"555555", "5FAA55", "5AAA55"}));
}

// Pixels inside the area move by (dx, dy); those uncovered take `fill`, or
// keep what they had when fill is negative; nothing outside changes.
TEST(SurfaceScroll, MovesContentAndFillsTheFreedStrip) {
    struct Case {
        const char* name;
        int dx, dy, fill;
    };
    const Case cases[] = {
        {"left by 3", -3, 0, 14}, {"right by 3", 3, 0, 14},   {"up by 2", 0, -2, 14},
        {"down by 2", 0, 2, 14},  {"diagonal", -2, 1, 14},    {"left, no fill", -3, 0, -1},
        {"past the width", 20, 0, 14}, {"past the height", 0, -8, -1}, {"not at all", 0, 0, 14},
    };
    const Rect area{2, 2, 11, 9};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Surface original(16, 12), s(16, 12);
        fill_pattern(original);
        fill_pattern(s);
        s.scroll(area, c.dx, c.dy, c.fill);
        for (int y = 0; y < 12; ++y) {
            for (int x = 0; x < 16; ++x) {
                int expected = original.pixel(x, y);
                if (area.contains(x, y)) {
                    if (area.contains(x - c.dx, y - c.dy))
                        expected = original.pixel(x - c.dx, y - c.dy);
                    else if (c.fill >= 0)
                        expected = c.fill;
                }
                ASSERT_EQ(s.pixel(x, y), expected) << x << "," << y;
            }
        }
    }
}

TEST(SurfaceScroll, ScrollStaysInsideTheClip) {
    Surface original(16, 12), s(16, 12);
    fill_pattern(original);
    fill_pattern(s);
    s.set_clip({0, 0, 7, 11});
    s.scroll({2, 2, 11, 9}, -2, 0, 0);
    for (int y = 0; y < 12; ++y)
        for (int x = 8; x < 16; ++x) ASSERT_EQ(s.pixel(x, y), original.pixel(x, y)) << x << "," << y;
    EXPECT_EQ(s.pixel(2, 2), original.pixel(4, 2));
    EXPECT_EQ(s.pixel(6, 2), 0);
}

TEST(SurfaceMarkers, ShapesAreDistinctAndWithinFivePixels) {
    std::set<std::string> seen;
    for (int shape : std::initializer_list<int>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, marker_arrow_up, marker_arrow_down,
                                                marker_arrow_left, marker_arrow_right}) {
        SCOPED_TRACE(shape);
        Surface s(9, 9);
        s.marker(4, 4, shape, 1);
        const Rect p = painted_bounds(s);
        EXPECT_FALSE(p.empty());
        EXPECT_EQ(intersect(p, {2, 2, 6, 6}), p);
        EXPECT_TRUE(seen.insert(art(s)).second) << "same as another shape";
    }
    for (int shape : std::initializer_list<int>{marker_none, 12, 19, 24, -1}) {
        SCOPED_TRACE(shape);
        Surface s(9, 9);
        s.marker(4, 4, shape, 1);
        EXPECT_TRUE(painted_bounds(s).empty());
    }
}

TEST(SurfaceMarkers, ArrowsPointTheirWay) {
    // The tip is the single pixel of the arrow's far row or column.
    struct Case {
        int shape;
        int tip_x, tip_y;
    };
    for (Case c : {Case{marker_arrow_up, 4, 2}, Case{marker_arrow_down, 4, 6}, Case{marker_arrow_left, 2, 4},
                   Case{marker_arrow_right, 6, 4}}) {
        SCOPED_TRACE(c.shape);
        Surface s(9, 9);
        s.marker(4, 4, c.shape, 1);
        int far_pixels = 0;
        for (int i = 2; i <= 6; ++i)
            far_pixels += c.tip_y == 4 ? s.pixel(c.tip_x, i) : s.pixel(i, c.tip_y);
        EXPECT_EQ(s.pixel(c.tip_x, c.tip_y), 1);
        EXPECT_EQ(far_pixels, 1);
    }
}

TEST(SurfaceText, GlyphsBackgroundAndWidth) {
    PatternFont font;
    Surface s(16, 7);
    EXPECT_EQ(s.text(font, 1, 1, "LT.", 2), 12);
    EXPECT_EQ(art(s), art({
                          "................",
                          ".2...222........",
                          ".2....2.........",
                          ".2....2.........",
                          ".222..2..2......",
                          "................",
                          "................",
                      }));
    Surface b(10, 6);
    b.text(font, 1, 0, "L.", 2, 5);
    EXPECT_EQ(art(b), art({
                          ".25555555.",
                          ".25555555.",
                          ".25555555.",
                          ".22252555.",
                          ".55555555.",
                          "..........",
                      }));
    Surface none(10, 6);
    none.text(font, 1, 0, "LT", -1);
    EXPECT_TRUE(painted_bounds(none).empty());
}

TEST(SurfaceText, AlignmentPlacesTheTextBox) {
    PatternFont font;
    struct Case {
        const char* name;
        TextAlign align;
        int x;
        int left;
    };
    const Case cases[] = {
        {"left edge", TextAlign::Left, 3, 3},
        {"centred", TextAlign::Centre, 8, 4},
        {"right edge inclusive", TextAlign::Right, 14, 7},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Surface s(16, 6);
        EXPECT_EQ(s.text_aligned(font, c.x, 0, c.align, "LT", 1, 5), 8);
        EXPECT_EQ(painted_bounds(s), (Rect{c.left, 0, c.left + 7, 4}));
    }
}

TEST(SurfaceText, VerticalTextReadsUpwardsWithTopsToTheLeft) {
    PatternFont font;
    Surface s(8, 10);
    s.text_vertical(font, 2, 1, "LT", 3);
    // "LT" is 8 wide and 5 high; turned a quarter counter-clockwise it stands
    // in (2, 1) to (6, 8), the L at the bottom.
    EXPECT_EQ(art(s), art({
                          "........",
                          "........",
                          "..3.....",
                          "..3333..",
                          "..3.....",
                          "........",
                          ".....3..",
                          ".....3..",
                          "..3333..",
                          "........",
                      }));
}

TEST(SurfaceDamage, CollectsWhatChangedUntilTaken) {
    Surface s(16, 12);
    EXPECT_EQ(s.take_damage(), s.bounds());
    EXPECT_TRUE(s.take_damage().empty());
    s.fill_rect({2, 2, 4, 4}, 1);
    s.set_pixel(10, 9, 1);
    s.set_clip({0, 0, 5, 5});
    s.line(8, 8, 15, 8, 1);  // clipped away: no damage
    EXPECT_EQ(s.take_damage(), (Rect{2, 2, 10, 9}));
    s.scroll({-10, 1, 30, 3}, 1, 0, 0);
    EXPECT_EQ(s.take_damage(), (Rect{0, 1, 5, 3}));
    s.damage({14, 10, 40, 40});
    EXPECT_EQ(s.take_damage(), (Rect{14, 10, 15, 11}));
}

TEST(SurfaceRows, BlitRowIsClippedAndMasked) {
    Surface s(6, 2);
    const std::uint8_t row[9] = {1, 2, 3, 4, 0x15, 6, 7, 8, 9};
    s.blit_row(-2, 1, row);
    s.blit_row(0, 2, row);  // below the surface
    EXPECT_EQ(art(s), art({"......", "345678"}));
}

TEST(SurfaceDamage, RectanglesKeepDistantChangesApart) {
    // What take_damage_rects() gives must cover every changed pixel, hold no
    // pixel twice, be at most max_damage_rects long and add up to what
    // take_damage() gives for the same drawing.
    struct Case {
        const char* name;
        std::function<void(Surface&)> draw;
        std::size_t expected_count;  // 0: any number up to the maximum
    };
    const Case cases[] = {
        {"a point on the left and a label on the right",
         [](Surface& s) {
             s.line(3, 10, 4, 30, 2);
             s.fill_rect({50, 40, 60, 45}, 3);
         },
         2},
        {"the rows of one fill", [](Surface& s) { s.fill_rect({5, 5, 40, 30}, 4); }, 1},
        {"a frame is one rectangle", [](Surface& s) { s.frame_rect({2, 2, 60, 45}, 4); }, 1},
        {"a second change overlapping the first",
         [](Surface& s) {
             s.fill_rect({5, 5, 20, 20}, 1);
             s.fill_rect({15, 15, 40, 40}, 2);
         },
         1},
        {"growing one rectangle into another",
         [](Surface& s) {
             s.set_pixel(2, 2, 1);
             s.set_pixel(150, 100, 1);
             s.set_pixel(60, 140, 1);
             s.fill_rect({2, 2, 60, 140}, 5);  // overlaps the first and the third
         },
         2},
        {"more changes than rectangles",
         [](Surface& s) {
             for (int i = 0; i < 7; ++i) s.set_pixel(30 * i, (i * 47) % 150, 6);
         },
         0},  // at most max_damage_rects
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Surface s(200, 150), twin(200, 150), before(200, 150);
        s.take_damage_rects();
        twin.take_damage();
        c.draw(s);
        c.draw(twin);
        const std::vector<Rect> rects = s.take_damage_rects();
        if (c.expected_count != 0) {
            EXPECT_EQ(rects.size(), c.expected_count);
        }
        EXPECT_GE(rects.size(), 1u);
        EXPECT_LE(rects.size(), static_cast<std::size_t>(Surface::max_damage_rects));
        Rect all;
        for (std::size_t i = 0; i < rects.size(); ++i) {
            all = unite(all, rects[i]);
            for (std::size_t j = i + 1; j < rects.size(); ++j) EXPECT_TRUE(intersect(rects[i], rects[j]).empty());
        }
        EXPECT_EQ(all, twin.take_damage());
        for (int y = 0; y < s.height(); ++y)
            for (int x = 0; x < s.width(); ++x) {
                if (s.pixel(x, y) == before.pixel(x, y)) continue;
                EXPECT_TRUE(std::any_of(rects.begin(), rects.end(), [&](const Rect& r) { return r.contains(x, y); }))
                    << x << "," << y;
            }
        EXPECT_TRUE(s.take_damage_rects().empty());
        EXPECT_TRUE(s.take_damage().empty());
    }
}

TEST(SurfaceRows, BlitCopiesLikeBlitRow) {
    // blit() of an area gives what blit_row() of each of its rows gives.
    struct Case {
        const char* name;
        Rect area;
        int x, y;
        Rect clip;
        bool xor_mode;
    };
    const Case cases[] = {
        {"inside", {2, 1, 9, 5}, 4, 3, {0, 0, 19, 11}, false},
        {"area beyond the source", {-3, -2, 14, 9}, 1, 1, {0, 0, 19, 11}, false},
        {"clipped destination", {0, 0, 11, 7}, -4, 6, {2, 1, 15, 9}, false},
        {"exclusive-or", {1, 1, 8, 6}, 3, 2, {0, 0, 19, 11}, true},
        {"nothing left", {0, 0, 5, 5}, 30, 3, {0, 0, 19, 11}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Surface source(12, 8), s(20, 12), expected(20, 12);
        fill_pattern(source);
        fill_pattern(s);
        fill_pattern(expected);
        for (Surface* t : {&s, &expected}) {
            t->set_clip(c.clip);
            t->set_xor(c.xor_mode);
            t->take_damage();
        }
        s.blit(source, c.area, c.x, c.y);
        const Rect from = intersect(c.area, source.bounds());
        for (int y = from.top; y <= from.bottom; ++y) {
            std::vector<std::uint8_t> row;
            for (int x = from.left; x <= from.right; ++x) row.push_back(source.pixel(x, y));
            expected.blit_row(c.x + from.left - c.area.left, c.y + y - c.area.top, row);
        }
        EXPECT_EQ(art(s), art(expected));
        EXPECT_EQ(s.take_damage(), expected.take_damage());
    }
}

TEST(SurfaceRows, BlitWithinOneSurfaceMovesTheOldPixels) {
    for (const bool xor_mode : {false, true}) {
        for (const auto& [dx, dy] : {std::pair{2, 1}, std::pair{-1, -2}, std::pair{3, 0}, std::pair{0, 2}}) {
            SCOPED_TRACE(testing::Message() << "xor " << xor_mode << " by " << dx << "," << dy);
            Surface s(12, 8), old(12, 8), expected(12, 8);
            for (Surface* t : {&s, &old, &expected}) fill_pattern(*t);
            s.set_xor(xor_mode);
            expected.set_xor(xor_mode);
            const Rect area{2, 2, 8, 5};
            s.blit(s, area, area.left + dx, area.top + dy);
            expected.blit(old, area, area.left + dx, area.top + dy);
            EXPECT_EQ(art(s), art(expected));
        }
    }
}

// A glyph wider than a byte, with bits set beyond its width that must not
// show, so that every column of a group of eight is drawn or left alone.
class WideFont final : public Font {
public:
    WideFont() {
        Glyph& g = glyphs_['W'];
        g.width = 11;
        g.height = 6;
        g.stride = 2;
        g.left = 1;
        g.top = 1;
        g.advance = 12;
        g.rows = {0xF0, 0x3F, 0x81, 0x21, 0xFF, 0xFF, 0x55, 0x5F, 0x00, 0x00, 0x0F, 0xF1};
        for (Glyph& other : glyphs_)
            if (other.advance == 0) other.advance = 12;
    }
    int height() const override { return 8; }
    int cell_width() const override { return 12; }
    const Glyph& glyph(std::uint8_t code) const override { return glyphs_[code]; }

private:
    std::array<Glyph, 256> glyphs_{};
};

TEST(SurfaceText, WideGlyphsAtEveryOffsetAndClip) {
    const WideFont font;
    const Glyph& g = font.glyph('W');
    const Rect clips[] = {{0, 0, 29, 9}, {5, 2, 17, 6}, {9, 0, 9, 9}, {0, 3, 29, 3}};
    for (const Rect& clip : clips) {
        for (const bool xor_mode : {false, true}) {
            for (int x = -14; x < 32; ++x) {
                SCOPED_TRACE(testing::Message() << "clip " << clip.left << "," << clip.top << "," << clip.right << ","
                                                << clip.bottom << " xor " << xor_mode << " at " << x);
                Surface s(30, 10), expected(30, 10);
                fill_pattern(s);
                fill_pattern(expected);
                s.set_clip(clip);
                s.set_xor(xor_mode);
                s.text(font, x, 1, "W", 9);
                for (int gy = 0; gy < g.height; ++gy)
                    for (int gx = 0; gx < g.width; ++gx) {
                        const int px = x + g.left + gx, py = 1 + g.top + gy;
                        if (!g.bit(gx, gy) || !clip.contains(px, py)) continue;
                        const int old = expected.pixel(px, py);
                        expected.set_pixel(px, py, xor_mode ? old ^ 9 : 9);
                    }
                ASSERT_EQ(art(s), art(expected));
            }
        }
    }
}

}  // namespace
}  // namespace endplate::platform
