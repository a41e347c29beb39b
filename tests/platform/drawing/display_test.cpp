#include "platform/drawing/display.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace endplate::platform {
namespace {

TEST(Displays, TableOfModes) {
    struct Case {
        const char* name;
        int width, height;
        bool monochrome;
        int font_id, font_number;
        double aspect;
    };
    const Case cases[] = {
        {"640x480", 640, 480, false, 2, 72, 1.0},
        {"640x350", 640, 350, false, 1, 16, 1.3714},
        {"720x348", 720, 348, true, 3, 24, 1.5517},
    };
    ASSERT_EQ(display_modes().size(), std::size(cases));
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        const Case& c = cases[i];
        SCOPED_TRACE(c.name);
        const DisplayMode& d = display_modes()[i];
        EXPECT_EQ(d.name, c.name);
        EXPECT_EQ(d.width, c.width);
        EXPECT_EQ(d.height, c.height);
        EXPECT_EQ(d.monochrome, c.monochrome);
        EXPECT_EQ(d.system_font_id, c.font_id);
        EXPECT_EQ(d.system_font_number, c.font_number);
        EXPECT_NEAR(d.aspect, c.aspect, 1e-4);
        // a * n pixels across are as long as n down on a 4:3 screen.
        EXPECT_NEAR(d.width / (d.aspect * d.height), 4.0 / 3.0, 1e-9);
        EXPECT_EQ(display_by_name(c.name)->width, c.width);
    }
    EXPECT_FALSE(display_by_name("800x600"));
}

TEST(Displays, ChosenByTheEnvironment) {
    struct Case {
        const char* value;  // nullptr: unset
        const char* expected;  // nullptr: no display
    };
    const Case cases[] = {
        {nullptr, "640x480"}, {"", "640x480"}, {"640x350", "640x350"}, {"720x348", "720x348"}, {"1024x768", nullptr},
    };
    const char* saved = std::getenv("ENDPLATE_VIDEO_MODE");
    const std::string saved_value = saved != nullptr ? saved : "";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value != nullptr ? c.value : "unset");
        if (c.value != nullptr)
            ::setenv("ENDPLATE_VIDEO_MODE", c.value, 1);
        else
            ::unsetenv("ENDPLATE_VIDEO_MODE");
        const auto d = display_from_environment();
        if (c.expected == nullptr) {
            EXPECT_FALSE(d);
        } else {
            ASSERT_TRUE(d);
            EXPECT_EQ(d->name, c.expected);
        }
    }
    if (saved != nullptr)
        ::setenv("ENDPLATE_VIDEO_MODE", saved_value.c_str(), 1);
    else
        ::unsetenv("ENDPLATE_VIDEO_MODE");
}

TEST(Displays, ColourWordsResolvePerDisplay) {
    const DisplayMode colour = *display_by_name("640x480");
    const DisplayMode mono = *display_by_name("720x348");
    struct Case {
        std::uint16_t word;
        int on_colour, on_mono;
    };
    const Case cases[] = {
        {0x1000, -1, -1},  // no colour on both
        {0x0F07, 7, 15},   {0x0000, 0, 0},   {0x0012, 2, 0},
        {0x10FF, 15, 0},   {0x1100, 0, 1},   {0x2A1E, 14, 10},
    };
    for (Case c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << c.word);
        EXPECT_EQ(resolve_colour(c.word, colour), c.on_colour);
        EXPECT_EQ(resolve_colour(c.word, mono), c.on_mono);
    }
}

TEST(Displays, Palettes) {
    const DisplayMode colour = *display_by_name("640x480");
    const DisplayMode mono = *display_by_name("720x348");
    struct Case {
        int index;
        std::uint32_t rgb;
    };
    for (Case c : {Case{0, 0x000000}, Case{1, 0x0000AA}, Case{6, 0xAA5500}, Case{7, 0xAAAAAA}, Case{8, 0x555555},
                   Case{14, 0xFFFF55}, Case{15, 0xFFFFFF}}) {
        SCOPED_TRACE(c.index);
        EXPECT_EQ(palette_rgb(c.index, colour), c.rgb);
    }
    EXPECT_EQ(palette_rgb(0, mono), 0x000000u);
    for (int i = 1; i < 16; ++i) EXPECT_EQ(palette_rgb(i, mono), palette_rgb(15, mono)) << i;
    EXPECT_NE(palette_rgb(15, mono), 0x000000u);
}

}  // namespace
}  // namespace endplate::platform
