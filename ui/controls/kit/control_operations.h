#pragma once

// The operations of every control, whatever its type: layout, drawing, focus,
// keys and mouse, values. Each is one dispatch over the attribute variant to
// the overloads that each type's file provides (ui/controls/control/ and,
// for graphs and strip charts, ui/controls/graph/). The kit owns panels,
// focus and event reporting and calls these.

#include <cstdint>
#include <string>

#include "ui/controls/common/control_env.h"
#include "ui/controls/common/kit_result.h"
#include "ui/resource/records.h"

namespace endplate::ui {

// Computes control_rect, label_rect and the type's computed rectangles from
// the converted position, the fonts and the size fields.
void lay_out_control(uir::ControlRecord& control, const ControlEnv& env);
// The same, laying out graphs and strip charts with their run-time data
// (created here when `state.graph` is still empty).
void lay_out_control(uir::ControlRecord& control, ControlState& state, const ControlEnv& env);

// Draws the label and the body. `full` repaints everything; otherwise only
// what differs from the drawn-state fields. `focused`: the control has the
// input focus and its panel is active (inverted label, cursor, arrows).
void draw_control(const ControlEnv& env, uir::ControlRecord& control, ControlState& state, bool full,
                  bool focused);

// Enabled, not hidden, and of a type that takes it in its mode (list boxes
// in any mode, graphs only with cursors).
bool can_take_focus(const uir::ControlRecord& control);

// Called when the control receives the focus (entry controls: cursor and
// scroll 0, text marked for replacement).
void focus_arrived(uir::ControlRecord& control, ControlState& state);
// Called after the control reported its event (entry controls: cursor and
// scroll back to 0).
void event_reported(const ControlEnv& env, uir::ControlRecord& control, ControlState& state);

// A key for the focused control, after the kit has handled Tab, Enter,
// shortcuts and mnemonics.
InputOutcome control_key(const ControlEnv& env, uir::ControlRecord& control, ControlState& state,
                         std::uint16_t key);
// A left-button press at (x, y) in panel coordinates inside the control;
// tracks the mouse until release where the type needs it.
InputOutcome control_mouse_press(const ControlEnv& env, uir::ControlRecord& control, ControlState& state,
                                 int x, int y);

// The mouse wheel turned `notches` (positive towards the end) over the
// control; only what can scroll takes it.
InputOutcome control_wheel(const ControlEnv& env, uir::ControlRecord& control, ControlState& state, int notches);

// Ok, ValueOutOfRange or WrongControlType.
KitResult set_value(const ControlEnv& env, uir::ControlRecord& control, ControlState& state, const ControlValue& value);
KitResult get_value(const uir::ControlRecord& control, const ControlState& state, ControlValue& value);
KitResult reset_value(const ControlEnv& env, uir::ControlRecord& control, ControlState& state);

// A short text of the control's value for the state dump ("" where none).
std::string value_text(const uir::ControlRecord& control, const ControlState& state);

}  // namespace endplate::ui
