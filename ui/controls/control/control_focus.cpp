// Focus and the operated command button's flash.

#include "ui/controls/control/control_helpers.h"
#include "ui/controls/graph/graph.h"

namespace endplate::ui {

using platform::Rect;
using uir::ControlType;
using namespace detail;

// Decides which controls may hold the focus, resets an entry control's edit state when focus
// arrives or its event has been reported, and flashes an operated control. The flash inverts one
// rectangle twice, so the second inversion restores the picture; the pause between them needs a
// back-end.
void flash_control(const ControlEnv& env, const uir::ControlRecord& c) {
    const Rect r = to_rect(c.control_rect).moved(env.draw.origin_x, env.draw.origin_y);
    env.draw.surface.invert_rect(r);
    if (env.show) env.show();
    if (env.backend) env.backend->pause_ms(100);
    env.draw.surface.invert_rect(r);
    if (env.show) env.show();
}

bool can_take_focus(const uir::ControlRecord& c) {
    if (!uir::known_control_type(c.control_type)) return false;
    if (!(c.control_flags & uir::control_enabled) || (c.control_flags & uir::control_hidden)) return false;
    // Types the user cannot operate never hold the focus, whatever their
    // mode: a focus on them would be invisible and swallow keys.
    switch (static_cast<ControlType>(c.control_type)) {
        case ControlType::NumericBar:
        case ControlType::TextMessage:
        case ControlType::Picture:
        case ControlType::TextBox:
        case ControlType::Decoration: return false;
        default: break;
    }
    // This must precede the mode check: a display-only list box still takes the focus.
    if (is_type(c, ControlType::ListBox)) return true;
    if (uir::control_mode(c.control_flags) == uir::ControlMode::DisplayOnly) return false;
    if (is_type(c, ControlType::Graph) || is_type(c, ControlType::StripChart)) return graph_can_take_focus(c);
    return true;
}

void focus_arrived(uir::ControlRecord& c, ControlState& state) {
    if (!is_type(c, ControlType::EntryControl)) return;
    state.entry.cursor = 0;
    state.entry.scroll = 0;
    // With the mark set and the cursor at 0, the first accepted character blanks the old text.
    state.entry.replace_mark = true;
    state.entry.edited = false;
}

// Unlike focus_arrived, this leaves replace_mark alone and redraws, since the text may have been
// scrolled.
void event_reported(const ControlEnv& env, uir::ControlRecord& c, ControlState& state) {
    if (!is_type(c, ControlType::EntryControl)) return;
    state.entry.cursor = 0;
    state.entry.scroll = 0;
    state.entry.edited = false;
    redraw(env, c, state);
}

}  // namespace endplate::ui
