#pragma once

// A control whose type code the kit does not know (it holds std::monostate):
// kept as read, but neither laid out, drawn nor operated, and it has no value.

#include <cstdint>
#include <string>
#include <variant>

#include "ui/controls/common/control_env.h"
#include "ui/controls/common/control_frame.h"
#include "ui/controls/common/kit_result.h"
#include "ui/resource/records.h"

namespace endplate::ui {

inline void lay_out(const ControlEnv&, uir::ControlRecord&, ControlState&, std::monostate&) {}
inline void draw(const ControlEnv&, uir::ControlRecord&, ControlState&, std::monostate&, const DrawPass&) {}
inline bool can_take_focus(const uir::ControlRecord&, const std::monostate&) { return false; }
inline void focus_arrived(uir::ControlRecord&, ControlState&, std::monostate&) {}
inline void event_reported(const ControlEnv&, uir::ControlRecord&, ControlState&, std::monostate&) {}
inline InputOutcome control_key(const ControlEnv&, uir::ControlRecord&, ControlState&, std::monostate&,
                                std::uint16_t) {
    return {};
}
inline InputOutcome control_mouse_press(const ControlEnv&, uir::ControlRecord&, ControlState&, std::monostate&, int,
                                        int) {
    return {};
}
inline InputOutcome control_wheel(const ControlEnv&, uir::ControlRecord&, ControlState&, std::monostate&, int) {
    return {};
}
inline KitResult set_value(const ControlEnv&, uir::ControlRecord&, ControlState&, std::monostate&,
                           const ControlValue&) {
    return KitResult::WrongControlType;
}
inline KitResult get_value(const uir::ControlRecord&, const ControlState&, const std::monostate&, ControlValue&) {
    return KitResult::WrongControlType;
}
inline KitResult reset_value(const ControlEnv&, uir::ControlRecord&, ControlState&, std::monostate&) {
    return KitResult::WrongControlType;
}
inline std::string value_text(const uir::ControlRecord&, const ControlState&, const std::monostate&) { return {}; }

}  // namespace endplate::ui
