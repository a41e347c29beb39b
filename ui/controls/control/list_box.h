#pragma once

// The list box: rows of item texts with a scroll bar, one item selected.
// Its selection moves without reporting; the kit reports the chosen item on
// Enter or a double-click.

#include <cstdint>
#include <string>

#include "platform/drawing/geometry.h"
#include "ui/controls/common/control_env.h"
#include "ui/controls/common/control_frame.h"
#include "ui/controls/common/kit_result.h"
#include "ui/resource/records.h"

namespace endplate::ui {

void lay_out(const ControlEnv& env, uir::ControlRecord& c, ControlState& state, uir::ListBoxAttributes& list);
void draw(const ControlEnv& env, uir::ControlRecord& c, ControlState& state, uir::ListBoxAttributes& list,
          const DrawPass& pass);
// In any mode, so that a list shown for reading can still be scrolled.
bool can_take_focus(const uir::ControlRecord& c, const uir::ListBoxAttributes& list);
inline void focus_arrived(uir::ControlRecord&, ControlState&, uir::ListBoxAttributes&) {}  // nothing to prepare
inline void event_reported(const ControlEnv&, uir::ControlRecord&, ControlState&, uir::ListBoxAttributes&) {}
InputOutcome control_key(const ControlEnv& env, uir::ControlRecord& c, ControlState& state,
                         uir::ListBoxAttributes& list, std::uint16_t key);
InputOutcome control_mouse_press(const ControlEnv& env, uir::ControlRecord& c, ControlState& state,
                                 uir::ListBoxAttributes& list, int x, int y);
// The wheel scrolls the rows by wheel_rows a notch (`notches` > 0 towards
// the end), the selection kept in view; nothing is reported.
InputOutcome control_wheel(const ControlEnv& env, uir::ControlRecord& c, ControlState& state,
                           uir::ListBoxAttributes& list, int notches);
inline constexpr int wheel_rows = 3;

// The value is the index of the item to select.
KitResult set_value(const ControlEnv& env, uir::ControlRecord& c, ControlState& state, uir::ListBoxAttributes& list,
                    const ControlValue& value);
// The selected item's text; WrongControlType for an empty list.
KitResult get_value(const uir::ControlRecord& c, const ControlState& state, const uir::ListBoxAttributes& list,
                    ControlValue& value);
KitResult reset_value(const ControlEnv& env, uir::ControlRecord& c, ControlState& state,
                      uir::ListBoxAttributes& list);
std::string value_text(const uir::ControlRecord& c, const ControlState& state, const uir::ListBoxAttributes& list);

namespace detail {

// The list box's scroll bar, derived from its laid-out list_rect.
struct ScrollBar {
    platform::Rect bar;    // the whole column, up button to down button
    platform::Rect up;     // arrow buttons
    platform::Rect down;
    platform::Rect track;
    platform::Rect thumb;  // empty when the track has no room for one
    int inner_top = 0;     // first row a thumb may occupy
    int travel = 0;        // rows the thumb's top can move
};
ScrollBar list_box_scroll_bar(const uir::ListBoxAttributes& list, int ch, double aspect);

// Moves the selection by d rows and keeps it in view.
void list_box_move(uir::ListBoxAttributes& list, int d);

}  // namespace detail

}  // namespace endplate::ui
