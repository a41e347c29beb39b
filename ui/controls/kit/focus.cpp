// The input focus: which panel takes input, and moving the focus between the
// controls of a panel.

#include "ui/controls/kit/kit_state.h"

namespace endplate::ui {

Panel* Kit::State::input_panel() { return popups.empty() ? active : popups.back().panel; }

std::optional<KitEvent> Kit::State::move_focus(Panel& panel, int step) {
    const int focus = panel.record.focus_control;
    const auto n = static_cast<int>(panel.record.controls.size());
    int target = focus;
    for (int k = 1; k <= n; ++k) {
        const int j = ((focus + step * k) % n + n) % n;
        if (can_take_focus(panel.record.controls[static_cast<std::size_t>(j)])) {
            target = j;
            break;
        }
    }
    auto event = report_edited_entry(panel, focus);
    if (target != focus) set_focus(panel, target);
    return event;
}

void Kit::State::set_focus(Panel& panel, int index) {
    const int old = panel.record.focus_control;
    panel.record.focus_control = static_cast<std::int16_t>(index);
    if (old >= 0 && old != index) draw_control(panel, old, true);
    focus_arrived(panel.record.controls[static_cast<std::size_t>(index)],
                  panel.states[static_cast<std::size_t>(index)]);
    draw_control(panel, index, true);
}

// --- Kit ----------------------------------------------------------------------

int Kit::set_input_focus(int control_id) {
    State& s = *state_;
    Panel* p = s.input_panel();
    if (!p) return code(KitResult::BadPanelHandle);
    if (!p->has_control(control_id)) return code(KitResult::NoSuchControl);
    if (!can_take_focus(p->record.controls[static_cast<std::size_t>(control_id)]))
        return code(KitResult::CannotTakeFocus);
    // The control takes the focus afresh even when it holds it already: its
    // cursor starts at the beginning and the text is marked for replacement.
    s.set_focus(*p, control_id);
    s.refresh();
    return 0;
}

}  // namespace endplate::ui
