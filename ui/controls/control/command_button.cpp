// The command button: layout, drawing, the click and its flash.

#include "ui/controls/control/command_button.h"

namespace endplate::ui {

using platform::Rect;
using platform::TextAlign;

void lay_out(const ControlEnv& env, uir::ControlRecord& c, ControlState&, uir::CommandButtonAttributes& b) {
    const int width = b.visible_width != 0 ? b.visible_width * font_of(env, c.label_font).cell_width()
                                           : label_width(c, env.draw.fonts);
    c.label_rect = to_rect16(label_area(c, env, width));
    c.control_rect = to_rect16(to_rect(c.label_rect).grown(4));
}

void draw(const ControlEnv& env, uir::ControlRecord& c, ControlState&, uir::CommandButtonAttributes& b,
          const DrawPass& pass) {
    const Painter& p = pass.painter;
    const Rect r = to_rect(c.control_rect);
    const int face = p.colour(b.face_colour);
    p.box(r, true, face);
    p.box(r.grown(-2), true, face);
    if (pass.focused) p.fill(to_rect(c.label_rect), p.colour(c.label_colour));
    if (!c.label) return;
    const platform::Font& f = font_of(env, c.label_font);
    const bool enabled = c.control_flags & uir::control_enabled;
    const int ink = pass.focused ? face : enabled ? p.colour(c.label_colour) : dimmed_colour;
    if (b.visible_width != 0)
        p.text_aligned(f, c.label_x + f.cell_width() * b.visible_width / 2, c.label_y, TextAlign::Centre, *c.label,
                       ink);
    else
        p.text(f, c.label_x, c.label_y, *c.label, ink);
}

bool can_take_focus(const uir::ControlRecord& c, const uir::CommandButtonAttributes&) {
    return uir::control_mode(c.control_flags) != uir::ControlMode::DisplayOnly;
}

InputOutcome control_key(const ControlEnv&, uir::ControlRecord&, ControlState&, uir::CommandButtonAttributes&,
                         std::uint16_t) {
    return {};
}

InputOutcome control_mouse_press(const ControlEnv& env, uir::ControlRecord& c, ControlState&,
                                 uir::CommandButtonAttributes&, int, int) {
    flash_control(env, c);
    return {true, true};
}

KitResult set_value(const ControlEnv&, uir::ControlRecord&, ControlState&, uir::CommandButtonAttributes&,
                    const ControlValue&) {
    return KitResult::WrongControlType;
}

KitResult get_value(const uir::ControlRecord&, const ControlState&, const uir::CommandButtonAttributes&,
                    ControlValue& out) {
    out = 0LL;
    return KitResult::Ok;
}

KitResult reset_value(const ControlEnv&, uir::ControlRecord&, ControlState&, uir::CommandButtonAttributes&) {
    return KitResult::WrongControlType;
}

std::string value_text(const uir::ControlRecord&, const ControlState&, const uir::CommandButtonAttributes&) {
    return {};
}

void flash_control(const ControlEnv& env, const uir::ControlRecord& c) {
    const Rect r = to_rect(c.control_rect).moved(env.draw.origin_x, env.draw.origin_y);
    env.draw.surface.invert_rect(r);
    if (env.show) env.show();
    if (env.backend) env.backend->pause_ms(100);
    env.draw.surface.invert_rect(r);
    if (env.show) env.show();
}

}  // namespace endplate::ui
