// The slide: layout, drawing, keys, clicks on the track, values.

#include "ui/controls/control/slide.h"

#include "ui/controls/control/items.h"

namespace endplate::ui {

using platform::Rect;
using platform::TextAlign;
using namespace detail;

namespace {

Rect slide_groove(const Rect& track) {
    const int w = track.width();
    return {track.left + w / 3, track.top, track.left + 2 * w / 3 - 1, track.bottom};
}

Rect slide_marker(const Rect& track, int ch, int index) {
    return {track.left, track.top + ch * index + 2, track.right, track.top + ch * (index + 1) - 4};
}

void draw_groove(const Painter& p, const Rect& track) {
    const Rect g = slide_groove(track);
    p.edge(g, false);
    p.box(g.grown(-1), false, 0);
}

void draw_marker(const Painter& p, const Rect& m, int colour) {
    p.box(m, true, colour);
    const int middle = m.top + m.height() / 2;
    p.line(m.left + 1, middle, m.right - 1, middle, p.dark());
}

}  // namespace

void lay_out(const ControlEnv& env, uir::ControlRecord& c, ControlState&, uir::SlideAttributes& s) {
    lay_out_label(c, env);
    const platform::Font& f = font_of(env, s.font);
    const int cw = f.cell_width(), ch = f.height();
    const int x = c.control_x, y = c.control_y;
    Rect track{x + 2, y, x + 2 + 2 * cw - 1, y + ch * s.item_count - 1};
    s.track_rect = to_rect16(track);
    int w = 0;
    for (const uir::ItemEntry& item : s.items) w = std::max(w, f.text_width(text_of(item.item_label)));
    track.left = x - w + 1;
    c.control_rect = to_rect16(track);
}

void draw(const ControlEnv& env, uir::ControlRecord& c, ControlState&, uir::SlideAttributes& s, const DrawPass& pass) {
    fill_background(pass, c);
    draw_label(pass, env, c);
    const Painter& p = pass.painter;
    const platform::Font& f = font_of(env, s.font);
    const int ch = f.height();
    const Rect track = to_rect(s.track_rect);
    const int count = usable_items(s);
    if (pass.full) {
        const int ink = p.colour(s.text_colour);
        for (int i = 0; i < count; ++i)
            p.text_aligned(f, c.control_x, c.control_y + ch * i, TextAlign::Right, text_of(s.items[i].item_label),
                           ink);
        draw_groove(p, track);
    } else if (s.drawn_state != s.state && s.drawn_state < count) {
        const Rect old = slide_marker(track, ch, s.drawn_state);
        p.fill(old, p.background());
        ClipScope clip(p, old);
        draw_groove(p, track);
    }
    if ((pass.full || s.drawn_state != s.state) && s.state < count)
        draw_marker(p, slide_marker(track, ch, s.state), p.colour(s.marker_colour));
    s.drawn_state = s.state;
}

bool can_take_focus(const uir::ControlRecord& c, const uir::SlideAttributes&) { return takes_input(c); }

InputOutcome control_key(const ControlEnv& env, uir::ControlRecord& c, ControlState& state, uir::SlideAttributes& s,
                         std::uint16_t key) {
    return item_key(env, c, state, s, key, false);
}

InputOutcome control_mouse_press(const ControlEnv& env, uir::ControlRecord& c, ControlState& state,
                                 uir::SlideAttributes& s, int x, int y) {
    const Rect track = to_rect(s.track_rect);
    const int count = usable_items(s);
    if (count == 0 || !track.contains(x, y)) return {};
    const int ch = std::max(1, font_of(env, s.font).height());
    return choose(env, c, state, s, std::min(count - 1, (y - track.top) / ch));
}

KitResult set_value(const ControlEnv& env, uir::ControlRecord& c, ControlState& state, uir::SlideAttributes& s,
                    const ControlValue& value) {
    return set_item_state(env, c, state, s, value);
}

KitResult get_value(const uir::ControlRecord&, const ControlState&, const uir::SlideAttributes& s, ControlValue& out) {
    return get_item_value(s, out);
}

KitResult reset_value(const ControlEnv& env, uir::ControlRecord& c, ControlState& state, uir::SlideAttributes& s) {
    return reset_item_state(env, c, state, s);
}

std::string value_text(const uir::ControlRecord&, const ControlState&, const uir::SlideAttributes& s) {
    return item_value_text(s);
}

}  // namespace endplate::ui
