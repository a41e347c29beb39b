// Input: the menu bar's turn, the panel keys (Alt+Tab, Tab, Enter, shortcut
// keys and mnemonics of command buttons), mouse presses, the input focus,
// and reporting a control's event by its mode.

#include <algorithm>

#include "platform/backends/keycodes.h"
#include "ui/controls/control/command_button.h"
#include "ui/controls/kit/control_operations.h"
#include "ui/controls/kit/kit_state.h"
#include "ui/controls/menu/menu.h"
#include "ui/resource/shortcut_keys.h"

namespace endplate::ui {

namespace keys = platform::keys;
using uir::ControlMode;
using uir::ControlType;

namespace {

bool reporting_mode(const uir::ControlRecord& c) {
    const ControlMode m = uir::control_mode(c.control_flags);
    return m == ControlMode::EventInput || m == ControlMode::ValidatedEventInput;
}

bool operable(const uir::ControlRecord& c) {
    return uir::known_control_type(c.control_type) && (c.control_flags & uir::control_enabled) &&
           !(c.control_flags & uir::control_hidden);
}

// The first non-blank character of a label, or 0.
unsigned char first_letter(const uir::BlockText& label) {
    if (!label) return 0;
    for (char ch : *label)
        if (ch != ' ') return static_cast<unsigned char>(ch);
    return 0;
}

}  // namespace

platform::InputEvent Kit::State::modal_poll(bool wait) {
    platform::InputEvent input;
    if (quit) {
        input.kind = platform::InputEvent::Kind::Quit;
        return input;
    }
    input = backend->poll(wait);
    // Ctrl+Q leaves only where nothing claims it: a menu item that has it as
    // its shortcut takes it as a key.
    if (input.kind == platform::InputEvent::Kind::Quit && input.key == platform::keys::ctrl_q && menu_bar &&
        claims_shortcut(*menu_bar, input.key))
        return platform::key_event(input.key);
    if (input.kind == platform::InputEvent::Kind::Quit) quit = true;
    return input;
}

platform::InputEvent::Kind Kit::State::poll_key() {
    for (;;) {
        const platform::InputEvent::Kind kind = modal_poll(false).kind;
        switch (kind) {
            case platform::InputEvent::Kind::None:
            case platform::InputEvent::Kind::Quit:
            case platform::InputEvent::Kind::Key: return kind;
            default: break;  // the mouse is not a key
        }
    }
}

std::optional<KitEvent> Kit::State::next_event(bool wait, bool menus) {
    if (!started) return std::nullopt;
    for (;;) {
        const platform::InputEvent input = modal_poll(wait);
        if (input.kind == platform::InputEvent::Kind::None) {
            if (!wait) return std::nullopt;
            continue;
        }
        auto event = handle_input(input, menus);
        // A Quit ends the wait, whether this poll took it (handle_input
        // passes it over) or a loop inside did (an open menu, a ring's list,
        // the value check, a held button); in the latter case the event the
        // input would have reported is dropped, since what it answered was
        // not finished.
        if (quit) return std::nullopt;
        refresh();
        if (event) return event;
    }
}

std::optional<KitEvent> Kit::State::handle_input(const platform::InputEvent& input, bool menus) {
    using Kind = platform::InputEvent::Kind;
    if (input.kind == Kind::Wheel) {
        turn_wheel(input.x, input.y, input.notches);
        return std::nullopt;
    }
    if (input.kind != Kind::Key && input.kind != Kind::MouseDown) return std::nullopt;
    if (menus && menu_bar) {
        const MenuOutcome outcome = offer_to_menu_bar(menu_env(), *menu_bar, input);
        if (outcome.command_id) return KitEvent{menu_bar_handle, *outcome.command_id};
        if (outcome.taken) return std::nullopt;
    }
    if (input.kind == Kind::Key) return handle_key(input.key);
    return handle_press(input.x, input.y);
}

namespace {

// Alt+Tab: the next shown, enabled panel that is not a popup becomes the
// active one, onward from the active one in the list of loaded panels. Not
// while a popup is open.
void activate_next_panel(Kit::State& s) {
    if (!s.popups.empty() || s.panels.empty()) return;
    const auto n = static_cast<int>(s.panels.size());
    int from = -1;
    for (int i = 0; i < n; ++i)
        if (s.panels[static_cast<std::size_t>(i)].get() == s.active) from = i;
    for (int k = 1; k <= n; ++k) {
        Panel* q = s.panels[static_cast<std::size_t>(((from + k) % n + n) % n)].get();
        if (q == s.active) break;
        if (q->flag(uir::panel_visible) && q->flag(uir::panel_enabled) && !q->flag(uir::panel_popup)) {
            s.activate(q);
            break;
        }
    }
}

// Enter on the focused control: a command button is operated, an entry
// control or a list box with items in an event mode reports; on any other
// control Enter moves the focus on like Tab.
std::optional<KitEvent> press_enter(Kit::State& s, Panel& p) {
    const int focus = p.record.focus_control;
    auto& c = p.record.controls[static_cast<std::size_t>(focus)];
    auto& st = p.states[static_cast<std::size_t>(focus)];
    bool reports = false;
    if (reporting_mode(c)) {
        if (is_type(c, ControlType::EntryControl) || is_type(c, ControlType::CommandButton)) reports = true;
        if (const auto* list = std::get_if<uir::ListBoxAttributes>(&c.attributes)) reports = list->item_count > 0;
    }
    if (!reports) return s.move_focus(p, +1);
    if (is_type(c, ControlType::CommandButton)) return s.operate_button(p, focus);
    auto event = s.report(p, focus);
    if (is_type(c, ControlType::EntryControl)) {
        st.entry.edited = false;
        event_reported(s.env(p), c, st);
    }
    return event;
}

// The first operable command button, in control order, whose shortcut key
// is `key`; -1 when none.
int shortcut_button(const Panel& p, std::uint16_t key) {
    const auto& controls = p.record.controls;
    for (std::size_t i = 0; i < controls.size(); ++i) {
        const auto* button = std::get_if<uir::CommandButtonAttributes>(&controls[i].attributes);
        if (!button || !operable(controls[i]) || !is_type(controls[i], ControlType::CommandButton)) continue;
        const std::uint16_t code = uir::shortcut_key_code(button->shortcut_key);
        if (code != 0 && code == key) return static_cast<int>(i);
    }
    return -1;
}

// Alt with the first letter of a command button's label: the next button,
// onward from the focused control, that can take the focus; -1 when none.
int mnemonic_button(const Panel& p, std::uint16_t key) {
    if (!(key & keys::alt)) return -1;
    const auto& controls = p.record.controls;
    const int focus = p.record.focus_control;
    const auto n = static_cast<int>(controls.size());
    for (int k = 1; k <= n; ++k) {
        const int i = (focus + k) % n;
        const auto& b = controls[static_cast<std::size_t>(i)];
        if (!is_type(b, ControlType::CommandButton) || !can_take_focus(b)) continue;
        const unsigned char letter = first_letter(b.label);
        if (letter != 0 && keys::alt_form(letter) == key) return i;
    }
    return -1;
}

}  // namespace

// A key for the input panel: Alt+Tab, then the panel's keys (Tab, Enter,
// shortcut keys and mnemonics of command buttons), then the focused control.
std::optional<KitEvent> Kit::State::handle_key(std::uint16_t key) {
    Panel* p = input_panel();
    if (!p) return std::nullopt;
    if (key == keys::alt_tab) {
        activate_next_panel(*this);
        return std::nullopt;
    }
    if (!p->flag(uir::panel_enabled) || p->record.focus_control < 0) return std::nullopt;
    const int focus = p->record.focus_control;
    if (key == keys::tab) return move_focus(*p, +1);
    if (key == keys::shift_tab) return move_focus(*p, -1);
    if (key == keys::enter) return press_enter(*this, *p);
    if (const int button = shortcut_button(*p, key); button >= 0) return operate_button(*p, button);
    if (const int button = mnemonic_button(*p, key); button >= 0) {
        if (button == focus) return std::nullopt;
        auto event = report_edited_entry(*p, focus);
        set_focus(*p, button);
        return event;
    }
    auto& c = p->record.controls[static_cast<std::size_t>(focus)];
    auto& st = p->states[static_cast<std::size_t>(focus)];
    if (control_key(env(*p), c, st, key).report) return report(*p, focus);
    return std::nullopt;
}

std::optional<KitEvent> Kit::State::report(Panel& panel, int index) {
    const auto& c = panel.record.controls[static_cast<std::size_t>(index)];
    switch (uir::control_mode(c.control_flags)) {
        case ControlMode::EventInput: return KitEvent{panel.handle(), index};
        case ControlMode::ValidatedEventInput:
            check_panel_values(panel);
            return KitEvent{panel.handle(), index};
        default: return std::nullopt;
    }
}

std::optional<KitEvent> Kit::State::report_edited_entry(Panel& panel, int index) {
    if (index < 0) return std::nullopt;
    auto& c = panel.record.controls[static_cast<std::size_t>(index)];
    auto& st = panel.states[static_cast<std::size_t>(index)];
    if (!is_type(c, ControlType::EntryControl) || !reporting_mode(c) || !st.entry.edited) return std::nullopt;
    st.entry.edited = false;
    event_reported(env(panel), c, st);
    return KitEvent{panel.handle(), index};
}

std::optional<KitEvent> Kit::State::operate_button(Panel& panel, int index) {
    flash_control(env(panel), panel.record.controls[static_cast<std::size_t>(index)]);
    return report(panel, index);
}

std::vector<Panel*> Kit::State::panels_for_pointer() const {
    std::vector<Panel*> candidates;
    if (!popups.empty()) {
        candidates.push_back(popups.back().panel);
    } else {
        if (active) candidates.push_back(active);
        std::vector<Panel*> others;
        for (Panel* p : shown)
            if (p != active) others.push_back(p);
        std::sort(others.begin(), others.end(),
                  [](const Panel* a, const Panel* b) { return a->activated > b->activated; });
        candidates.insert(candidates.end(), others.begin(), others.end());
    }
    return candidates;
}

namespace {

// The topmost shown control at (px, py) in panel coordinates; -1 when none.
int control_at(const Panel& p, int px, int py) {
    for (int i = static_cast<int>(p.record.controls.size()) - 1; i >= 0; --i) {
        const auto& c = p.record.controls[static_cast<std::size_t>(i)];
        if (!uir::known_control_type(c.control_type) || (c.control_flags & uir::control_hidden)) continue;
        const auto& cr = c.control_rect;
        if (px >= cr.left && px <= cr.right && py >= cr.top && py <= cr.bottom) return i;
    }
    return -1;
}

}  // namespace

std::optional<KitEvent> Kit::State::handle_press(int x, int y) {
    for (Panel* p : panels_for_pointer()) {
        if (!p->screen_rect().contains(x, y)) continue;
        if (!p->flag(uir::panel_enabled)) return std::nullopt;  // swallowed
        if (active != p) activate(p);
        const auto& r = p->record.screen_rect;
        const int px = x - r.left;
        const int py = y - r.top;
        const int index = control_at(*p, px, py);
        if (index < 0) return std::nullopt;
        auto& c = p->record.controls[static_cast<std::size_t>(index)];
        if (!can_take_focus(c)) return std::nullopt;
        const int old = p->record.focus_control;
        const bool moved = old != index;
        if (moved) set_focus(*p, index);
        // A press that gives an entry control the focus only gives the focus;
        // one on the focused entry control places its cursor.
        InputOutcome outcome;
        if (!(moved && is_type(c, ControlType::EntryControl)))
            outcome = control_mouse_press(env(*p), c, p->states[static_cast<std::size_t>(index)], px, py);
        std::optional<KitEvent> event;
        if (outcome.report) event = report(*p, index);
        if (!event && moved) event = report_edited_entry(*p, old);
        return event;
    }
    return std::nullopt;
}

// The wheel scrolls what lies under the pointer, on the panel a press there
// would reach, without activating the panel or moving the focus.
void Kit::State::turn_wheel(int x, int y, int notches) {
    for (Panel* p : panels_for_pointer()) {
        if (!p->screen_rect().contains(x, y)) continue;
        if (!p->flag(uir::panel_enabled)) return;
        const auto& r = p->record.screen_rect;
        const int index = control_at(*p, x - r.left, y - r.top);
        if (index < 0) return;
        auto& c = p->record.controls[static_cast<std::size_t>(index)];
        if (!(c.control_flags & uir::control_enabled)) return;
        control_wheel(env(*p), c, p->states[static_cast<std::size_t>(index)], notches);
        return;
    }
}

// --- Kit ----------------------------------------------------------------------

int Kit::poll_event(bool wait, int& handle, int& control_id) {
    handle = -1;
    control_id = -1;
    State& s = *state_;
    auto event = s.next_event(wait, s.popups.empty());
    if (!event) return 0;
    handle = event->handle;
    control_id = event->id;
    return 1;
}

}  // namespace endplate::ui
