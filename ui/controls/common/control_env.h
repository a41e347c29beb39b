#pragma once

// What every control type's operations receive: the environment a control
// draws and reads input through, the run-time state the kit keeps beside
// each control record, the values handed to and taken from controls, and
// what a key or press came to.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <variant>

#include "platform/backends/backend.h"
#include "ui/controls/common/draw_context.h"
#include "ui/controls/common/modal_poll.h"
#include "ui/resource/records.h"

namespace endplate::ui {

struct GraphRuntime;  // graphs and strip charts keep it; ui/controls/graph/graph.h

// Editing state of an entry control.
struct EntryEditState {
    int cursor = 0;            // character position, 0 to max_length - 1
    int scroll = 0;            // first character shown
    bool insert_mode = true;   // F10 switches to overwrite
    bool replace_mark = false; // set when the focus arrives: typing at 0 blanks the text first
    bool edited = false;       // text changed since the focus arrived or the last report
    // current_value holds the value of the text shown, as the value check
    // converted it; any change of the text clears this.
    bool value_checked = false;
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

inline bool is_type(const uir::ControlRecord& c, uir::ControlType t) {
    return c.control_type == static_cast<std::uint16_t>(t);
}

// The font of a slot of the panel's fonts.
inline const platform::Font& font_of(const ControlEnv& env, int slot) { return env.draw.fonts.slot(slot); }

// The text of an optional block ("" when absent).
inline const std::string& text_of(const uir::BlockText& text) {
    static const std::string empty;
    return text ? *text : empty;
}

}  // namespace endplate::ui
