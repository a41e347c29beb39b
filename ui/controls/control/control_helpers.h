#pragma once

// Helpers shared by the control operations' source files.

#include <algorithm>
#include <initializer_list>
#include <string>
#include <string_view>

#include "platform/geometry.h"
#include "ui/controls/control/control_ops.h"
#include "ui/controls/common/rectangles.h"

namespace endplate::ui::detail {

// The widest of the texts in `font`.
int widest(const platform::Font& font, std::initializer_list<std::string_view> texts);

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

// Case-insensitive search for the next text after `from` (cyclically) whose
// first non-blank character is `c`; -1 when none.
template <class TextAt>
int next_starting_with(int count, int from, unsigned char c, TextAt text_at);

// Draws the control again where its state changed, if it has been drawn
// since its panel was shown, with the focus mark it last had.
void redraw(const ControlEnv& env, uir::ControlRecord& control, ControlState& state);

// The number of items a slide or ring can really show.
template <class Attr>
int usable_items(const Attr& attr) {
    return std::min<int>(attr.item_count, static_cast<int>(attr.items.size()));
}

inline bool is_type(const uir::ControlRecord& c, uir::ControlType t) {
    return c.control_type == static_cast<std::uint16_t>(t);
}

// Draws the popup list of a ring over the screen and lets the user choose;
// the chosen index, or -1 when cancelled or impossible.
int run_ring_popup(const ControlEnv& env, const uir::RingAttributes& ring);

// ---------------------------------------------------------------------------

template <class TextAt>
int next_starting_with(int count, int from, unsigned char c, TextAt text_at) {
    auto lower = [](unsigned char ch) { return (ch >= 'A' && ch <= 'Z') ? static_cast<unsigned char>(ch + 32) : ch; };
    for (int step = 1; step <= count; ++step) {
        int i = ((from + step) % count + count) % count;
        std::string_view t = text_at(i);
        std::size_t p = t.find_first_not_of(' ');
        if (p != std::string_view::npos && lower(static_cast<unsigned char>(t[p])) == lower(c)) return i;
    }
    return -1;
}

}  // namespace endplate::ui::detail
