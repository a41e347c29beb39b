#include "platform/drawing/png.h"

#include <gtest/gtest.h>
#include <png.h>

#include <sys/resource.h>

#include <csignal>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <vector>

#include "platform/drawing/png_stored.h"
#include "platform/files/files.h"
#include "tests/platform/file_kinds.h"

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

// Both encoders, the platform's and the one without a compression library,
// give files that a PNG reader takes back with the area's pixels and the
// display's palette: one stored block and several, a whole surface and a
// part of one, on every display; an area outside the surface gives nothing.
TEST(Png, EncodedAreasReadBack) {
    struct Case {
        const char* name;
        int width;
        int height;
        Rect area;
    };
    const Case cases[] = {
        {"tiny", 3, 2, {0, 0, 2, 1}},
        {"a part, cut at the edges", 17, 11, {5, -3, 40, 7}},
        {"a screen, several blocks", 640, 480, {0, 0, 639, 479}},
    };
    struct Encoder {
        const char* name;
        std::vector<std::uint8_t> (*encode)(const Surface&, Rect, const DisplayMode&, std::string*);
    };
    const Encoder encoders[] = {{"platform", encode_png}, {"stored", encode_png_stored}};
    for (const Encoder& encoder : encoders) {
        for (const DisplayMode& display : display_modes()) {
            for (const Case& c : cases) {
                SCOPED_TRACE(std::string(encoder.name) + ", " + std::string(display.name) + ", " + c.name);
                Surface s(c.width, c.height);
                for (int y = 0; y < c.height; ++y)
                    for (int x = 0; x < c.width; ++x) s.set_pixel(x, y, (x * 7 + y * y) % 16);
                std::string error;
                const std::vector<std::uint8_t> bytes = encoder.encode(s, c.area, display, &error);
                ASSERT_FALSE(bytes.empty()) << error;
                const std::string path = temp_path("encoded.png");
                ASSERT_TRUE(write_file(path, bytes, &error)) << error;
                const auto image = read_png(path, &error);
                ASSERT_TRUE(image) << error;
                const Rect area = intersect(c.area, s.bounds());
                ASSERT_EQ(image->width, area.width());
                ASSERT_EQ(image->height, area.height());
                for (int y = 0; y < area.height(); ++y)
                    for (int x = 0; x < area.width(); ++x)
                        ASSERT_EQ(image->indices[static_cast<std::size_t>(y * area.width() + x)],
                                  s.pixel(area.left + x, area.top + y));
                ASSERT_EQ(image->palette.size(), 16u);
                for (int i = 0; i < 16; ++i)
                    EXPECT_EQ(image->palette[static_cast<std::size_t>(i)], palette_rgb(i, display));
            }
        }
        SCOPED_TRACE(encoder.name);
        Surface s(4, 4);
        std::string error;
        EXPECT_TRUE(encoder.encode(s, {10, 10, 20, 20}, display_modes()[0], &error).empty());
        EXPECT_FALSE(error.empty());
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

// A screenshot follows the rule of the printer's file device: what stands
// at its path and cannot take it stays as it was.
TEST(Png, AScreenshotThatFailsLeavesWhatWasThere) {
    const DisplayMode display = display_modes()[0];
    Surface s(64, 48);
    struct Case {
        const char* name;
        // Makes what stands at the path and returns the path; empty to skip.
        std::function<std::filesystem::path(const test::TempDir&)> make;
        std::function<void(const std::filesystem::path&)> check;
        bool full_disk = false;
    };
    const Case cases[] = {
        {"a device that takes nothing",
         [](const test::TempDir& dir) { return test::char_device(dir.path(), true).value_or(""); },
         [](const std::filesystem::path& path) { EXPECT_TRUE(test::is_char_device(path)); }},
        {"a FIFO that no program reads",
         [](const test::TempDir& dir) { return test::make_fifo(dir / "shot.png"); },
         [](const std::filesystem::path& path) {
             EXPECT_EQ(std::filesystem::status(path).type(), std::filesystem::file_type::fifo);
         }},
        {"a folder",
         [](const test::TempDir& dir) {
             std::filesystem::create_directory(dir / "shot.png");
             std::ofstream(dir / "shot.png" / "inside") << "kept";
             return dir / "shot.png";
         },
         [](const std::filesystem::path& path) { EXPECT_EQ(test::contents(path / "inside"), "kept"); }},
        {"an older screenshot, on a full disk",
         [](const test::TempDir& dir) {
             std::ofstream(dir / "shot.png") << "older screenshot";
             return dir / "shot.png";
         },
         [](const std::filesystem::path& path) { EXPECT_EQ(test::contents(path), "older screenshot"); }, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        test::TempDir dir;
        const std::filesystem::path path = c.make(dir);
        if (path.empty()) {
            std::printf("%s: skipped, no character device can be made here\n", c.name);
            continue;
        }
        // The file size limit makes every write past it fail.
        auto old_handler = std::signal(SIGXFSZ, SIG_IGN);
        rlimit old_limit{};
        ::getrlimit(RLIMIT_FSIZE, &old_limit);
        rlimit small = old_limit;
        small.rlim_cur = 64;
        if (c.full_disk) ::setrlimit(RLIMIT_FSIZE, &small);
        std::string error;
        EXPECT_FALSE(write_png(path.string(), s, display, &error));
        ::setrlimit(RLIMIT_FSIZE, &old_limit);
        std::signal(SIGXFSZ, old_handler);
        EXPECT_EQ(error.rfind("cannot write screenshot " + path.string() + ": ", 0), 0u) << error;
        c.check(path);
        EXPECT_TRUE(test::leftovers(dir.path()).empty());
    }
}

TEST(Png, AScreenshotIntoAFifoGoesToItsReader) {
    const DisplayMode display = display_modes()[0];
    Surface s(64, 48);
    test::TempDir dir;
    test::FifoReader reader(test::make_fifo(dir / "shot.png"));
    std::string error;
    ASSERT_TRUE(write_png((dir / "shot.png").string(), s, display, &error)) << error;
    EXPECT_EQ(reader.take(), [&] {
        const auto bytes = encode_png(s, s.bounds(), display, nullptr);
        return std::string(bytes.begin(), bytes.end());
    }());
    EXPECT_EQ(std::filesystem::status(dir / "shot.png").type(), std::filesystem::file_type::fifo);
}

// An RGBA PNG as the icon tools write one.
std::string write_rgba_png(const std::string& name, int width, int height, const std::vector<std::uint8_t>& rgba) {
    png_image image;
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    image.width = static_cast<png_uint_32>(width);
    image.height = static_cast<png_uint_32>(height);
    image.format = PNG_FORMAT_RGBA;
    const std::string path = temp_path(name);
    EXPECT_NE(png_image_write_to_file(&image, path.c_str(), 0, rgba.data(), 0, nullptr), 0) << image.message;
    return path;
}

TEST(PngRgba, ReadsIconsAndScreenshotsAsRgba) {
    // Opaque and see-through pixels of an icon come back as they were.
    const std::vector<std::uint8_t> icon = {255, 0, 0, 255, 0, 255, 0, 128, 0, 0, 255, 0,
                                            1, 2, 3, 4,   250, 251, 252, 253, 9, 8, 7, 255};
    std::string error;
    const auto read_icon = read_png_rgba(write_rgba_png("icon.png", 3, 2, icon), &error);
    ASSERT_TRUE(read_icon) << error;
    EXPECT_EQ(read_icon->width, 3);
    EXPECT_EQ(read_icon->height, 2);
    EXPECT_EQ(read_icon->pixels, icon);

    // A palette screenshot takes its palette's colours, opaque.
    const DisplayMode display = display_modes()[0];
    Surface s(16, 1);
    for (int x = 0; x < 16; ++x) s.set_pixel(x, 0, x);
    const std::string shot = temp_path("palette.png");
    ASSERT_TRUE(write_png(shot, s, display, &error)) << error;
    const auto read_shot = read_png_rgba(shot, &error);
    ASSERT_TRUE(read_shot) << error;
    ASSERT_EQ(read_shot->pixels.size(), 16u * 4);
    for (int x = 0; x < 16; ++x) {
        SCOPED_TRACE(x);
        const std::uint32_t rgb = palette_rgb(x, display);
        const std::uint8_t* p = &read_shot->pixels[static_cast<std::size_t>(x) * 4];
        EXPECT_EQ(p[0], (rgb >> 16) & 0xFF);
        EXPECT_EQ(p[1], (rgb >> 8) & 0xFF);
        EXPECT_EQ(p[2], rgb & 0xFF);
        EXPECT_EQ(p[3], 255);
    }
}

TEST(PngRgba, RefusesWhatIsNoIcon) {
    struct Case {
        const char* name;
        std::function<std::string()> make;
    };
    const Case cases[] = {
        {"missing", [] { return temp_path("no-such-icon.png"); }},
        {"not a PNG",
         [] {
             const std::string path = temp_path("text-icon.png");
             std::ofstream(path) << "not an image";
             return path;
         }},
        {"cut short",
         [] {
             std::vector<std::uint8_t> rgba(64 * 64 * 4);
             for (std::size_t i = 0; i < rgba.size(); ++i) rgba[i] = static_cast<std::uint8_t>(i * 7919 % 251);
             const std::string path = write_rgba_png("cut-icon.png", 64, 64, rgba);
             std::filesystem::resize_file(path, std::filesystem::file_size(path) / 2);
             return path;
         }},
        {"wider than an icon",
         [] {
             return write_rgba_png("wide-icon.png", rgba_image_side_limit + 1, 1,
                                   std::vector<std::uint8_t>((rgba_image_side_limit + 1) * 4, 0));
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = c.make();
        std::string error;
        EXPECT_FALSE(read_png_rgba(path, &error));
        EXPECT_NE(error.find(path), std::string::npos) << error;
    }
}

}  // namespace
}  // namespace endplate::platform
