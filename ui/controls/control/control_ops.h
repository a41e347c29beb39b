#pragma once

// The operations of every control type: layout, drawing, keys and mouse,
// values. The kit owns panels, focus and event reporting and calls these;
// graphs and strip charts delegate to graph.h.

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

// The width of the control's label text in its label_font (for a command
// button with a visible_width, that many characters); 0 without a label.
int label_width(const uir::ControlRecord& control, const platform::FontSet& fonts);

// Draws the label and the body. `full` repaints everything; otherwise only
// what differs from the drawn-state fields. `focused`: the control has the
// input focus and its panel is active (inverted label, cursor, arrows).
void draw_control(const ControlEnv& env, uir::ControlRecord& control, ControlState& state, bool full,
                  bool focused);

// Enabled, not hidden, not DisplayOnly (list boxes in any mode), graphs only with cursors.
bool can_take_focus(const uir::ControlRecord& control);

// Called when the control receives the focus (entry controls: cursor and
// scroll 0, text marked for replacement).
void focus_arrived(uir::ControlRecord& control, ControlState& state);
// Called after an entry control reported its event: cursor and scroll back to 0.
void event_reported(const ControlEnv& env, uir::ControlRecord& control, ControlState& state);

// A key for the focused control, after the kit has handled Tab, Enter,
// shortcuts and mnemonics.
InputOutcome control_key(const ControlEnv& env, uir::ControlRecord& control, ControlState& state,
                         std::uint16_t key);
// A left-button press at (x, y) in panel coordinates inside the control;
// tracks the mouse until release where the type needs it.
InputOutcome control_mouse_press(const ControlEnv& env, uir::ControlRecord& control, ControlState& state,
                                 int x, int y);
// The 100 ms inverted flash of an operated command button.
void flash_control(const ControlEnv& env, const uir::ControlRecord& control);

// Ok, ValueOutOfRange or WrongControlType.
KitResult set_value(const ControlEnv& env, uir::ControlRecord& control, ControlState& state, const ControlValue& value);
KitResult get_value(const uir::ControlRecord& control, const ControlState& state, ControlValue& value);
KitResult reset_value(const ControlEnv& env, uir::ControlRecord& control, ControlState& state);

// The check of one entry control before a validated event: empty text
// (bit 4 of limit_flags), conversion, current_value stored when valid.
bool check_entry(uir::ControlRecord& control);

// A short text of the control's value for the state dump ("" where none).
std::string value_text(const uir::ControlRecord& control, const ControlState& state);

}  // namespace endplate::ui
