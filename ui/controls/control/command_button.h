#pragma once

// The command button: a raised face carrying the label, operated by a click,
// its shortcut key or Enter while focused; it holds no value.

#include <cstdint>
#include <string>

#include "ui/controls/common/control_env.h"
#include "ui/controls/common/control_frame.h"
#include "ui/controls/common/kit_result.h"
#include "ui/resource/records.h"

namespace endplate::ui {

// The label is the face, laid out even when empty; a visible_width gives it
// that many characters' width.
void lay_out(const ControlEnv& env, uir::ControlRecord& c, ControlState& state, uir::CommandButtonAttributes& b);
void draw(const ControlEnv& env, uir::ControlRecord& c, ControlState& state, uir::CommandButtonAttributes& b,
          const DrawPass& pass);
bool can_take_focus(const uir::ControlRecord& c, const uir::CommandButtonAttributes& b);
inline void focus_arrived(uir::ControlRecord&, ControlState&, uir::CommandButtonAttributes&) {}  // nothing to prepare
inline void event_reported(const ControlEnv&, uir::ControlRecord&, ControlState&, uir::CommandButtonAttributes&) {}
// The kit operates a focused button by Enter and its shortcut; no key is the button's own.
InputOutcome control_key(const ControlEnv& env, uir::ControlRecord& c, ControlState& state,
                         uir::CommandButtonAttributes& b, std::uint16_t key);
// Flashes and reports.
InputOutcome control_mouse_press(const ControlEnv& env, uir::ControlRecord& c, ControlState& state,
                                 uir::CommandButtonAttributes& b, int x, int y);
// Nothing to scroll.
inline InputOutcome control_wheel(const ControlEnv&, uir::ControlRecord&, ControlState&,
                                  uir::CommandButtonAttributes&, int) {
    return {};
}
// No value to set or reset (WrongControlType); a get gives 0.
KitResult set_value(const ControlEnv& env, uir::ControlRecord& c, ControlState& state, uir::CommandButtonAttributes& b,
                    const ControlValue& value);
KitResult get_value(const uir::ControlRecord& c, const ControlState& state, const uir::CommandButtonAttributes& b,
                    ControlValue& value);
KitResult reset_value(const ControlEnv& env, uir::ControlRecord& c, ControlState& state,
                      uir::CommandButtonAttributes& b);
std::string value_text(const uir::ControlRecord& c, const ControlState& state, const uir::CommandButtonAttributes& b);

// The 100 ms inverted flash of an operated button.
void flash_control(const ControlEnv& env, const uir::ControlRecord& c);

}  // namespace endplate::ui
