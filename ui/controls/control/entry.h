#pragma once

// The entry control: a line of text the student edits, holding a number of
// its data type or a string, and the value check of that text.

#include <cstdint>
#include <string>

#include "ui/controls/common/control_env.h"
#include "ui/controls/common/control_frame.h"
#include "ui/controls/common/kit_result.h"
#include "ui/resource/records.h"

namespace endplate::ui {

void lay_out(const ControlEnv& env, uir::ControlRecord& c, ControlState& state, uir::EntryAttributes& e);
void draw(const ControlEnv& env, uir::ControlRecord& c, ControlState& state, uir::EntryAttributes& e,
          const DrawPass& pass);
bool can_take_focus(const uir::ControlRecord& c, const uir::EntryAttributes& e);
// Cursor and scroll at 0, the text marked for replacement.
void focus_arrived(uir::ControlRecord& c, ControlState& state, uir::EntryAttributes& e);
// After the entry reported its event: cursor and scroll back to 0.
void event_reported(const ControlEnv& env, uir::ControlRecord& c, ControlState& state, uir::EntryAttributes& e);
InputOutcome control_key(const ControlEnv& env, uir::ControlRecord& c, ControlState& state, uir::EntryAttributes& e,
                         std::uint16_t key);
InputOutcome control_mouse_press(const ControlEnv& env, uir::ControlRecord& c, ControlState& state,
                                 uir::EntryAttributes& e, int x, int y);
// The wheel is not its: the entry shows one line.
inline InputOutcome control_wheel(const ControlEnv&, uir::ControlRecord&, ControlState&, uir::EntryAttributes&, int) {
    return {};
}
KitResult set_value(const ControlEnv& env, uir::ControlRecord& c, ControlState& state, uir::EntryAttributes& e,
                    const ControlValue& value);
KitResult get_value(const uir::ControlRecord& c, const ControlState& state, const uir::EntryAttributes& e,
                    ControlValue& value);
KitResult reset_value(const ControlEnv& env, uir::ControlRecord& c, ControlState& state, uir::EntryAttributes& e);
std::string value_text(const uir::ControlRecord& c, const ControlState& state, const uir::EntryAttributes& e);

// The value check before a validated event: an empty text is marked (bit 4
// of limit_flags) and valid when bit 3 allows; any other text must convert
// to the data type within the limits. A valid number is stored in
// current_value, where the next get takes it without converting the text
// again.
bool check_entry(uir::EntryAttributes& e, ControlState& state);

}  // namespace endplate::ui
