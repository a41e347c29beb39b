#pragma once

// The decoration: an etched frame whose size its label position holds
// (label_x wide, label_y high). It has no label, no value and takes no input.

#include <cstdint>
#include <string>

#include "ui/controls/common/control_env.h"
#include "ui/controls/common/control_frame.h"
#include "ui/controls/common/kit_result.h"
#include "ui/resource/records.h"

namespace endplate::ui {

void lay_out(const ControlEnv& env, uir::ControlRecord& c, ControlState& state, uir::DecorationAttributes& d);
void draw(const ControlEnv& env, uir::ControlRecord& c, ControlState& state, uir::DecorationAttributes& d,
          const DrawPass& pass);
inline bool can_take_focus(const uir::ControlRecord&, const uir::DecorationAttributes&) { return false; }
inline void focus_arrived(uir::ControlRecord&, ControlState&, uir::DecorationAttributes&) {}
inline void event_reported(const ControlEnv&, uir::ControlRecord&, ControlState&, uir::DecorationAttributes&) {}
inline InputOutcome control_key(const ControlEnv&, uir::ControlRecord&, ControlState&, uir::DecorationAttributes&,
                                std::uint16_t) {
    return {};
}
inline InputOutcome control_mouse_press(const ControlEnv&, uir::ControlRecord&, ControlState&,
                                        uir::DecorationAttributes&, int, int) {
    return {};
}
// Nothing to scroll.
inline InputOutcome control_wheel(const ControlEnv&, uir::ControlRecord&, ControlState&,
                                  uir::DecorationAttributes&, int) {
    return {};
}
inline KitResult set_value(const ControlEnv&, uir::ControlRecord&, ControlState&, uir::DecorationAttributes&,
                           const ControlValue&) {
    return KitResult::WrongControlType;
}
inline KitResult get_value(const uir::ControlRecord&, const ControlState&, const uir::DecorationAttributes&,
                           ControlValue&) {
    return KitResult::WrongControlType;
}
inline KitResult reset_value(const ControlEnv&, uir::ControlRecord&, ControlState&, uir::DecorationAttributes&) {
    return KitResult::WrongControlType;
}
inline std::string value_text(const uir::ControlRecord&, const ControlState&, const uir::DecorationAttributes&) {
    return {};
}

}  // namespace endplate::ui
