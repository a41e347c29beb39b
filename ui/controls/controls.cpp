// Placeholder definitions until the control operations land.
#include "ui/controls/control_ops.h"

namespace endplate::ui {
void lay_out_control(uir::ControlRecord&, const ControlEnv&) {}
void draw_control(const ControlEnv&, uir::ControlRecord&, ControlState&, bool, bool) {}
bool can_take_focus(const uir::ControlRecord&) { return false; }
void focus_arrived(uir::ControlRecord&, ControlState&) {}
void event_reported(const ControlEnv&, uir::ControlRecord&, ControlState&) {}
// The key is ignored and a value-initialised InputOutcome comes back, with control and state left
// as passed in; control_mouse_press answers the same way.
InputOutcome control_key(const ControlEnv&, uir::ControlRecord&, ControlState&, std::uint16_t) { return {}; }
InputOutcome control_mouse_press(const ControlEnv&, uir::ControlRecord&, ControlState&, int, int) { return {}; }
void flash_control(const ControlEnv&, const uir::ControlRecord&) {}
// Every call is refused with wrong_control_type whatever the control's type, and the new value is
// not looked at.
int set_value(const ControlEnv&, uir::ControlRecord&, ControlState&, const ControlValue&) { return wrong_control_type; }
// The output ControlValue is not written, so a caller has to test the result before reading it.
int get_value(const uir::ControlRecord&, const ControlState&, ControlValue&) { return wrong_control_type; }
int reset_value(const ControlEnv&, uir::ControlRecord&, ControlState&) { return wrong_control_type; }
bool check_entry(uir::ControlRecord&) { return true; }
std::string value_text(const uir::ControlRecord&, const ControlState&) { return {}; }
}  // namespace endplate::ui
