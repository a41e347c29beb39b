// The binary controls: the binary switch, the LED and the toggle button.

#include "ui/controls/control/binary.h"

#include "platform/backends/keycodes.h"
#include "ui/controls/control/control_shared.h"

namespace endplate::ui {

using platform::Rect;
using platform::TextAlign;
using namespace detail;
namespace keys = platform::keys;

namespace {

// The square of an LED or a toggle button: the label font's height, as wide
// as the display's aspect makes it look square.
void lay_out_square(const ControlEnv& env, uir::ControlRecord& c) {
    lay_out_label(c, env);
    const int ch = font_of(env, c.label_font).height();
    const int x = c.control_x, y = c.control_y;
    c.control_rect = to_rect16({x, y, x + static_cast<int>(env.draw.display.aspect * ch - 1), y + ch - 1});
}

template <class Attr>
InputOutcome set_state(const ControlEnv& env, uir::ControlRecord& c, ControlState& state, Attr& attr, int value) {
    if (attr.state == value) return {true, false};
    attr.state = static_cast<std::uint8_t>(value);
    redraw_focused(env, c, state, attr);
    return {true, true};
}

// Space switches; Home and Up switch on, End and Down off.
template <class Attr>
InputOutcome binary_key(const ControlEnv& env, uir::ControlRecord& c, ControlState& state, Attr& attr,
                        std::uint16_t key) {
    switch (key) {
        case keys::space: return set_state(env, c, state, attr, attr.state ? 0 : 1);
        case keys::home:
        case keys::up: return set_state(env, c, state, attr, 1);
        case keys::end:
        case keys::down: return set_state(env, c, state, attr, 0);
        default: return {};
    }
}

// Any non-zero number switches on; a text is the wrong type.
template <class Attr>
KitResult set_binary_state(const ControlEnv& env, uir::ControlRecord& c, ControlState& state, Attr& attr,
                           const ControlValue& v) {
    if (std::holds_alternative<std::string>(v)) return KitResult::WrongControlType;
    std::optional<long long> n = whole_of(v);
    const double* d = std::get_if<double>(&v);
    attr.state = (n ? *n != 0 : (d && *d != 0.0)) ? 1 : 0;
    redraw(env, c, state, attr);
    return KitResult::Ok;
}

template <class Attr>
KitResult reset_binary_state(const ControlEnv& env, uir::ControlRecord& c, ControlState& state, Attr& attr) {
    return set_binary_state(env, c, state, attr, static_cast<long long>(attr.default_state));
}

void draw_lever(const Painter& p, const uir::BinarySwitchAttributes& s) {
    const Rect on = to_rect(s.state ? s.upper_rect : s.lower_rect);
    const Rect off = to_rect(s.state ? s.lower_rect : s.upper_rect);
    p.fill(off, p.colour(s.body_colour));
    p.box(on, true, p.colour(s.lever_colour));
    const int middle = on.top + on.height() / 2;
    p.line(on.left + 1, middle, on.right - 1, middle, p.dark());
}

}  // namespace

// --- binary switch -----------------------------------------------------------

void lay_out(const ControlEnv& env, uir::ControlRecord& c, ControlState&, uir::BinarySwitchAttributes& s) {
    lay_out_label(c, env);
    const platform::Font& f = font_of(env, s.font);
    const int cw = f.cell_width(), ch = f.height();
    const int x = c.control_x, y = c.control_y;
    const int l = x + 8, r = l + 2 * cw - 1;
    s.upper_rect = to_rect16({l, y, r, y + ch - 1});
    s.lower_rect = to_rect16({l, y + ch, r, y + 2 * ch - 1});
    Rect body = Rect{l, y, r, y + 2 * ch - 1}.grown(2);
    s.body_rect = to_rect16(body);
    const std::string& on = text_of(s.on_label);
    const std::string& off = text_of(s.off_label);
    if (!on.empty() || !off.empty()) body.left = x - widest(f, {on, off}) + 1;
    c.control_rect = to_rect16(body);
}

void draw(const ControlEnv& env, uir::ControlRecord& c, ControlState&, uir::BinarySwitchAttributes& s,
          const DrawPass& pass) {
    fill_background(pass, c);
    draw_label(pass, env, c);
    const Painter& p = pass.painter;
    if (pass.full) {
        const platform::Font& f = font_of(env, s.font);
        const int ink = p.colour(s.text_colour);
        p.box(to_rect(s.body_rect), false, p.colour(s.body_colour));
        p.text_aligned(f, c.control_x, c.control_y, TextAlign::Right, text_of(s.on_label), ink);
        p.text_aligned(f, c.control_x, c.control_y + f.height(), TextAlign::Right, text_of(s.off_label), ink);
    }
    if (pass.full || s.drawn_state != s.state) draw_lever(p, s);
    s.drawn_state = s.state;
}

bool can_take_focus(const uir::ControlRecord& c, const uir::BinarySwitchAttributes&) { return takes_input(c); }

InputOutcome control_key(const ControlEnv& env, uir::ControlRecord& c, ControlState& state,
                         uir::BinarySwitchAttributes& s, std::uint16_t key) {
    return binary_key(env, c, state, s, key);
}

// The upper half switches on, the lower off.
InputOutcome control_mouse_press(const ControlEnv& env, uir::ControlRecord& c, ControlState& state,
                                 uir::BinarySwitchAttributes& s, int, int y) {
    return set_state(env, c, state, s, y < s.lower_rect.top ? 1 : 0);
}

KitResult set_value(const ControlEnv& env, uir::ControlRecord& c, ControlState& state, uir::BinarySwitchAttributes& s,
                    const ControlValue& value) {
    return set_binary_state(env, c, state, s, value);
}

KitResult get_value(const uir::ControlRecord&, const ControlState&, const uir::BinarySwitchAttributes& s,
                    ControlValue& out) {
    out = value_of(s.data_type, s.state ? s.on_value : s.off_value);
    return KitResult::Ok;
}

KitResult reset_value(const ControlEnv& env, uir::ControlRecord& c, ControlState& state,
                      uir::BinarySwitchAttributes& s) {
    return reset_binary_state(env, c, state, s);
}

std::string value_text(const uir::ControlRecord&, const ControlState&, const uir::BinarySwitchAttributes& s) {
    return std::to_string(s.state);
}

// --- LED ---------------------------------------------------------------------

void lay_out(const ControlEnv& env, uir::ControlRecord& c, ControlState&, uir::LedAttributes&) {
    lay_out_square(env, c);
}

void draw(const ControlEnv& env, uir::ControlRecord& c, ControlState&, uir::LedAttributes& led, const DrawPass& pass) {
    fill_background(pass, c);
    draw_label(pass, env, c);
    const Painter& p = pass.painter;
    if (pass.full || led.drawn_state != led.state) {
        const Rect r = to_rect(c.control_rect);
        const int on = p.colour(led.on_colour), off = p.colour(led.off_colour);
        p.fill(r, p.background());
        if (led.state) {
            p.ellipse(r, on, true);
        } else {
            p.ellipse(r, p.background(), true);
            p.ellipse(r, off, false);
        }
        const int inset = r.width() / 5;
        const int highlight = led.state ? (on == 15 ? 0 : 15) : off;
        p.arc(r.grown(-inset), 90.0, 160.0, highlight);
    }
    led.drawn_state = led.state;
}

bool can_take_focus(const uir::ControlRecord& c, const uir::LedAttributes&) { return takes_input(c); }

// No key switches an LED.
InputOutcome control_key(const ControlEnv&, uir::ControlRecord&, ControlState&, uir::LedAttributes&, std::uint16_t) {
    return {};
}

InputOutcome control_mouse_press(const ControlEnv&, uir::ControlRecord&, ControlState&, uir::LedAttributes&, int,
                                 int) {
    return {true, true};
}

KitResult set_value(const ControlEnv& env, uir::ControlRecord& c, ControlState& state, uir::LedAttributes& led,
                    const ControlValue& value) {
    return set_binary_state(env, c, state, led, value);
}

KitResult get_value(const uir::ControlRecord&, const ControlState&, const uir::LedAttributes& led, ControlValue& out) {
    out = static_cast<long long>(led.state);
    return KitResult::Ok;
}

KitResult reset_value(const ControlEnv& env, uir::ControlRecord& c, ControlState& state, uir::LedAttributes& led) {
    return reset_binary_state(env, c, state, led);
}

std::string value_text(const uir::ControlRecord&, const ControlState&, const uir::LedAttributes& led) {
    return std::to_string(led.state);
}

// --- toggle button -----------------------------------------------------------

void lay_out(const ControlEnv& env, uir::ControlRecord& c, ControlState&, uir::ToggleButtonAttributes&) {
    lay_out_square(env, c);
}

void draw(const ControlEnv& env, uir::ControlRecord& c, ControlState&, uir::ToggleButtonAttributes& t,
          const DrawPass& pass) {
    draw_label(pass, env, c);
    const Painter& p = pass.painter;
    if (pass.full || t.drawn_state != t.state) {
        const Rect r = to_rect(c.control_rect);
        p.box(r, t.state == 0, p.colour(t.face_colour));
        if (t.state) {
            const int q = r.height() / 4;
            const int qx = static_cast<int>(q * env.draw.display.aspect);
            p.box({r.left + qx, r.top + q, r.right - qx, r.bottom - q}, true, p.colour(t.inner_colour));
        }
    }
    t.drawn_state = t.state;
}

bool can_take_focus(const uir::ControlRecord& c, const uir::ToggleButtonAttributes&) { return takes_input(c); }

InputOutcome control_key(const ControlEnv& env, uir::ControlRecord& c, ControlState& state,
                         uir::ToggleButtonAttributes& t, std::uint16_t key) {
    return binary_key(env, c, state, t, key);
}

// A click anywhere on the face switches.
InputOutcome control_mouse_press(const ControlEnv& env, uir::ControlRecord& c, ControlState& state,
                                 uir::ToggleButtonAttributes& t, int, int) {
    return set_state(env, c, state, t, t.state ? 0 : 1);
}

KitResult set_value(const ControlEnv& env, uir::ControlRecord& c, ControlState& state, uir::ToggleButtonAttributes& t,
                    const ControlValue& value) {
    return set_binary_state(env, c, state, t, value);
}

KitResult get_value(const uir::ControlRecord&, const ControlState&, const uir::ToggleButtonAttributes& t,
                    ControlValue& out) {
    out = static_cast<long long>(t.state);
    return KitResult::Ok;
}

KitResult reset_value(const ControlEnv& env, uir::ControlRecord& c, ControlState& state,
                      uir::ToggleButtonAttributes& t) {
    return reset_binary_state(env, c, state, t);
}

std::string value_text(const uir::ControlRecord&, const ControlState&, const uir::ToggleButtonAttributes& t) {
    return std::to_string(t.state);
}

}  // namespace endplate::ui
