#pragma once

// The ring: the chosen item's label in a box with up and down arrows, and
// the popup list of every item that its box and the space bar open.

#include <cstdint>
#include <string>

#include "ui/controls/common/control_env.h"
#include "ui/controls/common/control_frame.h"
#include "ui/controls/common/kit_result.h"
#include "ui/resource/records.h"

namespace endplate::ui {

void lay_out(const ControlEnv& env, uir::ControlRecord& c, ControlState& state, uir::RingAttributes& r);
void draw(const ControlEnv& env, uir::ControlRecord& c, ControlState& state, uir::RingAttributes& r,
          const DrawPass& pass);
bool can_take_focus(const uir::ControlRecord& c, const uir::RingAttributes& r);
inline void focus_arrived(uir::ControlRecord&, ControlState&, uir::RingAttributes&) {}  // nothing to prepare
inline void event_reported(const ControlEnv&, uir::ControlRecord&, ControlState&, uir::RingAttributes&) {}
InputOutcome control_key(const ControlEnv& env, uir::ControlRecord& c, ControlState& state, uir::RingAttributes& r,
                         std::uint16_t key);
InputOutcome control_mouse_press(const ControlEnv& env, uir::ControlRecord& c, ControlState& state,
                                 uir::RingAttributes& r, int x, int y);
// The wheel is not its: its list opens by a click or Space.
inline InputOutcome control_wheel(const ControlEnv&, uir::ControlRecord&, ControlState&, uir::RingAttributes&, int) {
    return {};
}
KitResult set_value(const ControlEnv& env, uir::ControlRecord& c, ControlState& state, uir::RingAttributes& r,
                    const ControlValue& value);
KitResult get_value(const uir::ControlRecord& c, const ControlState& state, const uir::RingAttributes& r,
                    ControlValue& value);
KitResult reset_value(const ControlEnv& env, uir::ControlRecord& c, ControlState& state, uir::RingAttributes& r);
std::string value_text(const uir::ControlRecord& c, const ControlState& state, const uir::RingAttributes& r);

// Draws the popup list of a ring over the screen and lets the user choose;
// the chosen index, or -1 when cancelled or impossible (no back-end, no
// screen, no items).
int run_ring_popup(const ControlEnv& env, const uir::RingAttributes& ring);

}  // namespace endplate::ui
