// Modal popups: the program's panels shown as popups on the popup stack, and
// waiting for the events of the topmost one.

#include <algorithm>

#include "ui/controls/kit/kit_state.h"

namespace endplate::ui {

bool Kit::State::built_in_popup_open() const {
    return std::any_of(popups.begin(), popups.end(), [](const PopupEntry& e) { return e.panel->built_in(); });
}

KitResult Kit::State::open_popup(Panel& panel) {
    if (panel.flag(uir::panel_visible) || popups.size() >= max_popups) return KitResult::PopupFailed;
    popups.push_back({&panel, active ? active->handle() : -1});
    panel.set_flag(uir::panel_popup, true);
    panel.set_flag(uir::panel_visible, true);
    shown.push_back(&panel);
    for (auto& st : panel.states) st.drawn = false;
    activate(&panel);
    draw_panel(panel);
    panel.surface->take_damage();
    compose(footprint(panel));
    refresh();
    return KitResult::Ok;
}

KitResult Kit::State::close_top_popup() {
    if (popups.empty()) return KitResult::NoPopupOpen;
    const PopupEntry entry = popups.back();
    popups.pop_back();
    Panel& p = *entry.panel;
    const platform::Rect area = footprint(p);
    std::erase(shown, &p);
    p.set_flag(uir::panel_visible, false);
    p.set_flag(uir::panel_popup, false);
    p.set_flag(uir::panel_active, false);
    if (active == &p) active = nullptr;

    Panel* next = nullptr;
    if (!popups.empty()) {
        next = popups.back().panel;
    } else {
        next = find(entry.previous_active);
        if (next && (!next->flag(uir::panel_visible) || !next->flag(uir::panel_enabled))) next = nullptr;
        if (!next)
            for (Panel* q : shown)
                if (q->flag(uir::panel_enabled) && (!next || q->activated > next->activated)) next = q;
    }
    if (next) {
        // Back to the panel below without raising it over other panels.
        active = next;
        next->set_flag(uir::panel_active, true);
        next->activated = ++activation_clock;
        if (next->record.focus_control >= 0) draw_control(*next, next->record.focus_control, true);
    }
    compose(area);
    refresh();
    return KitResult::Ok;
}

std::optional<int> Kit::State::wait_top_popup(bool wait) {
    if (popups.empty()) return std::nullopt;
    const Panel* top = popups.back().panel;
    for (;;) {
        auto event = next_event(wait, false);
        if (!event) return std::nullopt;
        if (event->handle == top->handle()) return event->id;
    }
}

// --- Kit ----------------------------------------------------------------------

int Kit::show_popup(int panel) {
    State& s = *state_;
    Panel* p = s.find(panel);
    if (!p) return code(KitResult::BadPanelHandle);
    return code(s.open_popup(*p));
}

int Kit::wait_popup_event(bool wait, int& control_id) {
    State& s = *state_;
    control_id = -1;
    if (s.popups.empty()) return code(KitResult::NoPopupOpen);
    auto id = s.wait_top_popup(wait);
    if (!id) return s.quit ? code(KitResult::PopupFailed) : 0;
    control_id = *id;
    return 1;
}

int Kit::close_popup(int flag) {
    State& s = *state_;
    if (s.popups.empty()) return code(KitResult::NoPopupOpen);
    if (flag == 0) return code(s.close_top_popup());
    while (!s.popups.empty()) s.close_top_popup();
    return 0;
}

}  // namespace endplate::ui
