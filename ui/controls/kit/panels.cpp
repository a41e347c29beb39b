// Drawing panels on their own surfaces, composing the screen from the shown
// panels and the menu bar, and the order in which panels lie and are active.

#include <algorithm>

#include "ui/controls/kit/kit_state.h"

namespace endplate::ui {

using platform::Rect;

ControlEnv Kit::State::env(Panel& panel) {
    const auto& r = panel.record.screen_rect;
    return ControlEnv{
        DrawContext{*panel.surface, *fonts, display, 0, 0, reader.scheme.at(2), reader.scheme.at(4),
                    panel.record.background_colour},
        reader.scheme,
        backend.get(),
        [this] { refresh(true); },
        screen.get(),
        r.left,
        r.top,
        [this](const Rect& area) { compose(area); },
        [this](bool wait) { return modal_poll(wait); },
    };
}

MenuEnv Kit::State::menu_env() {
    return MenuEnv{
        *screen,
        fonts->system(),
        display,
        reader.scheme,
        backend.get(),
        strip_height(),
        [this](const Rect& area) { compose(area); },
        [this] { refresh(true); },
        [this](bool wait) { return modal_poll(wait); },
        [this](int menu, int item) {
            open_menu = menu;
            open_item = item;
        },
    };
}

int Kit::State::screen_colour() const {
    return std::max(0, platform::resolve_colour(reader.scheme.at(0), display));
}

namespace {

const platform::Font& font_of(const platform::FontSet& fonts, int slot) {
    // -1 ("the font selected last") has no selection to refer to here.
    return fonts.slot(slot < 0 ? 0 : slot);
}

}  // namespace

void Kit::State::draw_frame(Panel& panel) {
    platform::Surface& s = *panel.surface;
    s.reset_clip();
    s.set_xor(false);
    const auto& rec = panel.record;
    auto colour = [this](uir::ColourWord w) { return platform::resolve_colour(w, display); };
    const int light = colour(reader.scheme.at(2));
    const int dark = colour(reader.scheme.at(4));
    const int background = colour(rec.background_colour);
    const int frame = colour(rec.frame_colour);
    const Rect all = s.bounds();
    const int style = uir::frame_style(rec.panel_flags);

    s.fill_rect(all, background);
    switch (style) {
        case 0: s.frame_rect(all, frame); break;
        case 1:
            s.edge_3d(all, true, light, dark);
            s.frame_rect(all.grown(-1), frame);
            s.frame_rect(all.grown(-2), frame);
            s.edge_3d(all.grown(-3), false, light, dark);
            break;
        case 2: break;
        default:
            for (int i = 0; i < 3; ++i) s.edge_3d(all.grown(-i), true, light, dark);
            break;
    }

    if (!panel.flag(uir::panel_has_title_bar)) return;
    const platform::Font& font = font_of(*fonts, rec.title_font);
    const int bar_height = font.height() + 4;
    const int bar_colour = colour(rec.title_bar_colour);
    int text_colour = colour(rec.title_text_colour);
    if (!panel.flag(uir::panel_enabled)) text_colour = bar_colour == 8 ? 7 : 8;  // dimmed
    int text_top = 2;
    if (style == 1 || style == 3) {
        const Rect bar{3, 3, all.right - 3, bar_height - 1 + 3};
        s.box_3d(bar, true, bar_colour, light, dark);
        text_top = 5;
    } else {
        const Rect bar{0, 0, all.right, bar_height - 1};
        s.fill_rect(bar, bar_colour);
        if (style == 0) s.frame_rect(bar, frame);
    }
    if (rec.title)
        s.text_aligned(font, s.width() / 2, text_top, platform::TextAlign::Centre, *rec.title, text_colour,
                       bar_colour);
}

void Kit::State::draw_control(Panel& panel, int index, bool full) {
    auto& c = panel.record.controls[static_cast<std::size_t>(index)];
    if (!uir::known_control_type(c.control_type) || (c.control_flags & uir::control_hidden)) return;
    const bool focused = panel.flag(uir::panel_active) && panel.record.focus_control == index;
    ui::draw_control(env(panel), c, panel.states[static_cast<std::size_t>(index)], full, focused);
}

void Kit::State::draw_panel(Panel& panel) {
    draw_frame(panel);
    for (std::size_t i = 0; i < panel.record.controls.size(); ++i) draw_control(panel, static_cast<int>(i), true);
}

Rect Kit::State::footprint(const Panel& panel) const {
    const Rect r = panel.screen_rect();
    if (!panel.flag(uir::panel_popup)) return r;
    const int shadow = display.width / 80;
    return unite(r, r.moved(shadow, shadow));
}

void Kit::State::compose_strip() { compose({0, 0, display.width - 1, strip_height() - 1}); }

void Kit::State::compose(const Rect& wanted) {
    if (!screen) return;
    const Rect area = intersect(wanted, screen->bounds());
    if (area.empty()) return;
    screen->reset_clip();
    screen->set_xor(false);
    const int shadow = display.width / 80;
    // Panels are opaque: composing starts from the topmost one that covers
    // the whole area, or from the screen background.
    auto painted = [](const Panel* p) {
        const Rect r = p->screen_rect();
        return intersect(r, p->surface->bounds().moved(r.left, r.top));
    };
    std::size_t first = shown.size();
    while (first > 0 && intersect(area, painted(shown[first - 1])) != area) --first;
    if (first == 0)
        screen->fill_rect(area, screen_colour());
    else
        --first;
    for (std::size_t i = first; i < shown.size(); ++i) {
        const Panel* p = shown[i];
        const Rect r = p->screen_rect();
        if (p->flag(uir::panel_popup) && i != first)
            screen->fill_rect(intersect(area, r.moved(shadow, shadow)), 0);
        const Rect part = intersect(area, r);
        if (part.empty()) continue;
        screen->blit(*p->surface, part.moved(-r.left, -r.top), part.left, part.top);
    }
    if (menu_bar && area.top < strip_height()) {
        screen->set_clip(area);
        draw_menu_bar(menu_env(), *menu_bar);
        screen->reset_clip();
    }
    screen_changed = true;
}

void Kit::State::refresh(bool force_present) {
    if (!started) return;
    for (Panel* p : shown) {
        const Rect r = p->screen_rect();
        for (const Rect& damage : p->surface->take_damage_rects()) compose(damage.moved(r.left, r.top));
    }
    if (screen_changed || force_present) {
        backend->present();
        screen_changed = false;
    }
}

void Kit::State::show(Panel& panel) {
    panel.set_flag(uir::panel_visible, true);
    auto first_popup = std::find_if(shown.begin(), shown.end(),
                                    [](const Panel* p) { return p->flag(uir::panel_popup); });
    if (panel.flag(uir::panel_popup))
        shown.push_back(&panel);
    else
        shown.insert(first_popup, &panel);
    for (auto& st : panel.states) st.drawn = false;
    if (!active && panel.flag(uir::panel_enabled)) activate(&panel);
    draw_panel(panel);
    panel.surface->take_damage();
    compose(footprint(panel));
}

void Kit::State::hide(Panel& panel) {
    const Rect area = footprint(panel);
    std::erase(shown, &panel);
    panel.set_flag(uir::panel_visible, false);
    if (active == &panel) {
        panel.set_flag(uir::panel_active, false);
        active = nullptr;
        // The most recently activated of the remaining panels takes over.
        Panel* next = nullptr;
        for (Panel* p : shown)
            if (p->flag(uir::panel_enabled) && (!next || p->activated > next->activated)) next = p;
        if (next) activate(next);
    }
    compose(area);
}

void Kit::State::raise(Panel& panel) {
    if (panel.flag(uir::panel_popup)) return;
    auto it = std::find(shown.begin(), shown.end(), &panel);
    if (it == shown.end()) return;
    auto first_popup = std::find_if(shown.begin(), shown.end(),
                                    [](const Panel* p) { return p->flag(uir::panel_popup); });
    if (it + 1 == first_popup) return;  // already the topmost panel below the popups
    shown.erase(it);
    first_popup = std::find_if(shown.begin(), shown.end(),
                               [](const Panel* p) { return p->flag(uir::panel_popup); });
    shown.insert(first_popup, &panel);
    compose(footprint(panel));
}

void Kit::State::activate(Panel* panel) {
    if (active == panel) return;
    Panel* old = active;
    active = panel;
    if (old) {
        old->set_flag(uir::panel_active, false);
        if (old->record.focus_control >= 0) draw_control(*old, old->record.focus_control, true);
    }
    if (!panel) return;
    panel->set_flag(uir::panel_active, true);
    panel->activated = ++activation_clock;
    if (panel->flag(uir::panel_visible)) {
        raise(*panel);
        if (panel->record.focus_control >= 0) draw_control(*panel, panel->record.focus_control, true);
    }
}

}  // namespace endplate::ui
