// The popup list of a ring: every item in a raised box over the screen, the
// chosen one inverted, run until an item is chosen or the list is left.

#include "platform/backends/keycodes.h"
#include "ui/controls/control/control_helpers.h"

namespace endplate::ui::detail {

using platform::Rect;
namespace keys = platform::keys;

namespace {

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

}  // namespace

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

}  // namespace endplate::ui::detail
