// Layout: the rectangles of every control type, computed from the control's
// converted position, its fonts and the size fields of its attributes.

#include <cmath>

#include "ui/controls/control/control_helpers.h"
#include "ui/controls/graph/graph.h"

namespace endplate::ui {

using platform::Rect;
using uir::ControlType;

namespace detail {

// The result starts at 0, so an empty list or nothing but empty texts gives 0 and callers need no
// special case.
int widest(const platform::Font& font, std::initializer_list<std::string_view> texts) {
    int w = 0;
    for (std::string_view t : texts) w = std::max(w, font.text_width(t));
    return w;
}

// Works back from list_rect, so lay_out_list_box must have run first. Example: list_rect {10, 10,
// 89, 89}, ch 16 and aspect 1 give r = 92, t = 7, b = 92 and w = 16; the up arrow takes rows 8 to
// 26, the track 27 to 72 and the down arrow 73 to 91.
ScrollBar list_box_scroll_bar(const uir::ListBoxAttributes& list, int ch, double aspect) {
    // The list's control_rect before it grew by the bar: list_rect lies 3
    // pixels inside it.
    const int r = list.list_rect.right + 3;
    const int t = list.list_rect.top - 3;
    const int b = list.list_rect.bottom + 3;
    const int w = static_cast<int>(aspect * ch);
    ScrollBar bar;
    bar.bar = {r, t + 1, r + w - 1, b - 1};
    bar.up = {r, t + 1, r + w - 1, t + ch + 3};
    bar.down = {r, b - ch - 3, r + w - 1, b - 1};
    bar.track = {r, t + ch + 4, r + w - 1, b - ch - 4};
    // The rows inside the track less one at each end: 73 - 27 - 2 = 44 in the example above. A
    // thumb of 16 rows then has a travel of 28.
    const int inner = (b - ch - 3) - (t + ch + 4) - 2;
    const int thumb_height = std::min(ch, inner);
    bar.inner_top = bar.track.top + 1;
    bar.travel = std::max(0, inner - thumb_height);
    // In a list too low or a bar too narrow for a thumb, the thumb rectangle keeps its initial
    // value; travel is already 0 when no inner row is left.
    if (thumb_height <= 0 || w < 3) return bar;
    int top = bar.inner_top;
    if (list.item_count > 1) {
        const int selected = std::clamp<int>(list.selected_item, 0, list.item_count - 1);
        // Multiplying before dividing keeps the fraction: with a travel of 28 and 5 items, item 2
        // stands 28 * 2 / 4 = 14 rows down and item 4 at the very end. The test for more than one
        // item keeps the divisor above zero.
        top += static_cast<int>(static_cast<std::int32_t>(bar.travel) * selected / (list.item_count - 1));
    }
    bar.thumb = {r + 1, top, r + w - 2, top + thumb_height - 1};
    return bar;
}

// Moves the selection by d and changes only the fields; the caller redraws. The window moves by
// the same d, and only when the selection would leave it. Example: 20 items, 5 rows, top 0,
// selection 3 and d = 4 give selection 7 and top 4, so rows 4 to 8 are shown.
void list_box_move(uir::ListBoxAttributes& list, int d) {
    const int count = list.item_count;
    // The inner max keeps the upper bound at 0 for an empty list, because std::clamp requires that
    // its bounds are not reversed.
    int selected = std::clamp(list.selected_item + d, 0, std::max(0, count - 1));
    int top = list.top_item;
    if (selected < top || selected >= top + list.row_count) top += d;
    top = std::clamp(top, 0, std::max(0, count - list.row_count));
    list.selected_item = static_cast<std::int16_t>(selected);
    list.top_item = static_cast<std::int16_t>(top);
}

}  // namespace detail

using namespace detail;

// A visible_width of 0 means that the text is measured. Otherwise a command button has a fixed
// width in character cells, even without a label.
int label_width(const uir::ControlRecord& control, const platform::FontSet& fonts) {
    const platform::Font& font = fonts.slot(control.label_font);
    if (is_type(control, ControlType::CommandButton)) {
        const auto* button = std::get_if<uir::CommandButtonAttributes>(&control.attributes);
        if (button && button->visible_width != 0) return button->visible_width * font.cell_width();
    }
    return control.label ? font.text_width(*control.label) : 0;
}

namespace {

void lay_out_label(uir::ControlRecord& c, const ControlEnv& env) {
    // A command button's label is its face, laid out even when empty; a
    // decoration's label position holds its frame's size.
    if ((!c.label && !is_type(c, ControlType::CommandButton)) || is_type(c, ControlType::Decoration)) {
        // Cleared rather than left alone, so that no rectangle of an earlier layout remains.
        c.label_rect = {};
        return;
    }
    const int height = font_of(env, c.label_font).height();
    c.label_rect = to_rect16(Rect{c.label_x - 3, c.label_y - 1, c.label_x + label_width(c, env.draw.fonts) + 1,
                                  c.label_y + height});
}

// Rectangles include their right and bottom edges, so +2 leaves the same 3 pixel margin as -3 on
// the other side. Ten characters of 8 by 16 at (100, 50) give {97, 47, 182, 68}.
Rect lay_out_entry(const uir::EntryAttributes& e, const ControlEnv& env, int x, int y) {
    const platform::Font& f = font_of(env, e.font);
    return {x - 3, y - 3, x + f.cell_width() * e.visible_width + 2, y + f.height() + 2};
}

// The two halves lie one above the other, each two cells wide and one high. body_rect is stored
// before the labels widen the rectangle, so it covers the switch alone while the returned one
// covers the labels too.
Rect lay_out_switch(uir::BinarySwitchAttributes& s, const ControlEnv& env, int x, int y) {
    const platform::Font& f = font_of(env, s.font);
    const int cw = f.cell_width(), ch = f.height();
    const int l = x + 8, r = l + 2 * cw - 1;
    s.upper_rect = to_rect16({l, y, r, y + ch - 1});
    s.lower_rect = to_rect16({l, y + ch, r, y + 2 * ch - 1});
    Rect body = Rect{l, y, r, y + 2 * ch - 1}.grown(2);
    s.body_rect = to_rect16(body);
    const std::string& on = text_of(s.on_label);
    const std::string& off = text_of(s.off_label);
    // Reserves exactly the widest label's columns, the last of them at x.
    if (!on.empty() || !off.empty()) body.left = x - widest(f, {on, off}) + 1;
    return body;
}

Rect lay_out_slide(uir::SlideAttributes& s, const ControlEnv& env, int x, int y) {
    const platform::Font& f = font_of(env, s.font);
    const int cw = f.cell_width(), ch = f.height();
    // One text row for each item. The track is stored before its left edge is moved out to make
    // room for the item labels, so track_rect never includes them.
    Rect track{x + 2, y, x + 2 + 2 * cw - 1, y + ch * s.item_count - 1};
    s.track_rect = to_rect16(track);
    int w = 0;
    for (const uir::ItemEntry& item : s.items) w = std::max(w, f.text_width(text_of(item.item_label)));
    track.left = x - w + 1;
    return track;
}

Rect lay_out_ring(uir::RingAttributes& ring, const ControlEnv& env, int x, int y) {
    const platform::Font& f = font_of(env, ring.font);
    const int cw = f.cell_width(), ch = f.height();
    const int a = x - 4, b = a - cw - 6, h = ch / 2;
    // Keeps both arrows equally high for even and odd fonts. With ch = 16 they take y - 2 to y + 7
    // and y + 8 to y + 17; with ch = 15 they take y - 2 to y + 7 and y + 7 to y + 16, sharing the
    // middle row.
    const int e = ch % 2 == 0 ? y + h - 1 : y + h;
    ring.up_arrow_rect = to_rect16({b, y - 2, a, e});
    ring.down_arrow_rect = to_rect16({b, y + h, a, e + h + 2});
    const Rect text{a + 1, y - 2, x + cw * ring.visible_width + 2, e + h + 2};
    ring.text_rect = to_rect16(text);
    return {b - 1, text.top - 1, text.right + 1, text.bottom + 1};
}

Rect lay_out_numeric_bar(uir::NumericBarAttributes& bar, const ControlEnv& env, int x, int y) {
    const platform::Font& f = font_of(env, bar.font);
    const Rect well{x, y - 1, x + 20, y + bar.bar_height - 2};
    bar.bar_rect = to_rect16(well);
    Rect r = well;
    if (bar.bar_flags & uir::bar_scale_labels)
        r.left -= widest(f, {text_of(bar.top_label), text_of(bar.bottom_label)}) + 4;
    if (bar.bar_flags & uir::bar_readout) {
        r.bottom += f.height() + 4;
        // The readout ends at the well's right edge and grows to the left, so a wide number can
        // reach further out than the scale labels. That is why the control's left edge is the
        // smaller of the two.
        const Rect readout{x + 20 - f.cell_width() * bar.visible_width - 3, well.bottom + 3, x + 20, r.bottom};
        bar.readout_rect = to_rect16(readout);
        r.left = std::min(r.left, readout.left);
    } else {
        bar.readout_rect = {};
    }
    return r;
}

Rect lay_out_message(uir::TextMessageAttributes& m, const ControlEnv& env, int x, int y) {
    const platform::Font& f = font_of(env, m.font);
    // This cuts the stored text itself, not just what is shown: a later layout with a larger
    // visible_width does not bring the rest back.
    if (m.visible_width != 0 && m.text && m.text->size() > m.visible_width) m.text->resize(m.visible_width);
    const std::string& text = text_of(m.text);
    const int w = (m.visible_width != 0 || text.empty()) ? f.cell_width() * m.visible_width : f.text_width(text);
    Rect r{x, y, x + w - 1, y + f.height() - 1};
    // For a centred message x is the middle, not the left edge: a width of 80 at x = 200 covers
    // 160 to 239.
    if (m.message_flags & uir::message_centred) r = r.moved(-(w / 2), 0);
    if (m.message_flags & uir::message_framed) r = r.grown(2);
    return r;
}

Rect lay_out_list_box(uir::ListBoxAttributes& list, const ControlEnv& env, int x, int y) {
    const platform::Font& f = font_of(env, list.font);
    const int ch = f.height();
    Rect r{x - 3, y - 3, x + f.cell_width() * list.visible_width + 2, y + ch * list.row_count + 2};
    // list_rect must be taken before the next statement adds the bar's width, since
    // list_box_scroll_bar finds the bar's left edge from it. That function computes the width with
    // the same aspect * ch, so the two have to change together.
    list.list_rect = to_rect16({x, y, r.right - 3, r.bottom - 3});
    r.right += static_cast<int>(env.draw.display.aspect * ch);
    return r;
}

Rect lay_out_text_box(uir::TextBoxAttributes& box, const ControlEnv& env, int x, int y) {
    const platform::Font& f = font_of(env, box.font);
    const int ch = f.height();
    const Rect r{x - 3, y - 3, x + f.cell_width() * box.visible_width + 2, y + ch * box.row_count + 2};
    // Every row but the first. With a single row the rectangle is empty, its bottom lying above
    // its top.
    box.scroll_rect = to_rect16({x, y + ch, r.right - 3, r.bottom - 3});
    return r;
}

void lay_out(uir::ControlRecord& c, ControlState* state, const ControlEnv& env) {
    const int type = c.control_type;
    if (!uir::known_control_type(c.control_type)) return;
    lay_out_label(c, env);
    const int x = c.control_x, y = c.control_y;
    Rect r{};
    auto& a = c.attributes;
    switch (static_cast<ControlType>(type)) {
        case ControlType::EntryControl:
            if (auto* e = std::get_if<uir::EntryAttributes>(&a)) r = lay_out_entry(*e, env, x, y);
            break;
        case ControlType::BinarySwitch:
            if (auto* s = std::get_if<uir::BinarySwitchAttributes>(&a)) r = lay_out_switch(*s, env, x, y);
            break;
        case ControlType::Slide:
            if (auto* s = std::get_if<uir::SlideAttributes>(&a)) r = lay_out_slide(*s, env, x, y);
            break;
        case ControlType::Ring:
            if (auto* s = std::get_if<uir::RingAttributes>(&a)) r = lay_out_ring(*s, env, x, y);
            break;
        case ControlType::CommandButton:
            r = to_rect(c.label_rect).grown(4);
            break;
        case ControlType::Led:
        case ControlType::ToggleButton: {
            const int ch = font_of(env, c.label_font).height();
            r = {x, y, x + static_cast<int>(env.draw.display.aspect * ch - 1), y + ch - 1};
            break;
        }
        case ControlType::NumericBar:
            if (auto* s = std::get_if<uir::NumericBarAttributes>(&a)) r = lay_out_numeric_bar(*s, env, x, y);
            break;
        case ControlType::TextMessage:
            if (auto* s = std::get_if<uir::TextMessageAttributes>(&a)) r = lay_out_message(*s, env, x, y);
            break;
        case ControlType::ListBox:
            if (auto* s = std::get_if<uir::ListBoxAttributes>(&a)) r = lay_out_list_box(*s, env, x, y);
            break;
        case ControlType::Picture:
            if (auto* s = std::get_if<uir::PictureAttributes>(&a))
                r = {x, y, x + s->image_width - 1, y + s->image_height - 1};
            break;
        case ControlType::TextBox:
            if (auto* s = std::get_if<uir::TextBoxAttributes>(&a)) r = lay_out_text_box(*s, env, x, y);
            break;
        case ControlType::Decoration:
            r = {x, y, x + c.label_x, y + c.label_y};
            break;
        case ControlType::Graph:
        case ControlType::StripChart:
            if (uir::graph_part(a)) {
                if (state) {
                    if (!state->graph) state->graph = make_graph_runtime(c);
                    lay_out_graph(c, *state->graph, env);
                } else {
                    auto runtime = make_graph_runtime(c);
                    lay_out_graph(c, *runtime, env);
                }
            }
            return;  // the graph layout sets control_rect itself
    }
    c.control_rect = to_rect16(r);
}

}  // namespace

void lay_out_control(uir::ControlRecord& control, const ControlEnv& env) { lay_out(control, nullptr, env); }

void lay_out_control(uir::ControlRecord& control, ControlState& state, const ControlEnv& env) {
    lay_out(control, &state, env);
}

}  // namespace endplate::ui
