#pragma once

// The slide: its items' labels in a column beside a groove, a marker at the
// chosen item.

#include <cstdint>
#include <string>

#include "ui/controls/common/control_env.h"
#include "ui/controls/common/control_frame.h"
#include "ui/controls/common/kit_result.h"
#include "ui/resource/records.h"

namespace endplate::ui {

void lay_out(const ControlEnv& env, uir::ControlRecord& c, ControlState& state, uir::SlideAttributes& s);
void draw(const ControlEnv& env, uir::ControlRecord& c, ControlState& state, uir::SlideAttributes& s,
          const DrawPass& pass);
bool can_take_focus(const uir::ControlRecord& c, const uir::SlideAttributes& s);
inline void focus_arrived(uir::ControlRecord&, ControlState&, uir::SlideAttributes&) {}  // nothing to prepare
inline void event_reported(const ControlEnv&, uir::ControlRecord&, ControlState&, uir::SlideAttributes&) {}
InputOutcome control_key(const ControlEnv& env, uir::ControlRecord& c, ControlState& state, uir::SlideAttributes& s,
                         std::uint16_t key);
InputOutcome control_mouse_press(const ControlEnv& env, uir::ControlRecord& c, ControlState& state,
                                 uir::SlideAttributes& s, int x, int y);
// The wheel is not its: its items all show.
inline InputOutcome control_wheel(const ControlEnv&, uir::ControlRecord&, ControlState&, uir::SlideAttributes&, int) {
    return {};
}
KitResult set_value(const ControlEnv& env, uir::ControlRecord& c, ControlState& state, uir::SlideAttributes& s,
                    const ControlValue& value);
KitResult get_value(const uir::ControlRecord& c, const ControlState& state, const uir::SlideAttributes& s,
                    ControlValue& value);
KitResult reset_value(const ControlEnv& env, uir::ControlRecord& c, ControlState& state, uir::SlideAttributes& s);
std::string value_text(const uir::ControlRecord& c, const ControlState& state, const uir::SlideAttributes& s);

}  // namespace endplate::ui
