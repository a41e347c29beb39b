// The picture.

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <functional>
#include <vector>

#include "tests/ui/controls/control/control_fixture.h"
#include "ui/resource/pcx.h"

namespace endplate::ui {
namespace {

using platform::Rect;
using test::Panel;
using test::make_control;
using uir::ControlType;
using uir::DataType;
using uir::ValueSlot;

TEST(ControlDrawing, PictureIsDecodedFromItsFileAtItsPosition) {
    const int w = 5, h = 3;
    std::vector<std::uint8_t> pixels(w * h);
    for (int i = 0; i < w * h; ++i) pixels[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>((i * 5 + 1) % 16);
    const std::vector<std::uint8_t> pcx = uir::encode_pcx(w, h, pixels);
    const std::string leading = "resource bytes before the image";

    struct Case {
        const char* name;
        std::function<void(std::vector<std::uint8_t>&)> spoil;
        std::string path_suffix;
        bool drawn;
    };
    const std::vector<Case> cases = {
        {"a good image is drawn pixel for pixel", [](std::vector<std::uint8_t>&) {}, "", true},
        {"a wrong manufacturer byte draws nothing", [](std::vector<std::uint8_t>& d) { d[0] = 11; }, "", false},
        {"a wrong encoding byte draws nothing", [](std::vector<std::uint8_t>& d) { d[2] = 0; }, "", false},
        {"a missing file draws nothing", [](std::vector<std::uint8_t>&) {}, ".missing", false},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.name);
        std::vector<std::uint8_t> data = pcx;
        k.spoil(data);
        const std::string path = testing::TempDir() + "controls_picture_test.uir";
        {
            std::ofstream out(path, std::ios::binary);
            out << leading;
            out.write(reinterpret_cast<const char*>(data.data()), static_cast<std::streamsize>(data.size()));
            out << "trailing";
        }
        uir::PictureAttributes p;
        p.image_path = path + k.path_suffix;
        p.image_position = static_cast<std::uint32_t>(leading.size());
        p.image_length = static_cast<std::uint32_t>(data.size());
        p.image_width = w;
        p.image_height = h;
        auto c = make_control(ControlType::Picture, p, 20, 10);
        Panel panel;
        lay_out_control(c, panel.env());
        const platform::Surface before = panel.surface;
        ControlState state;
        draw_control(panel.env(), c, state, true, false);
        if (k.drawn) {
            for (int y = 0; y < h; ++y)
                for (int x = 0; x < w; ++x)
                    EXPECT_EQ(panel.surface.pixel(20 + x, 10 + y), pixels[static_cast<std::size_t>(y * w + x)]);
            EXPECT_EQ(test::difference(before, panel.surface), (Rect{20, 10, 24, 12}));
        } else {
            EXPECT_EQ(test::difference(before, panel.surface), Rect{});
        }
        std::remove(path.c_str());
    }
}

}  // namespace
}  // namespace endplate::ui
