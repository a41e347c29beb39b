#include "ui/controls/common/control_frame.h"

namespace endplate::ui {

using platform::Rect;

int label_width(const uir::ControlRecord& control, const platform::FontSet& fonts) {
    return control.label ? fonts.slot(control.label_font).text_width(*control.label) : 0;
}

Rect label_area(const uir::ControlRecord& c, const ControlEnv& env, int width) {
    const int height = font_of(env, c.label_font).height();
    return {c.label_x - 3, c.label_y - 1, c.label_x + width + 1, c.label_y + height};
}

void lay_out_label(uir::ControlRecord& c, const ControlEnv& env) {
    c.label_rect = c.label ? to_rect16(label_area(c, env, label_width(c, env.draw.fonts))) : uir::Rect16{};
}

void draw_label(const DrawPass& pass, const ControlEnv& env, const uir::ControlRecord& c) {
    if (pass.label_stands || !c.label) return;
    const Painter& p = pass.painter;
    const int background = p.background();
    const int fill = pass.focused ? p.colour(c.label_colour) : background;
    const Rect r = to_rect(c.label_rect);
    if (c.control_flags & uir::control_label_box)
        p.box(r, true, fill);
    else
        p.fill(r, fill);
    const bool enabled = c.control_flags & uir::control_enabled;
    const int ink = pass.focused ? background : enabled ? p.colour(c.label_colour) : dimmed_colour;
    p.text(font_of(env, c.label_font), c.label_x, c.label_y, *c.label, ink);
}

void fill_background(const DrawPass& pass, const uir::ControlRecord& control) {
    if (pass.full) pass.painter.fill(to_rect(control.control_rect), pass.painter.background());
}

}  // namespace endplate::ui
