#pragma once

// The picture: an image stored in the resource file, shown at the control's
// position. It holds no value and takes no input.

#include <cstdint>
#include <string>

#include "ui/controls/common/control_env.h"
#include "ui/controls/common/control_frame.h"
#include "ui/controls/common/kit_result.h"
#include "ui/resource/records.h"

namespace endplate::ui {

void lay_out(const ControlEnv& env, uir::ControlRecord& c, ControlState& state, uir::PictureAttributes& pic);
void draw(const ControlEnv& env, uir::ControlRecord& c, ControlState& state, uir::PictureAttributes& pic,
          const DrawPass& pass);
inline bool can_take_focus(const uir::ControlRecord&, const uir::PictureAttributes&) { return false; }
inline void focus_arrived(uir::ControlRecord&, ControlState&, uir::PictureAttributes&) {}
inline void event_reported(const ControlEnv&, uir::ControlRecord&, ControlState&, uir::PictureAttributes&) {}
inline InputOutcome control_key(const ControlEnv&, uir::ControlRecord&, ControlState&, uir::PictureAttributes&,
                                std::uint16_t) {
    return {};
}
inline InputOutcome control_mouse_press(const ControlEnv&, uir::ControlRecord&, ControlState&, uir::PictureAttributes&,
                                        int, int) {
    return {};
}
// Nothing to scroll.
inline InputOutcome control_wheel(const ControlEnv&, uir::ControlRecord&, ControlState&, uir::PictureAttributes&, int) {
    return {};
}
inline KitResult set_value(const ControlEnv&, uir::ControlRecord&, ControlState&, uir::PictureAttributes&,
                           const ControlValue&) {
    return KitResult::WrongControlType;
}
inline KitResult get_value(const uir::ControlRecord&, const ControlState&, const uir::PictureAttributes&,
                           ControlValue&) {
    return KitResult::WrongControlType;
}
inline KitResult reset_value(const ControlEnv&, uir::ControlRecord&, ControlState&, uir::PictureAttributes&) {
    return KitResult::WrongControlType;
}
inline std::string value_text(const uir::ControlRecord&, const ControlState&, const uir::PictureAttributes&) {
    return {};
}

}  // namespace endplate::ui
