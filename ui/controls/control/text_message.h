#pragma once

// The text message: a line of text the program sets, centred or framed as
// its flags say.

#include <cstdint>
#include <string>

#include "ui/controls/common/control_env.h"
#include "ui/controls/common/control_frame.h"
#include "ui/controls/common/kit_result.h"
#include "ui/resource/records.h"

namespace endplate::ui {

void lay_out(const ControlEnv& env, uir::ControlRecord& c, ControlState& state, uir::TextMessageAttributes& m);
void draw(const ControlEnv& env, uir::ControlRecord& c, ControlState& state, uir::TextMessageAttributes& m,
          const DrawPass& pass);
// Never focused, and no key or click is its own.
inline bool can_take_focus(const uir::ControlRecord&, const uir::TextMessageAttributes&) { return false; }
inline void focus_arrived(uir::ControlRecord&, ControlState&, uir::TextMessageAttributes&) {}
inline void event_reported(const ControlEnv&, uir::ControlRecord&, ControlState&, uir::TextMessageAttributes&) {}
inline InputOutcome control_key(const ControlEnv&, uir::ControlRecord&, ControlState&, uir::TextMessageAttributes&,
                                std::uint16_t) {
    return {};
}
inline InputOutcome control_mouse_press(const ControlEnv&, uir::ControlRecord&, ControlState&,
                                        uir::TextMessageAttributes&, int, int) {
    return {};
}
// Nothing to scroll.
inline InputOutcome control_wheel(const ControlEnv&, uir::ControlRecord&, ControlState&,
                                  uir::TextMessageAttributes&, int) {
    return {};
}
// A text, without its trailing blanks; the control is laid out again around it.
KitResult set_value(const ControlEnv& env, uir::ControlRecord& c, ControlState& state, uir::TextMessageAttributes& m,
                    const ControlValue& value);
KitResult get_value(const uir::ControlRecord& c, const ControlState& state, const uir::TextMessageAttributes& m,
                    ControlValue& value);
// No default to go back to: WrongControlType.
inline KitResult reset_value(const ControlEnv&, uir::ControlRecord&, ControlState&, uir::TextMessageAttributes&) {
    return KitResult::WrongControlType;
}
std::string value_text(const uir::ControlRecord& c, const ControlState& state, const uir::TextMessageAttributes& m);

}  // namespace endplate::ui
