#include "platform/drawing/display.h"

#include <cstdlib>

namespace endplate::platform {

namespace {

// Pixel aspect ratios for a 4:3 screen: a = (width / height) / (4 / 3).
constexpr double aspect_of(int width, int height) { return (static_cast<double>(width) / height) / (4.0 / 3.0); }

constexpr std::array<DisplayMode, 3> modes{{
    {640, 480, false, 2, 72, aspect_of(640, 480), 1, 4, "640x480"},
    {640, 350, false, 1, 16, aspect_of(640, 350), 1, 4, "640x350"},
    {720, 348, true, 3, 24, aspect_of(720, 348), 1, 1, "720x348"},
}};

// The standard 16-colour text and graphics palette.
constexpr std::array<std::uint32_t, 16> standard_palette{
    0x000000, 0x0000AA, 0x00AA00, 0x00AAAA, 0xAA0000, 0xAA00AA, 0xAA5500, 0xAAAAAA,
    0x555555, 0x5555FF, 0x55FF55, 0x55FFFF, 0xFF5555, 0xFF55FF, 0xFFFF55, 0xFFFFFF,
};

// What a lit pixel of the monochrome display looks like.
constexpr std::uint32_t monochrome_lit = 0xFFFFFF;

}  // namespace

const std::array<DisplayMode, 3>& display_modes() { return modes; }

std::optional<DisplayMode> display_by_name(std::string_view name) {
    for (const DisplayMode& mode : modes)
        if (mode.name == name) return mode;
    return std::nullopt;
}

std::optional<DisplayMode> display_from_environment() {
    const char* name = std::getenv("ENDPLATE_VIDEO_MODE");
    if (name == nullptr || *name == '\0') return modes[0];
    return display_by_name(name);
}

int resolve_colour(std::uint16_t colour_word, const DisplayMode& display) {
    if (colour_word == 0x1000) return -1;
    const int number = display.monochrome ? colour_word >> 8 : colour_word & 0xFF;
    return number % 16;
}

std::uint32_t palette_rgb(int index, const DisplayMode& display) {
    const int i = index & 15;
    if (display.monochrome) return i == 0 ? 0x000000 : monochrome_lit;
    return standard_palette[static_cast<std::size_t>(i)];
}

}  // namespace endplate::platform
