// The test pattern of every font slot, the markers and the 16 colours, as a
// table of frame hashes per display. When a hash changes, the new frame is
// written next to the test as font-slots-DISPLAY.png for review; with
// ENDPLATE_FONT_SLOTS_PNG=FILE the 640 x 480 pattern is also written to
// FILE (docs/font-slots.png is made that way).

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "platform/drawing/font.h"
#include "platform/drawing/png.h"
#include "platform/drawing/surface.h"

namespace endplate::platform {
namespace {

constexpr const char* sample = "Endplate 0123456789 -85.93 mV";

Surface font_slots_pattern(const FontSet& fonts) {
    const Font& system = fonts.system();
    Surface s(920, 540);
    s.fill_rect(s.bounds(), 15);
    int y = 4;
    char label[48];
    for (int slot = 0; slot < FontSet::slot_count; ++slot) {
        const Font& f = fonts.slot(slot);
        const int line = std::max(f.height(), system.height());
        std::snprintf(label, sizeof label, "%2d %s", slot, std::string(FontSet::slot_name(slot)).c_str());
        s.text(system, 4, y + (line - system.height()) / 2, label, 0);
        s.fill_rect({130, y, 130 + f.text_width(sample) - 1, y + f.height() - 1}, 11);
        s.text(f, 130, y, sample, 1);
        y += line + 3;
    }
    y += 6;
    for (int c = 0; c < 16; ++c) {
        const Rect swatch{4 + c * 48, y, 4 + c * 48 + 43, y + 27};
        s.box_3d(swatch, true, c, 15, 8);
        s.frame_rect(swatch.grown(1), 0);
        std::snprintf(label, sizeof label, "%d", c);
        s.text_aligned(system, (swatch.left + swatch.right) / 2, y + 4, TextAlign::Centre, label, c == 0 ? 15 : 0);
    }
    y += 36;
    int x = 4;
    for (int shape : {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 20, 21, 22, 23}) {
        std::snprintf(label, sizeof label, "%d", shape);
        const int w = s.text(system, x, y, label, 0);
        s.marker(x + w + 6, y + system.height() / 2, shape, 4);
        x += w + 20;
    }
    return s;
}

std::uint64_t frame_hash(const Surface& s) {
    std::uint64_t h = 1469598103934665603ull;
    auto mix = [&](std::uint8_t b) { h = (h ^ b) * 1099511628211ull; };
    for (int v : {s.width(), s.height()})
        for (int i = 0; i < 4; ++i) mix(static_cast<std::uint8_t>(v >> (8 * i)));
    for (std::uint8_t p : s.pixels()) mix(p);
    return h;
}

TEST(FontSlotsPattern, FrameHashes) {
    struct Case {
        const char* display;
        std::uint64_t hash;
    };
    const Case cases[] = {
        {"640x480", 0x3da575d52fab37c2ull},
        {"640x350", 0x1f497b0b943d6968ull},
        {"720x348", 0x84db598d60866596ull},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.display);
        const DisplayMode display = *display_by_name(c.display);
        std::string error;
        const auto fonts = FontSet::open_from(display, "", nullptr, &error);
        ASSERT_NE(fonts, nullptr) << error;
        const Surface s = font_slots_pattern(*fonts);
        const std::uint64_t hash = frame_hash(s);
        if (hash != c.hash) {
            const std::string path = std::string("font-slots-") + c.display + ".png";
            write_png(path, s, display, &error);
            ADD_FAILURE() << "frame hash 0x" << std::hex << hash << "ull; frame written to "
                          << std::filesystem::absolute(path).string();
        }
        const char* doc = std::getenv("ENDPLATE_FONT_SLOTS_PNG");
        if (doc != nullptr && *doc != '\0' && c.display == std::string_view("640x480")) {
            EXPECT_TRUE(write_png(doc, s, display, &error)) << error;
        }
    }
}

}  // namespace
}  // namespace endplate::platform
