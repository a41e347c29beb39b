#pragma once

// The numeric bar: a well filled from the bottom in proportion to the value
// between its limits, with scale labels and a readout. The program sets it;
// the student only looks at it.

#include <cstdint>
#include <string>

#include "ui/controls/common/control_env.h"
#include "ui/controls/common/control_frame.h"
#include "ui/controls/common/kit_result.h"
#include "ui/resource/records.h"

namespace endplate::ui {

void lay_out(const ControlEnv& env, uir::ControlRecord& c, ControlState& state, uir::NumericBarAttributes& bar);
void draw(const ControlEnv& env, uir::ControlRecord& c, ControlState& state, uir::NumericBarAttributes& bar,
          const DrawPass& pass);
// Never focused, and no key or click is its own.
inline bool can_take_focus(const uir::ControlRecord&, const uir::NumericBarAttributes&) { return false; }
inline void focus_arrived(uir::ControlRecord&, ControlState&, uir::NumericBarAttributes&) {}
inline void event_reported(const ControlEnv&, uir::ControlRecord&, ControlState&, uir::NumericBarAttributes&) {}
inline InputOutcome control_key(const ControlEnv&, uir::ControlRecord&, ControlState&, uir::NumericBarAttributes&,
                                std::uint16_t) {
    return {};
}
inline InputOutcome control_mouse_press(const ControlEnv&, uir::ControlRecord&, ControlState&,
                                        uir::NumericBarAttributes&, int, int) {
    return {};
}
// Nothing to scroll.
inline InputOutcome control_wheel(const ControlEnv&, uir::ControlRecord&, ControlState&,
                                  uir::NumericBarAttributes&, int) {
    return {};
}
// A number of the bar's data type; beyond a limit the fill stops there and
// the readout shows + or - marks.
KitResult set_value(const ControlEnv& env, uir::ControlRecord& c, ControlState& state, uir::NumericBarAttributes& bar,
                    const ControlValue& value);
KitResult get_value(const uir::ControlRecord& c, const ControlState& state, const uir::NumericBarAttributes& bar,
                    ControlValue& value);
KitResult reset_value(const ControlEnv& env, uir::ControlRecord& c, ControlState& state,
                      uir::NumericBarAttributes& bar);
std::string value_text(const uir::ControlRecord& c, const ControlState& state, const uir::NumericBarAttributes& bar);

}  // namespace endplate::ui
