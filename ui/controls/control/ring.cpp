// The ring: layout, drawing, keys, the arrows and the popup list, values.

#include "ui/controls/control/ring.h"

#include "platform/backends/keycodes.h"
#include "ui/controls/control/items.h"

namespace endplate::ui {

using platform::Rect;
using namespace detail;
namespace keys = platform::keys;

namespace {

// The popup list: every item in a raised box over the screen, the chosen one
// inverted, run until an item is chosen or the list is left.
struct PopupList {
    Rect box;        // screen coordinates
    Rect rows;       // the rows' area inside the box
    int ch = 1;
    int first = 0;   // the item in the first row shown
    int shown = 0;   // rows shown
    int count = 0;
    int highlight = 0;

    int item_at(int x, int y) const {
        if (!rows.contains(x, y)) return -1;
        const int item = first + (y - rows.top) / ch;
        return item < count ? item : -1;
    }
    void keep_visible() {
        if (highlight < first) first = highlight;
        if (highlight >= first + shown) first = highlight - shown + 1;
    }
};

void draw_list(const ControlEnv& env, const uir::RingAttributes& ring, const PopupList& list) {
    platform::Surface& s = *env.screen;
    const platform::Font& f = font_of(env, ring.font);
    const int background = env.draw.colour(ring.background_colour);
    const int ink = env.draw.colour(ring.text_colour);
    s.box_3d(list.box, true, background, env.draw.light(), env.draw.dark());
    for (int row = 0; row < list.shown; ++row) {
        const int item = list.first + row;
        const Rect r{list.rows.left, list.rows.top + row * list.ch, list.rows.right, list.rows.top + (row + 1) * list.ch - 1};
        s.fill_rect(r, background);
        const Rect saved = s.clip();
        s.set_clip(intersect(saved, r));
        s.text(f, r.left + 2, r.top, text_of(ring.items[static_cast<std::size_t>(item)].item_label), ink);
        s.set_clip(saved);
        if (item == list.highlight) s.invert_rect(r);
    }
    env.backend->present();
}

void draw_ring_label(const Painter& p, const ControlEnv& env, const uir::ControlRecord& c,
                     const uir::RingAttributes& r) {
    const Rect box = to_rect(r.text_rect);
    p.fill(box.grown(-1), p.colour(r.background_colour));
    if (r.state >= usable_items(r)) return;
    std::string label = text_of(r.items[r.state].item_label);
    if (label.size() > r.visible_width) label.resize(r.visible_width);
    ClipScope clip(p, box.grown(-1));
    p.text(font_of(env, r.font), c.control_x, c.control_y, label, p.colour(r.text_colour));
}

}  // namespace

void lay_out(const ControlEnv& env, uir::ControlRecord& c, ControlState&, uir::RingAttributes& ring) {
    lay_out_label(c, env);
    const platform::Font& f = font_of(env, ring.font);
    const int cw = f.cell_width(), ch = f.height();
    const int x = c.control_x, y = c.control_y;
    const int a = x - 4, b = a - cw - 6, h = ch / 2;
    const int e = ch % 2 == 0 ? y + h - 1 : y + h;
    ring.up_arrow_rect = to_rect16({b, y - 2, a, e});
    ring.down_arrow_rect = to_rect16({b, y + h, a, e + h + 2});
    const Rect text{a + 1, y - 2, x + cw * ring.visible_width + 2, e + h + 2};
    ring.text_rect = to_rect16(text);
    c.control_rect = to_rect16({b - 1, text.top - 1, text.right + 1, text.bottom + 1});
}

void draw(const ControlEnv& env, uir::ControlRecord& c, ControlState&, uir::RingAttributes& r, const DrawPass& pass) {
    draw_label(pass, env, c);
    const Painter& p = pass.painter;
    if (pass.full) {
        const int background = p.colour(r.background_colour);
        const Rect up = to_rect(r.up_arrow_rect), down = to_rect(r.down_arrow_rect);
        p.edge(to_rect(c.control_rect), true);
        p.box({up.left, up.top, up.right, down.bottom}, false, background);
        p.box(to_rect(r.text_rect), false, background);
        triangle(p, up, true, p.colour(r.text_colour));
        triangle(p, down, false, p.colour(r.text_colour));
    }
    if (pass.full || r.drawn_state != r.state) draw_ring_label(p, env, c, r);
    r.drawn_state = r.state;
}

bool can_take_focus(const uir::ControlRecord& c, const uir::RingAttributes&) { return takes_input(c); }

InputOutcome control_key(const ControlEnv& env, uir::ControlRecord& c, ControlState& state, uir::RingAttributes& ring,
                         std::uint16_t key) {
    if (usable_items(ring) == 0) return {};
    if (key == keys::space) return choose(env, c, state, ring, run_ring_popup(env, ring));
    return item_key(env, c, state, ring, key, true);
}

InputOutcome control_mouse_press(const ControlEnv& env, uir::ControlRecord& c, ControlState& state,
                                 uir::RingAttributes& ring, int x, int y) {
    const int count = usable_items(ring);
    if (count == 0) return {};
    const int start = ring.state;
    auto step = [&](int d) {
        ring.state = static_cast<std::uint8_t>(((std::min<int>(ring.state, count - 1) + d) % count + count) % count);
        redraw_focused(env, c, state, ring);
    };
    if (to_rect(ring.up_arrow_rect).contains(x, y)) {
        repeat_while_held(env, [&] { step(-1); }, [] { return true; });
    } else if (to_rect(ring.down_arrow_rect).contains(x, y)) {
        repeat_while_held(env, [&] { step(1); }, [] { return true; });
    } else if (to_rect(ring.text_rect).contains(x, y)) {
        return choose(env, c, state, ring, run_ring_popup(env, ring));
    } else {
        return {};
    }
    return {true, ring.state != start};
}

KitResult set_value(const ControlEnv& env, uir::ControlRecord& c, ControlState& state, uir::RingAttributes& r,
                    const ControlValue& value) {
    return set_item_state(env, c, state, r, value);
}

KitResult get_value(const uir::ControlRecord&, const ControlState&, const uir::RingAttributes& r, ControlValue& out) {
    return get_item_value(r, out);
}

KitResult reset_value(const ControlEnv& env, uir::ControlRecord& c, ControlState& state, uir::RingAttributes& r) {
    return reset_item_state(env, c, state, r);
}

std::string value_text(const uir::ControlRecord&, const ControlState&, const uir::RingAttributes& r) {
    return item_value_text(r);
}

int run_ring_popup(const ControlEnv& env, const uir::RingAttributes& ring) {
    const int count = usable_items(ring);
    if (!env.backend || !env.screen || count == 0) return -1;
    const platform::Font& f = font_of(env, ring.font);
    PopupList list;
    list.ch = std::max(1, f.height());
    list.count = count;
    list.highlight = std::min<int>(ring.state, count - 1);

    const Rect screen = env.screen->bounds();
    int width = to_rect(ring.text_rect).width();
    for (int i = 0; i < count; ++i) width = std::max(width, f.text_width(text_of(ring.items[static_cast<std::size_t>(i)].item_label)) + 8);
    width = std::min(width, screen.width());
    list.shown = std::clamp((screen.height() - 6) / list.ch, 1, count);
    const int height = list.shown * list.ch + 6;
    list.keep_visible();
    // The chosen item's row lies over the ring's box where the screen allows.
    int left = env.panel_screen_x + ring.text_rect.left;
    int top = env.panel_screen_y + ring.text_rect.top - (list.highlight - list.first) * list.ch;
    left = std::clamp(left, 0, std::max(0, screen.width() - width));
    top = std::clamp(top, 0, std::max(0, screen.height() - height));
    list.box = {left, top, left + width - 1, top + height - 1};
    list.rows = list.box.grown(-3);

    int chosen = -1;
    bool open = true;
    draw_list(env, ring, list);
    while (open) {
        const platform::InputEvent e = env.poll(true);
        const int before = list.highlight, first_before = list.first;
        switch (e.kind) {
            case platform::InputEvent::Kind::Key:
                switch (e.key) {
                    case keys::up: list.highlight = list.highlight > 0 ? list.highlight - 1 : count - 1; break;
                    case keys::down: list.highlight = list.highlight < count - 1 ? list.highlight + 1 : 0; break;
                    case keys::home: list.highlight = 0; break;
                    case keys::end: list.highlight = count - 1; break;
                    case keys::page_up: list.highlight = std::max(0, list.highlight - list.shown); break;
                    case keys::page_down: list.highlight = std::min(count - 1, list.highlight + list.shown); break;
                    case keys::enter:
                    case keys::space:
                        chosen = list.highlight;
                        open = false;
                        break;
                    case keys::esc: open = false; break;
                    default:
                        if (e.key >= 32 && e.key <= 0xFF) {
                            const int found = next_starting_with(count, list.highlight, static_cast<unsigned char>(e.key),
                                                                 [&](int i) -> std::string_view {
                                                                     return text_of(ring.items[static_cast<std::size_t>(i)].item_label);
                                                                 });
                            if (found >= 0) list.highlight = found;
                        }
                }
                break;
            case platform::InputEvent::Kind::MouseDown:
                chosen = list.item_at(e.x, e.y);
                open = false;
                break;
            // A Quit closes the list without a choice; the kit's poll keeps
            // it for the loops around this one.
            case platform::InputEvent::Kind::Quit: open = false; break;
            default: break;
        }
        list.keep_visible();
        if (open && (list.highlight != before || list.first != first_before)) draw_list(env, ring, list);
    }
    if (env.restore_screen) env.restore_screen(list.box);
    env.backend->present();
    return chosen;
}

}  // namespace endplate::ui
