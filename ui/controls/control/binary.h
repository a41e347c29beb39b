#pragma once

// The binary controls, each on or off (`state` 1 or 0): the binary switch
// (a lever between its on and off labels, with a value for each), the LED
// (a lamp the program lights) and the toggle button (a face pressed in
// while on).

#include <cstdint>
#include <string>

#include "ui/controls/common/control_env.h"
#include "ui/controls/common/control_frame.h"
#include "ui/controls/common/kit_result.h"
#include "ui/resource/records.h"

namespace endplate::ui {

// The binary switch.
void lay_out(const ControlEnv& env, uir::ControlRecord& c, ControlState& state, uir::BinarySwitchAttributes& s);
void draw(const ControlEnv& env, uir::ControlRecord& c, ControlState& state, uir::BinarySwitchAttributes& s, const DrawPass& pass);
bool can_take_focus(const uir::ControlRecord& c, const uir::BinarySwitchAttributes& s);
inline void focus_arrived(uir::ControlRecord&, ControlState&, uir::BinarySwitchAttributes&) {}  // nothing to prepare
inline void event_reported(const ControlEnv&, uir::ControlRecord&, ControlState&, uir::BinarySwitchAttributes&) {}
InputOutcome control_key(const ControlEnv& env, uir::ControlRecord& c, ControlState& state, uir::BinarySwitchAttributes& s,
                         std::uint16_t key);
InputOutcome control_mouse_press(const ControlEnv& env, uir::ControlRecord& c, ControlState& state, uir::BinarySwitchAttributes& s,
                                 int x, int y);
// Nothing to scroll.
inline InputOutcome control_wheel(const ControlEnv&, uir::ControlRecord&, ControlState&,
                                  uir::BinarySwitchAttributes&, int) {
    return {};
}
KitResult set_value(const ControlEnv& env, uir::ControlRecord& c, ControlState& state, uir::BinarySwitchAttributes& s,
                    const ControlValue& value);
KitResult get_value(const uir::ControlRecord& c, const ControlState& state, const uir::BinarySwitchAttributes& s, ControlValue& value);
KitResult reset_value(const ControlEnv& env, uir::ControlRecord& c, ControlState& state, uir::BinarySwitchAttributes& s);
std::string value_text(const uir::ControlRecord& c, const ControlState& state, const uir::BinarySwitchAttributes& s);

// The LED: the student cannot switch it; a click only reports.
void lay_out(const ControlEnv& env, uir::ControlRecord& c, ControlState& state, uir::LedAttributes& led);
void draw(const ControlEnv& env, uir::ControlRecord& c, ControlState& state, uir::LedAttributes& led, const DrawPass& pass);
bool can_take_focus(const uir::ControlRecord& c, const uir::LedAttributes& led);
inline void focus_arrived(uir::ControlRecord&, ControlState&, uir::LedAttributes&) {}  // nothing to prepare
inline void event_reported(const ControlEnv&, uir::ControlRecord&, ControlState&, uir::LedAttributes&) {}
InputOutcome control_key(const ControlEnv& env, uir::ControlRecord& c, ControlState& state, uir::LedAttributes& led,
                         std::uint16_t key);
InputOutcome control_mouse_press(const ControlEnv& env, uir::ControlRecord& c, ControlState& state, uir::LedAttributes& led,
                                 int x, int y);
// Nothing to scroll.
inline InputOutcome control_wheel(const ControlEnv&, uir::ControlRecord&, ControlState&, uir::LedAttributes&, int) {
    return {};
}
KitResult set_value(const ControlEnv& env, uir::ControlRecord& c, ControlState& state, uir::LedAttributes& led,
                    const ControlValue& value);
KitResult get_value(const uir::ControlRecord& c, const ControlState& state, const uir::LedAttributes& led, ControlValue& value);
KitResult reset_value(const ControlEnv& env, uir::ControlRecord& c, ControlState& state, uir::LedAttributes& led);
std::string value_text(const uir::ControlRecord& c, const ControlState& state, const uir::LedAttributes& led);

// The toggle button.
void lay_out(const ControlEnv& env, uir::ControlRecord& c, ControlState& state, uir::ToggleButtonAttributes& t);
void draw(const ControlEnv& env, uir::ControlRecord& c, ControlState& state, uir::ToggleButtonAttributes& t, const DrawPass& pass);
bool can_take_focus(const uir::ControlRecord& c, const uir::ToggleButtonAttributes& t);
inline void focus_arrived(uir::ControlRecord&, ControlState&, uir::ToggleButtonAttributes&) {}  // nothing to prepare
inline void event_reported(const ControlEnv&, uir::ControlRecord&, ControlState&, uir::ToggleButtonAttributes&) {}
InputOutcome control_key(const ControlEnv& env, uir::ControlRecord& c, ControlState& state, uir::ToggleButtonAttributes& t,
                         std::uint16_t key);
InputOutcome control_mouse_press(const ControlEnv& env, uir::ControlRecord& c, ControlState& state, uir::ToggleButtonAttributes& t,
                                 int x, int y);
// Nothing to scroll.
inline InputOutcome control_wheel(const ControlEnv&, uir::ControlRecord&, ControlState&,
                                  uir::ToggleButtonAttributes&, int) {
    return {};
}
KitResult set_value(const ControlEnv& env, uir::ControlRecord& c, ControlState& state, uir::ToggleButtonAttributes& t,
                    const ControlValue& value);
KitResult get_value(const uir::ControlRecord& c, const ControlState& state, const uir::ToggleButtonAttributes& t, ControlValue& value);
KitResult reset_value(const ControlEnv& env, uir::ControlRecord& c, ControlState& state, uir::ToggleButtonAttributes& t);
std::string value_text(const uir::ControlRecord& c, const ControlState& state, const uir::ToggleButtonAttributes& t);

}  // namespace endplate::ui
