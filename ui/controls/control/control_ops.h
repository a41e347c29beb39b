#pragma once

// The operations of every control type: layout, drawing, keys and mouse,
// values. The kit owns panels, focus and event reporting and calls these;
// graphs and strip charts delegate to graph.h.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <variant>

#include "platform/backends/backend.h"
#include "ui/controls/control/draw_context.h"
#include "ui/controls/kit/kit_result.h"
#include "ui/controls/kit/modal_poll.h"
#include "ui/resource/records.h"

namespace endplate::ui {

struct GraphRuntime;  // graph.h

// Editing state of an entry control.
struct EntryEditState {
    int cursor = 0;            // character position, 0 to max_length - 1
    int scroll = 0;            // first character shown
    bool insert_mode = true;   // F10 switches to overwrite
    bool replace_mark = false; // set when the focus arrives: typing at 0 blanks the text first
    bool edited = false;       // text changed since the focus arrived or the last report
};

// Run-time state the kit keeps beside each ControlRecord.
struct ControlState {
    EntryEditState entry;
    std::shared_ptr<GraphRuntime> graph;  // graphs and strip charts
    bool drawn = false;                   // drawn in full at least once since the panel was shown
    bool drawn_focused = false;           // the focus mark shown at the last drawing; value changes redraw with it
};

// What control operations need besides the control itself.
struct ControlEnv {
    DrawContext draw;                      // the panel's own surface, panel coordinates
    const uir::ColourScheme& scheme;
    // Null in unit tests: no pauses, no mouse tracking. Pauses, the pointer
    // and presenting go to it directly; input only through `poll`.
    platform::Backend* backend = nullptr;
    std::function<void()> show;            // compose what changed onto the screen and present it
    platform::Surface* screen = nullptr;   // the screen, for popup lists drawn over everything
    int panel_screen_x = 0;                // the panel's top-left corner on the screen
    int panel_screen_y = 0;
    std::function<void(const platform::Rect&)> restore_screen;  // recompose a screen area
    ModalPoll poll;                        // the kit's poll; set whenever `backend` is
};

// The value handed to and taken from a control: whole numbers (Integer,
// Long, indices, states), reals (Double, Single) and text (String, text
// messages, text boxes, list box items).
using ControlValue = std::variant<long long, double, std::string>;

struct InputOutcome {
    bool handled = false;  // the control used the key or press
    bool report = false;   // the control's event is to be reported by its mode
};

// Computes control_rect, label_rect and the type's computed rectangles from
// the converted position, the fonts and the size fields.
void lay_out_control(uir::ControlRecord& control, const ControlEnv& env);
// The same, laying out graphs and strip charts with their run-time data
// (created here when `state.graph` is still empty).
void lay_out_control(uir::ControlRecord& control, ControlState& state, const ControlEnv& env);

// The font of a slot of the panel's fonts.
inline const platform::Font& font_of(const ControlEnv& env, int slot) { return env.draw.fonts.slot(slot); }

// The width of the control's label text in its label_font (for a command
// button with a visible_width, that many characters); 0 without a label.
int label_width(const uir::ControlRecord& control, const platform::FontSet& fonts);

// Draws the label and the body. `full` repaints everything; otherwise only
// what differs from the drawn-state fields. `focused`: the control has the
// input focus and its panel is active (inverted label, cursor, arrows).
void draw_control(const ControlEnv& env, uir::ControlRecord& control, ControlState& state, bool full,
                  bool focused);

// Enabled, not hidden, not DisplayOnly (list boxes in any mode), graphs only with cursors.
bool can_take_focus(const uir::ControlRecord& control);

// Called when the control receives the focus (entry controls: cursor and
// scroll 0, text marked for replacement).
void focus_arrived(uir::ControlRecord& control, ControlState& state);
// Called after an entry control reported its event: cursor and scroll back to 0.
void event_reported(const ControlEnv& env, uir::ControlRecord& control, ControlState& state);

// A key for the focused control, after the kit has handled Tab, Enter,
// shortcuts and mnemonics.
InputOutcome control_key(const ControlEnv& env, uir::ControlRecord& control, ControlState& state,
                         std::uint16_t key);
// A left-button press at (x, y) in panel coordinates inside the control;
// tracks the mouse until release where the type needs it.
InputOutcome control_mouse_press(const ControlEnv& env, uir::ControlRecord& control, ControlState& state,
                                 int x, int y);
// The 100 ms inverted flash of an operated command button.
void flash_control(const ControlEnv& env, const uir::ControlRecord& control);

// Ok, ValueOutOfRange or WrongControlType.
KitResult set_value(const ControlEnv& env, uir::ControlRecord& control, ControlState& state, const ControlValue& value);
KitResult get_value(const uir::ControlRecord& control, const ControlState& state, ControlValue& value);
KitResult reset_value(const ControlEnv& env, uir::ControlRecord& control, ControlState& state);

// The check of one entry control before a validated event: empty text
// (bit 4 of limit_flags), conversion, current_value stored when valid.
bool check_entry(uir::ControlRecord& control);

// A short text of the control's value for the state dump ("" where none).
std::string value_text(const uir::ControlRecord& control, const ControlState& state);

}  // namespace endplate::ui
