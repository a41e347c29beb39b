#include "platform/png.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace endplate::platform {
namespace {

std::string temp_path(const std::string& name) {
    return (std::filesystem::path(testing::TempDir()) / ("endplate-" + name)).string();
}

TEST(Png, WrittenSurfaceReadsBackWithItsPalette) {
    for (const DisplayMode& display : display_modes()) {
        SCOPED_TRACE(display.name);
        Surface s(17, 11);
        for (int y = 0; y < s.height(); ++y)
            for (int x = 0; x < s.width(); ++x) s.set_pixel(x, y, (x * 7 + y) % 16);
        const std::string path = temp_path("readback.png");
        std::string error;
        ASSERT_TRUE(write_png(path, s, display, &error)) << error;
        const auto image = read_png(path, &error);
        ASSERT_TRUE(image) << error;
        EXPECT_EQ(image->width, 17);
        EXPECT_EQ(image->height, 11);
        EXPECT_TRUE(std::equal(image->indices.begin(), image->indices.end(), s.pixels().begin(), s.pixels().end()));
        ASSERT_EQ(image->palette.size(), 16u);
        for (int i = 0; i < 16; ++i) EXPECT_EQ(image->palette[static_cast<std::size_t>(i)], palette_rgb(i, display));
    }
}

TEST(Png, FailuresNameTheFile) {
    const DisplayMode display = display_modes()[0];
    Surface s(4, 4);
    std::string error;
    const std::string unwritable = temp_path("no-such-folder/shot.png");
    EXPECT_FALSE(write_png(unwritable, s, display, &error));
    EXPECT_NE(error.find(unwritable), std::string::npos) << error;

    // Not a PNG, and a PNG cut short inside its image data.
    const std::string text = temp_path("not.png");
    std::ofstream(text) << "hello";
    error.clear();
    EXPECT_FALSE(read_png(text, &error));
    EXPECT_NE(error.find(text), std::string::npos) << error;

    Surface big(200, 100);
    for (int y = 0; y < 100; ++y)
        for (int x = 0; x < 200; ++x) big.set_pixel(x, y, (x * x + y * 3) % 16);
    const std::string whole = temp_path("whole.png");
    ASSERT_TRUE(write_png(whole, big, display, &error)) << error;
    const std::string cut = temp_path("cut.png");
    std::filesystem::copy_file(whole, cut, std::filesystem::copy_options::overwrite_existing);
    std::filesystem::resize_file(cut, std::filesystem::file_size(whole) / 2);
    error.clear();
    EXPECT_FALSE(read_png(cut, &error));
    EXPECT_NE(error.find(cut), std::string::npos) << error;
}

}  // namespace
}  // namespace endplate::platform
