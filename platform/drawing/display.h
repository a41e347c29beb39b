#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

namespace endplate::platform {

// One entry of the kit's table of displays.
struct DisplayMode {
    int width = 640;
    int height = 480;
    bool monochrome = false;      // colour words use their high byte
    int system_font_id = 2;       // the tag of system-font display resources; 0 for none
    int system_font_number = 72;  // compared with the number inside an embedded system font
    double aspect = 1.0;          // a: a * n pixels across are as long as n pixels down
    int bits_per_pixel = 1;       // pixel format that pictures are converted to
    int planes = 4;
    std::string_view name = "640x480";
};

// 640 x 480 x 16 (the default), 640 x 350 x 16, 720 x 348 monochrome.
const std::array<DisplayMode, 3>& display_modes();

// The display named by ENDPLATE_VIDEO_MODE ("640x480", "640x350", "720x348"),
// or 640 x 480 when the variable is unset. An unknown name gives nullopt.
std::optional<DisplayMode> display_from_environment();
std::optional<DisplayMode> display_by_name(std::string_view name);

// The palette index a colour word paints with on this display, or -1 for
// "no colour" (0x1000): the low byte on colour displays, the high byte on
// monochrome ones, taken modulo 16.
int resolve_colour(std::uint16_t colour_word, const DisplayMode& display);

// The standard 16-colour palette as 0xRRGGBB; on the monochrome display index
// 0 is black and every other index lights the pixel.
std::uint32_t palette_rgb(int index, const DisplayMode& display);

}  // namespace endplate::platform
