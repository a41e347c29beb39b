// Drawing of the control types, in full or only where the drawn-state
// fields show a change.

#include <algorithm>
#include <variant>
#include <vector>

#include "ui/controls/control/control_helpers.h"
#include "ui/controls/common/painter.h"
#include "ui/controls/graph/graph.h"
#include "ui/resource/pcx.h"
#include "ui/resource/regular_file.h"
#include "ui/controls/common/number_text.h"

namespace endplate::ui {

using platform::Rect;
using platform::TextAlign;
using uir::ControlType;
using namespace detail;

namespace {

// Labels and captions of disabled controls are drawn in dark grey.
constexpr int dimmed_colour = 8;

void draw_label(Painter& p, const ControlEnv& env, const uir::ControlRecord& c, bool focused) {
    // A command button paints its label on its own face in draw_button, and a decoration shows
    // none.
    if (!c.label || is_type(c, ControlType::CommandButton) || is_type(c, ControlType::Decoration)) return;
    const int background = p.background();
    // Focus swaps the colours: the rectangle takes the label's colour and the text the
    // background's. Without focus the rectangle is filled with the background, which also wipes an
    // earlier highlight.
    const int fill = focused ? p.colour(c.label_colour) : background;
    const Rect r = to_rect(c.label_rect);
    if (c.control_flags & uir::control_label_box)
        p.box(r, true, fill);
    else
        p.fill(r, fill);
    const bool enabled = c.control_flags & uir::control_enabled;
    // Focus comes before dimming, so a focused label is drawn in the background colour even if the
    // control is disabled.
    const int ink = focused ? background : enabled ? p.colour(c.label_colour) : dimmed_colour;
    p.text(font_of(env, c.label_font), c.label_x, c.label_y, *c.label, ink);
}

// --- entry control ---------------------------------------------------------

void draw_entry(Painter& p, const ControlEnv& env, const uir::ControlRecord& c, const uir::EntryAttributes& e,
                const ControlState& state, bool focused) {
    const Rect r = to_rect(c.control_rect);
    // An entry has no drawn state to compare, so each call paints it whole, and this box wipes the
    // old text and cursor.
    p.box(r, false, p.colour(e.background_colour));
    const platform::Font& f = font_of(env, e.font);
    // The text ends at the first null. If there is none, find gives npos and substr takes the
    // whole buffer.
    std::string text = e.text_buffer.substr(0, e.text_buffer.find('\0'));
    // Pads with spaces up to max_length and never shortens, so a cursor behind the last character
    // still has a cell to stand on: "abc" with max_length 8 gains five spaces.
    text.resize(std::max<std::size_t>(text.size(), e.max_length), ' ');
    // Held at or before the last character; an empty text gives 0.
    const int scroll = std::clamp(state.entry.scroll, 0, std::max(0, static_cast<int>(text.size()) - 1));
    // With scroll 3 and visible_width 4, "abcdefgh" shows "defg".
    const std::string shown = text.substr(std::min<std::size_t>(scroll, text.size()), e.visible_width);
    ClipScope clip(p, r.grown(-1));
    p.text(f, c.control_x, c.control_y, shown, p.colour(e.text_colour));
    if (focused && uir::control_mode(c.control_flags) != uir::ControlMode::DisplayOnly) {
        // The cursor counts from the start of the text, so the scroll is taken off: cursor 5 with
        // scroll 3 falls on visible cell 2. The clamp keeps it inside the visible part.
        const int cursor = std::clamp(state.entry.cursor - scroll, 0, std::max(0, e.visible_width - 1));
        const int left = c.control_x + f.text_width(std::string_view(shown).substr(0, cursor));
        // Inverts what is already on the screen, so it has to follow the text.
        p.invert({left, c.control_y, left + f.cell_width() - 1, c.control_y + f.height() - 1});
    }
}

// --- binary switch ---------------------------------------------------------

void draw_lever(Painter& p, const uir::BinarySwitchAttributes& s) {
    // A non-zero state puts the lever in the upper half. Both halves are painted each time, so the
    // old position need not be known.
    const Rect on = to_rect(s.state ? s.upper_rect : s.lower_rect);
    const Rect off = to_rect(s.state ? s.lower_rect : s.upper_rect);
    p.fill(off, p.colour(s.body_colour));
    p.box(on, true, p.colour(s.lever_colour));
    const int middle = on.top + on.height() / 2;
    p.line(on.left + 1, middle, on.right - 1, middle, p.dark());
}

void draw_switch(Painter& p, const ControlEnv& env, const uir::ControlRecord& c, uir::BinarySwitchAttributes& s,
                 bool full) {
    if (full) {
        const platform::Font& f = font_of(env, s.font);
        const int ink = p.colour(s.text_colour);
        p.box(to_rect(s.body_rect), false, p.colour(s.body_colour));
        p.text_aligned(f, c.control_x, c.control_y, TextAlign::Right, text_of(s.on_label), ink);
        p.text_aligned(f, c.control_x, c.control_y + f.height(), TextAlign::Right, text_of(s.off_label), ink);
    }
    // The lever goes over the body, so in a full drawing it must come after the body box.
    if (full || s.drawn_state != s.state) draw_lever(p, s);
    s.drawn_state = s.state;
}

// --- slide -----------------------------------------------------------------

Rect slide_groove(const Rect& track) {
    // The middle third of the track: a width of 30 gives columns 10 to 19 from its left edge.
    const int w = track.width();
    return {track.left + w / 3, track.top, track.left + 2 * w / 3 - 1, track.bottom};
}

Rect slide_marker(const Rect& track, int ch, int index) {
    // Each item has a band one text line high, and the marker stays inside it. With ch = 16, index
    // 2 covers rows 34 to 44 below the track's top, and index 3 starts at 50, so neighbours do not
    // touch.
    return {track.left, track.top + ch * index + 2, track.right, track.top + ch * (index + 1) - 4};
}

void draw_groove(Painter& p, const Rect& track) {
    const Rect g = slide_groove(track);
    p.edge(g, false);
    p.box(g.grown(-1), false, 0);
}

void draw_marker(Painter& p, const Rect& m, int colour) {
    p.box(m, true, colour);
    const int middle = m.top + m.height() / 2;
    p.line(m.left + 1, middle, m.right - 1, middle, p.dark());
}

void draw_slide(Painter& p, const ControlEnv& env, const uir::ControlRecord& c, uir::SlideAttributes& s, bool full) {
    const platform::Font& f = font_of(env, s.font);
    const int ch = f.height();
    const Rect track = to_rect(s.track_rect);
    // Items at or beyond this count are neither labelled nor given a marker.
    const int count = usable_items(s);
    if (full) {
        const int ink = p.colour(s.text_colour);
        for (int i = 0; i < count; ++i)
            p.text_aligned(f, c.control_x, c.control_y + ch * i, TextAlign::Right, text_of(s.items[i].item_label),
                           ink);
        draw_groove(p, track);
    } else if (s.drawn_state != s.state && s.drawn_state < count) {
        // Moves the marker without repainting the track: the old one is wiped and the groove
        // behind it restored. The clip holds draw_groove to that spot. An old state outside the
        // items left no marker to wipe.
        const Rect old = slide_marker(track, ch, s.drawn_state);
        p.fill(old, p.background());
        ClipScope clip(p, old);
        draw_groove(p, track);
    }
    // Must follow the wiping of the old marker. A state outside the items draws nothing but is
    // still recorded as drawn.
    if ((full || s.drawn_state != s.state) && s.state < count) draw_marker(p, slide_marker(track, ch, s.state), p.colour(s.marker_colour));
    s.drawn_state = s.state;
}

// --- ring ------------------------------------------------------------------

void draw_ring_label(Painter& p, const ControlEnv& env, const uir::ControlRecord& c, const uir::RingAttributes& r) {
    const Rect box = to_rect(r.text_rect);
    // Clears the inside only, leaving the frame that the full drawing made. This comes before the
    // range test, so a state outside the items shows an empty box.
    p.fill(box.grown(-1), p.colour(r.background_colour));
    if (r.state >= usable_items(r)) return;
    std::string label = text_of(r.items[r.state].item_label);
    if (label.size() > r.visible_width) label.resize(r.visible_width);
    ClipScope clip(p, box.grown(-1));
    p.text(font_of(env, r.font), c.control_x, c.control_y, label, p.colour(r.text_colour));
}

void draw_ring(Painter& p, const ControlEnv& env, const uir::ControlRecord& c, uir::RingAttributes& r, bool full) {
    if (full) {
        const int background = p.colour(r.background_colour);
        const Rect up = to_rect(r.up_arrow_rect), down = to_rect(r.down_arrow_rect);
        p.edge(to_rect(c.control_rect), true);
        // One box behind both arrows, from the top of the upper to the bottom of the lower, so it
        // must be painted before them.
        p.box({up.left, up.top, up.right, down.bottom}, false, background);
        p.box(to_rect(r.text_rect), false, background);
        triangle(p, up, true, p.colour(r.text_colour));
        triangle(p, down, false, p.colour(r.text_colour));
    }
    // The state shows only in the text, so frame and arrows are left to the full drawing.
    if (full || r.drawn_state != r.state) draw_ring_label(p, env, c, r);
    r.drawn_state = r.state;
}

// --- command button --------------------------------------------------------

void draw_button(Painter& p, const ControlEnv& env, const uir::ControlRecord& c,
                 const uir::CommandButtonAttributes& b, bool focused) {
    const Rect r = to_rect(c.control_rect);
    const int face = p.colour(b.face_colour);
    p.box(r, true, face);
    p.box(r.grown(-2), true, face);
    // Has to come after the face, which would cover the highlight.
    if (focused) p.fill(to_rect(c.label_rect), p.colour(c.label_colour));
    if (!c.label) return;
    const platform::Font& f = font_of(env, c.label_font);
    const bool enabled = c.control_flags & uir::control_enabled;
    const int ink = focused ? face : enabled ? p.colour(c.label_colour) : dimmed_colour;
    // The centre lies half the visible width to the right of label_x: label_x 100, 8-pixel cells
    // and width 10 give 140. Multiplying before halving keeps odd widths exact, as width 5 gives
    // 20 and not 16. A width of 0 means plain text from label_x.
    if (b.visible_width != 0)
        p.text_aligned(f, c.label_x + f.cell_width() * b.visible_width / 2, c.label_y, TextAlign::Centre, *c.label,
                       ink);
    else
        p.text(f, c.label_x, c.label_y, *c.label, ink);
}

// --- LED and toggle button -------------------------------------------------

void draw_led(Painter& p, const uir::ControlRecord& c, uir::LedAttributes& led, bool full) {
    if (full || led.drawn_state != led.state) {
        const Rect r = to_rect(c.control_rect);
        const int on = p.colour(led.on_colour), off = p.colour(led.off_colour);
        // The ellipse leaves the corners of the rectangle free, so they are filled first.
        p.fill(r, p.background());
        if (led.state) {
            p.ellipse(r, on, true);
        } else {
            // Covers the lit disc before the outline is drawn.
            p.ellipse(r, p.background(), true);
            p.ellipse(r, off, false);
        }
        const int inset = r.width() / 5;
        // A lit LED gets its highlight in 15, or in 0 when the LED's own colour is 15 and would
        // hide it. Unlit, the arc takes the off colour like the outline.
        const int highlight = led.state ? (on == 15 ? 0 : 15) : off;
        p.arc(r.grown(-inset), 90.0, 160.0, highlight);
    }
    led.drawn_state = led.state;
}

void draw_toggle(Painter& p, const ControlEnv& env, const uir::ControlRecord& c, uir::ToggleButtonAttributes& t,
                 bool full) {
    if (full || t.drawn_state != t.state) {
        const Rect r = to_rect(c.control_rect);
        // Covers the whole rectangle, so the inner box of the pressed state vanishes without a
        // separate wipe.
        p.box(r, t.state == 0, p.colour(t.face_colour));
        if (t.state) {
            const int q = r.height() / 4;
            // The side inset is scaled by the display's aspect so that it looks as wide as the
            // vertical one where pixels are not square. A height of 20 gives q = 5, and an aspect
            // of 1.5 makes qx = 7 after truncation.
            const int qx = static_cast<int>(q * env.draw.display.aspect);
            p.box({r.left + qx, r.top + q, r.right - qx, r.bottom - q}, true, p.colour(t.inner_colour));
        }
    }
    t.drawn_state = t.state;
}

// --- numeric bar -----------------------------------------------------------

void draw_readout(Painter& p, const ControlEnv& env, const uir::NumericBarAttributes& bar) {
    const Rect r = to_rect(bar.readout_rect);
    const int background = p.colour(bar.background_colour);
    p.box(r, false, background);
    std::string text;
    // A value out of range shows as a row of signs instead of a number: width 5 gives "+++++". If
    // both flags are set, above the maximum wins.
    if (bar.bar_flags & uir::bar_above_maximum)
        text.assign(bar.visible_width, '+');
    else if (bar.bar_flags & uir::bar_below_minimum)
        text.assign(bar.visible_width, '-');
    else
        text = format_value(bar.data_type, bar.current_value, 0, bar.precision, bar.visible_width);
    ClipScope clip(p, r.grown(-1));
    p.text(font_of(env, bar.font), r.left + 2, r.top + 1, text, p.colour(bar.text_colour));
}

void draw_numeric_bar(Painter& p, const ControlEnv& env, const uir::ControlRecord& c, uir::NumericBarAttributes& bar,
                      bool full) {
    const Rect well = to_rect(bar.bar_rect);
    const int x = c.control_x, y = c.control_y;
    const int bottom = well.bottom;
    if (full) {
        p.box(well, false, p.colour(bar.background_colour));
        if (bar.bar_flags & uir::bar_scale_labels) {
            const platform::Font& f = font_of(env, bar.font);
            const int ink = p.colour(bar.text_colour);
            p.text_aligned(f, x - 4, y, TextAlign::Right, text_of(bar.top_label), ink);
            p.text_aligned(f, x - 4, y + bar.bar_height - 2 - f.height() + 1, TextAlign::Right,
                           text_of(bar.bottom_label), ink);
        }
        // fill_offset runs upward from the bottom of the well, so it is negative for any visible
        // fill: with bottom 200 and -50, rows 150 to 199 are filled. Zero leaves the well empty.
        if (bar.fill_offset < 0) p.fill({x + 1, bottom + bar.fill_offset, x + 19, bottom - 1}, p.colour(bar.fill_colour));
    } else if (bar.fill_offset < bar.drawn_fill) {
        // The bar grew, so only the new strip is painted. With bottom 200, going from -50 to -80
        // fills rows 120 to 149.
        p.fill({x + 1, bottom + bar.fill_offset, x + 19, bottom + bar.drawn_fill - 1}, p.colour(bar.fill_colour));
    } else if (bar.fill_offset > bar.drawn_fill) {
        // The bar shrank: the strip above the new top goes back to the background colour. Going
        // from -80 to -50 clears the same rows 120 to 149.
        p.fill({x + 1, bottom + bar.drawn_fill, x + 19, bottom + bar.fill_offset - 1}, p.colour(bar.background_colour));
    }
    // The readout has a flag of its own because a value can change without moving the fill by a
    // whole pixel.
    if ((bar.bar_flags & uir::bar_readout) && (full || (bar.bar_flags & uir::bar_redraw_readout)))
        draw_readout(p, env, bar);
    bar.drawn_fill = bar.fill_offset;
    // The request is used up, even if the bar shows no readout. The cast is needed because ~
    // widens the flag to int.
    bar.bar_flags &= static_cast<std::uint8_t>(~uir::bar_redraw_readout);
}

// --- text message ----------------------------------------------------------

void draw_message(Painter& p, const ControlEnv& env, const uir::ControlRecord& c, uir::TextMessageAttributes& m) {
    const Rect r = to_rect(c.control_rect);
    // Wipes the old text, which a shorter new one would not cover. The flag is cleared at once, so
    // the wipe happens once per request; the text itself is painted on every call.
    if (m.message_flags & uir::message_erase_pending) p.fill(r, p.background());
    m.message_flags &= static_cast<std::uint8_t>(~uir::message_erase_pending);
    if (m.message_flags & uir::message_framed) p.edge(r, true);
    // Glyph-by-glyph painting leaves the pixels around the glyphs alone;
    // ordinary text output paints the character cells.
    const int background = (m.message_flags & uir::message_painted_by_pixel) ? -1 : p.background();
    const TextAlign align = (m.message_flags & uir::message_centred) ? TextAlign::Centre : TextAlign::Left;
    p.text_aligned(font_of(env, m.font), c.control_x, c.control_y, align, text_of(m.text), p.colour(m.text_colour),
                   background);
}

// --- list box --------------------------------------------------------------

void draw_list_row(Painter& p, const ControlEnv& env, const uir::ControlRecord& c, const uir::ListBoxAttributes& l,
                   int row) {
    // Callers may pass the row of an item scrolled out of view: item 2 with top_item 5 gives row
    // -3, which is ignored.
    if (row < 0 || row >= l.row_count) return;
    const platform::Font& f = font_of(env, l.font);
    const Rect list = to_rect(l.list_rect);
    const Rect r{list.left, list.top + f.height() * row, list.right, list.top + f.height() * (row + 1) - 1};
    // Cleared before the item is looked up, so rows past the last item come out blank.
    p.fill(r, p.colour(l.background_colour));
    const int item = l.top_item + row;
    // The smaller of the stated count and the texts really held, so the index below stays inside
    // the vector.
    const int count = std::min<int>(l.item_count, static_cast<int>(l.item_texts.size()));
    if (item < 0 || item >= count) return;
    std::string text = text_of(l.item_texts[static_cast<std::size_t>(item)]);
    if (text.size() > l.visible_width) text.resize(l.visible_width);
    ClipScope clip(p, r);
    p.text(f, list.left, r.top, text, p.colour(l.text_colour));
    // The selection is an inversion, correct only because the row has just been painted afresh;
    // inverting an already inverted row would undo it. A display-only list shows no selection.
    if (item == l.selected_item && uir::control_mode(c.control_flags) != uir::ControlMode::DisplayOnly) p.invert(r);
}

void draw_track(Painter& p, const ScrollBar& bar, const uir::ListBoxAttributes& l) {
    p.box(bar.track, false, p.colour(l.background_colour));
    if (!bar.thumb.empty()) p.box(bar.thumb, true, p.colour(l.text_colour));
}

void draw_list_box(Painter& p, const ControlEnv& env, const uir::ControlRecord& c, uir::ListBoxAttributes& l,
                   bool full) {
    const int ch = font_of(env, l.font).height();
    const ScrollBar bar = list_box_scroll_bar(l, ch, env.draw.display.aspect);
    const int background = p.colour(l.background_colour);
    if (full) {
        p.edge(to_rect(c.control_rect), true);
        p.box(to_rect(l.list_rect).grown(2), false, background);
        p.fill(bar.bar, background);
        p.box(bar.up, true, background);
        p.box(bar.down, true, background);
        triangle(p, bar.up, true, p.colour(l.text_colour));
        triangle(p, bar.down, false, p.colour(l.text_colour));
    }
    // A new top item moves every row, so all are painted. If only the selection moved, two rows
    // are enough, and if neither changed nothing is painted: new texts or colours need a full
    // drawing.
    if (full || l.drawn_top != l.top_item) {
        for (int row = 0; row < l.row_count; ++row) draw_list_row(p, env, c, l, row);
        draw_track(p, bar, l);
    } else if (l.drawn_selected != l.selected_item) {
        // selected_item already holds the new value, so this row comes out without the inversion.
        draw_list_row(p, env, c, l, l.drawn_selected - l.top_item);
        draw_list_row(p, env, c, l, l.selected_item - l.top_item);
        draw_track(p, bar, l);
    }
    l.drawn_top = l.top_item;
    l.drawn_selected = l.selected_item;
}

// --- picture ---------------------------------------------------------------

// The image is read from the file on every drawing, by the kit's rule for
// files: a regular file only, and no more than the picture's stored length.
void draw_picture(Painter& p, const uir::ControlRecord& c, const uir::PictureAttributes& pic) {
    const std::size_t length = std::min<std::size_t>(pic.image_length, uir::resource_file_limit);
    auto read = uir::read_regular_file_part(pic.image_path, pic.image_position, length);
    const auto* bytes = std::get_if<std::vector<std::uint8_t>>(&read);
    // If the file cannot be read, the picture's place is left as it is and no error is reported.
    if (bytes == nullptr) return;
    uir::PcxImage image;
    uir::decode_pcx(*bytes, image);
    // Goes by the rows actually decoded, so an image that breaks off shows its upper part.
    for (int row = 0; row < image.rows_decoded; ++row) {
        // The rows lie one after another, width bytes each. Widening before the multiplication
        // keeps a large image from overflowing int.
        const auto begin = image.pixels.begin() + static_cast<std::ptrdiff_t>(row) * image.width;
        p.blit_row(c.control_x, c.control_y + row, std::span<const std::uint8_t>(&*begin, static_cast<std::size_t>(image.width)));
    }
}

// --- text box --------------------------------------------------------------

void draw_text_row(Painter& p, const ControlEnv& env, const uir::ControlRecord& c, const uir::TextBoxAttributes& box,
                   int row) {
    if (row < 0 || row >= box.row_count) return;
    const platform::Font& f = font_of(env, box.font);
    const int top = c.control_y + f.height() * row;
    const Rect r{c.control_x, top, c.control_rect.right - 3, top + f.height() - 1};
    // Filled before the line is looked up, so a row without text is cleared.
    p.fill(r, p.colour(box.background_colour));
    if (static_cast<std::size_t>(row) >= box.lines.size()) return;
    std::string line = box.lines[static_cast<std::size_t>(row)];
    if (line.size() > box.visible_width) line.resize(box.visible_width);
    ClipScope clip(p, r);
    p.text(f, c.control_x, top, line, p.colour(box.text_colour));
}

void draw_text_box(Painter& p, const ControlEnv& env, const uir::ControlRecord& c, uir::TextBoxAttributes& box,
                   bool full) {
    if (full) {
        p.box(to_rect(c.control_rect), false, p.colour(box.background_colour));
        for (int row = 0; row < box.row_count; ++row) draw_text_row(p, env, c, box, row);
        // All rows have just been painted in their current places; a scroll left pending would
        // move them once more at the next partial drawing.
        box.scroll_pending = 0;
        return;
    }
    // A partial drawing serves a line added at the end. Any other change to the lines needs a full
    // drawing.
    if (box.line_count == 0) return;
    if (box.scroll_pending) {
        const int ch = font_of(env, box.font).height();
        const Rect s = to_rect(box.scroll_rect);
        // The area starts one text row above scroll_rect, giving the first scrolled row a place to
        // move into. With ch = 16 and scroll_rect starting at 116, rows from 100 on move up by 16.
        p.scroll({s.left, s.top - ch, s.right, s.bottom}, 0, -ch, p.colour(box.background_colour));
        box.scroll_pending = 0;
    }
    // Comes after the scroll, which has freed the last row.
    draw_text_row(p, env, c, box, box.line_count - 1);
}

// --- decoration ------------------------------------------------------------

void draw_decoration(Painter& p, const uir::ControlRecord& c) {
    const Rect r = to_rect(c.control_rect);
    // Four nested outlines, each one pixel further in: an edge, two frames in the background
    // colour and an edge of the opposite kind. The area inside is not painted, so controls within
    // it survive.
    p.edge(r, true);
    p.frame(r.grown(-1), p.background());
    p.frame(r.grown(-2), p.background());
    p.edge(r.grown(-3), false);
}

}  // namespace

void draw_control(const ControlEnv& env, uir::ControlRecord& c, ControlState& state, bool full, bool focused) {
    if (!uir::known_control_type(c.control_type)) return;
    if (c.control_flags & uir::control_hidden) return;
    if (!state.drawn) full = true;
    // A label is drawn again only when its look may have changed. Nothing but
    // the control's full drawing paints over a label that lies outside the
    // control's rectangle.
    const bool label_stands =
        !full && focused == state.drawn_focused && intersect(to_rect(c.label_rect), to_rect(c.control_rect)).empty();
    state.drawn = true;
    state.drawn_focused = focused;
    Painter p(env);
    auto& a = c.attributes;
    const auto type = static_cast<ControlType>(c.control_type);
    // Types whose body leaves part of control_rect unpainted start from the
    // panel background.
    if (full && (type == ControlType::BinarySwitch || type == ControlType::Slide || type == ControlType::NumericBar ||
                 type == ControlType::Led))
        p.fill(to_rect(c.control_rect), p.background());
    if (!label_stands) draw_label(p, env, c, focused);
    if (auto* e = std::get_if<uir::EntryAttributes>(&a)) draw_entry(p, env, c, *e, state, focused);
    else if (auto* s = std::get_if<uir::BinarySwitchAttributes>(&a)) draw_switch(p, env, c, *s, full);
    else if (auto* s = std::get_if<uir::SlideAttributes>(&a)) draw_slide(p, env, c, *s, full);
    else if (auto* s = std::get_if<uir::RingAttributes>(&a)) draw_ring(p, env, c, *s, full);
    else if (auto* s = std::get_if<uir::CommandButtonAttributes>(&a)) draw_button(p, env, c, *s, focused);
    else if (auto* s = std::get_if<uir::LedAttributes>(&a)) draw_led(p, c, *s, full);
    else if (auto* s = std::get_if<uir::NumericBarAttributes>(&a)) draw_numeric_bar(p, env, c, *s, full);
    else if (auto* s = std::get_if<uir::TextMessageAttributes>(&a)) draw_message(p, env, c, *s);
    else if (auto* s = std::get_if<uir::ToggleButtonAttributes>(&a)) draw_toggle(p, env, c, *s, full);
    else if (auto* s = std::get_if<uir::ListBoxAttributes>(&a)) draw_list_box(p, env, c, *s, full);
    else if (auto* s = std::get_if<uir::PictureAttributes>(&a)) {
        if (full) draw_picture(p, c, *s);
    } else if (auto* s = std::get_if<uir::TextBoxAttributes>(&a)) draw_text_box(p, env, c, *s, full);
    else if (uir::graph_part(a)) {
        if (!state.graph) state.graph = make_graph_runtime(c);
        draw_graph(env, c, *state.graph, full, focused);
    } else if (type == ControlType::Decoration) draw_decoration(p, c);
}

namespace detail {

void redraw(const ControlEnv& env, uir::ControlRecord& control, ControlState& state) {
    // A control not drawn yet is left for its first draw_control call, which paints it in full.
    // The last focus is passed on, so the highlight stays as it is.
    if (state.drawn) draw_control(env, control, state, false, state.drawn_focused);
}

}  // namespace detail

}  // namespace endplate::ui
