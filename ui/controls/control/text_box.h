#pragma once

// The text box: rows of text the program appends to, the oldest scrolling
// out at the top.

#include <cstdint>
#include <string>

#include "ui/controls/common/control_env.h"
#include "ui/controls/common/control_frame.h"
#include "ui/controls/common/kit_result.h"
#include "ui/resource/records.h"

namespace endplate::ui {

void lay_out(const ControlEnv& env, uir::ControlRecord& c, ControlState& state, uir::TextBoxAttributes& box);
void draw(const ControlEnv& env, uir::ControlRecord& c, ControlState& state, uir::TextBoxAttributes& box,
          const DrawPass& pass);
// Never focused, and no key or click is its own.
inline bool can_take_focus(const uir::ControlRecord&, const uir::TextBoxAttributes&) { return false; }
inline void focus_arrived(uir::ControlRecord&, ControlState&, uir::TextBoxAttributes&) {}
inline void event_reported(const ControlEnv&, uir::ControlRecord&, ControlState&, uir::TextBoxAttributes&) {}
inline InputOutcome control_key(const ControlEnv&, uir::ControlRecord&, ControlState&, uir::TextBoxAttributes&,
                                std::uint16_t) {
    return {};
}
inline InputOutcome control_mouse_press(const ControlEnv&, uir::ControlRecord&, ControlState&, uir::TextBoxAttributes&,
                                        int, int) {
    return {};
}
// The wheel is not its: it holds only its own rows: nothing lies beyond them to scroll to.
inline InputOutcome control_wheel(const ControlEnv&, uir::ControlRecord&, ControlState&, uir::TextBoxAttributes&, int) {
    return {};
}
// Appends a text: NUL ends it, a line feed ends a line, a tab is 8 blanks, a
// BEL rings, other control characters are dropped; a line ends at 200
// characters and the input up to the next line feed is then lost.
KitResult set_value(const ControlEnv& env, uir::ControlRecord& c, ControlState& state, uir::TextBoxAttributes& box,
                    const ControlValue& value);
// Its text is not read back: WrongControlType.
inline KitResult get_value(const uir::ControlRecord&, const ControlState&, const uir::TextBoxAttributes&,
                           ControlValue&) {
    return KitResult::WrongControlType;
}
// Empties the box.
KitResult reset_value(const ControlEnv& env, uir::ControlRecord& c, ControlState& state, uir::TextBoxAttributes& box);
// The lines held, joined by line feeds.
std::string value_text(const uir::ControlRecord& c, const ControlState& state, const uir::TextBoxAttributes& box);

}  // namespace endplate::ui
