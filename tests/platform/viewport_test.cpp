#include <gtest/gtest.h>

#include "platform/viewport.h"

namespace endplate::platform {
namespace {

TEST(WindowScale, IsTheLargestWholeFactorThatFitsAt4To3) {
    struct Case {
        const char* name;
        int framebuffer_width;
        int available_width;
        int available_height;
        int scale;
    };
    const Case cases[] = {
        {"640 wide on 1600 x 1136", 640, 1584, 1136, 2},
        {"the height decides", 640, 2560, 1376, 2},
        {"640 x 350 shown 480 high", 640, 1920, 1440, 3},
        {"720 x 348 shown 540 high", 720, 1584, 1136, 2},
        {"too small for even once", 640, 600, 400, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(window_scale(c.framebuffer_width, c.available_width, c.available_height), c.scale);
    }
}

TEST(FitViewport, LetterBoxesAtAWholeScaleOrShrinksToFit) {
    struct Case {
        const char* name;
        int framebuffer_width;
        int output_width;
        int output_height;
        Viewport viewport;
    };
    const Case cases[] = {
        {"exact", 640, 1280, 960, {0, 0, 1280, 960}},
        {"wider window: bars left and right", 640, 1600, 960, {160, 0, 1280, 960}},
        {"taller window: bars above and below", 640, 1300, 1200, {10, 120, 1280, 960}},
        {"between scales keeps the smaller", 640, 1900, 1400, {310, 220, 1280, 960}},
        {"720 x 348 at 4:3", 720, 1440, 1080, {0, 0, 1440, 1080}},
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
    // 640 x 350 shown at 1280 x 960 with a 100-pixel border on the left and 20 on top.
    const Viewport v{100, 20, 1280, 960};
    const Case cases[] = {
        {"top-left pixel", 100, 20, {0, 0}},
        {"second column, second row", 102, 23, {1, 1}},
        {"last pixel", 1379, 979, {639, 349}},
        {"middle", 740, 500, {320, 175}},
        {"left border", 50, 500, {0, 175}},
        {"below the picture", 740, 1000, {320, 349}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const FramebufferPoint p = to_framebuffer(v, 640, 350, c.x, c.y);
        EXPECT_EQ(p.x, c.point.x);
        EXPECT_EQ(p.y, c.point.y);
    }
}

}  // namespace
}  // namespace endplate::platform
