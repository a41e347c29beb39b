#pragma once

#include "platform/drawing/display.h"
#include "platform/drawing/font.h"
#include "platform/drawing/surface.h"
#include "ui/resource/records.h"

namespace endplate::ui {

// What a control needs to draw itself. Every panel has its own surface;
// controls draw in panel coordinates (origin 0, 0) and the kit composes the
// shown panels, the menu bar and the popups onto the screen.
struct DrawContext {
    platform::Surface& surface;
    const platform::FontSet& fonts;
    const platform::DisplayMode& display;
    int origin_x = 0;  // where the panel's top-left corner lies on `surface`
    int origin_y = 0;
    uir::ColourWord light_edge = 0x0F0F;  // the colour scheme's 3-D edge colours
    uir::ColourWord dark_edge = 0x0F00;
    uir::ColourWord panel_background = 0;

    int colour(uir::ColourWord word) const { return platform::resolve_colour(word, display); }
    int light() const { return colour(light_edge); }
    int dark() const { return colour(dark_edge); }
};

}  // namespace endplate::ui
