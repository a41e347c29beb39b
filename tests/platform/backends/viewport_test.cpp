#include <gtest/gtest.h>

#include <vector>

#include "platform/backends/viewport.h"

namespace endplate::platform {
namespace {

TEST(FitViewport, TakesAWholeScaleFromTwiceUpAndFitsBelowIt) {
    struct Case {
        const char* name;
        int framebuffer_width;
        int output_width;
        int output_height;
        Viewport viewport;
    };
    const Case cases[] = {
        // The window opens at the size given for the usable desktop.
        {"640 wide on 1600 x 1136: twice", 640, 1584, 1136, {152, 88, 1280, 960}},
        {"the height decides", 640, 2560, 1376, {640, 208, 1280, 960}},
        {"640 x 350 shown 480 high, three times", 640, 1920, 1440, {0, 0, 1920, 1440}},
        {"720 x 348 shown 540 high, twice", 720, 1584, 1136, {72, 28, 1440, 1080}},
        {"1366 x 768 laptop: fitted, not once", 640, 1350, 664, {232, 0, 885, 663}},
        // A window that is resized keeps the picture fitted and centred.
        {"exact", 640, 1280, 960, {0, 0, 1280, 960}},
        {"wider window: bars left and right", 640, 1600, 960, {160, 0, 1280, 960}},
        {"taller window: bars above and below", 640, 1300, 1200, {10, 120, 1280, 960}},
        {"between two and three keeps two", 640, 1900, 1400, {310, 220, 1280, 960}},
        {"720 x 348 at 4:3", 720, 1440, 1080, {0, 0, 1440, 1080}},
        {"just under twice: fitted", 640, 1279, 959, {0, 0, 1278, 958}},
        {"between once and twice, wide", 640, 1000, 700, {33, 0, 933, 699}},
        {"between once and twice, tall", 640, 900, 1000, {0, 162, 900, 675}},
        {"exactly once", 640, 640, 480, {0, 0, 640, 480}},
        {"smaller than once", 640, 400, 400, {0, 50, 400, 300}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(fit_viewport(c.framebuffer_width, c.output_width, c.output_height), c.viewport);
    }
}

TEST(ToFramebuffer, UndoesScaleAndBordersAndClampsToTheEdges) {
    struct Case {
        const char* name;
        int x;
        int y;
        FramebufferPoint point;
    };
    struct Picture {
        const char* name;
        Viewport viewport;
        int framebuffer_height;
        std::vector<Case> cases;
    };
    const Picture pictures[] = {
        {"640 x 350 at twice, 100 pixels of border on the left and 20 on top",
         {100, 20, 1280, 960},
         350,
         {{"top-left pixel", 100, 20, {0, 0}},
          {"second column, second row", 102, 23, {1, 1}},
          {"last pixel", 1379, 979, {639, 349}},
          {"middle", 740, 500, {320, 175}},
          {"left border", 50, 500, {0, 175}},
          {"below the picture", 740, 1000, {320, 349}}}},
        // 1.458 output pixels to a framebuffer pixel.
        {"640 x 480 fitted into 1000 x 700",
         fit_viewport(640, 1000, 700),
         480,
         {{"top-left pixel", 33, 0, {0, 0}},
          {"still the first pixel", 34, 1, {0, 0}},
          {"the second pixel begins", 35, 2, {1, 1}},
          {"last pixel", 965, 698, {639, 479}},
          {"middle", 499, 349, {319, 239}},
          {"right border", 990, 350, {639, 240}}}},
    };
    for (const Picture& picture : pictures) {
        SCOPED_TRACE(picture.name);
        for (const Case& c : picture.cases) {
            SCOPED_TRACE(c.name);
            const FramebufferPoint p = to_framebuffer(picture.viewport, 640, picture.framebuffer_height, c.x, c.y);
            EXPECT_EQ(p.x, c.point.x);
            EXPECT_EQ(p.y, c.point.y);
        }
    }
}

TEST(WindowToOutput, ScalesHighDpiPositionsToPixels) {
    struct Case {
        const char* name;
        int position;
        int window_extent;
        int output_extent;
        int pixel;
    };
    const Case cases[] = {
        {"one pixel a unit", 517, 1280, 1280, 517},
        {"two pixels a unit", 517, 640, 1280, 1034},
        {"a desktop scaled by 1.5", 517, 960, 1440, 775},
        {"the last unit", 639, 640, 1280, 1278},
        {"no window size yet", 40, 0, 1280, 40},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(window_to_output(c.position, c.window_extent, c.output_extent), c.pixel);
    }
}

}  // namespace
}  // namespace endplate::platform
