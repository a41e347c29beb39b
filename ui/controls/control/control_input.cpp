// Keys and mouse presses of the control types.

#include "platform/keycodes.h"
#include "ui/controls/control/control_helpers.h"
#include "ui/controls/common/painter.h"
#include "ui/controls/graph/graph.h"
#include "ui/controls/common/number_text.h"

namespace endplate::ui {

using platform::Rect;
using uir::ControlType;
using namespace detail;
namespace keys = platform::keys;

namespace {

// Pauses of a held mouse button: after the first step, and between the
// repeated steps that follow.
constexpr int first_repeat_ms = 120;
constexpr int repeat_ms = 50;
// Interval between pointer samples while the list box's thumb is dragged.
constexpr int drag_ms = 20;

// Codes above 0xFF are refused, so the callers' casts to unsigned char lose nothing; 0x141 would
// otherwise pass as 'A'.
bool is_character(std::uint16_t key) { return key >= 32 && key <= 0xFF && key != 127; }

// Draws the control after input; a key or press reaches only the focused
// control of the active panel, so it carries the focus mark.
void redraw_focused(const ControlEnv& env, uir::ControlRecord& c, ControlState& state) {
    // Before the first drawing only the state changes, and nothing is painted.
    if (state.drawn) draw_control(env, c, state, false, true);
}

// The hold loops keep control until the button is released, so they call this after each step to
// let the intermediate states be seen.
void present(const ControlEnv& env) {
    if (env.show) env.show();
}

// Takes pending input while the left button is held; false once it is
// released, or once a Quit came (the kit's poll then keeps returning it).
bool still_held(const ControlEnv& env) {
    // Empties the queue first, so that a release is found even behind other events; keys read on
    // the way are dropped.
    for (;;) {
        const platform::InputEvent e = env.poll(false);
        if (e.kind == platform::InputEvent::Kind::None) break;
        if (e.kind == platform::InputEvent::Kind::MouseUp || e.kind == platform::InputEvent::Kind::Quit) return false;
    }
    // No release was queued, so the button's present state decides. Callers make sure that
    // env.backend is set before they come here.
    return env.backend->pointer().left_down;
}

// One step at once; with a back-end, further steps while the button stays
// down and `keep_going` holds, after a longer pause at the first.
template <class Step, class KeepGoing>
void repeat_while_held(const ControlEnv& env, Step step, KeepGoing keep_going) {
    // The first step comes before the back-end check, so a press moves once even when nothing can
    // time the repeats.
    step();
    if (!env.backend) return;
    present(env);
    env.backend->pause_ms(first_repeat_ms);
    while (still_held(env)) {
        // A failing keep_going only suspends the steps. The loop waits on, and stepping resumes if
        // the condition holds again before the release.
        if (keep_going()) {
            step();
            present(env);
        }
        env.backend->pause_ms(repeat_ms);
    }
}

// Gives exactly max_length characters: the text up to the first NUL, then padded with blanks or
// cut. With max_length 6, "ab" becomes "ab" and four blanks. The editing code indexes this text by
// cursor position and relies on the fixed length.
std::string normalised_text(const uir::EntryAttributes& e) {
    std::string text = e.text_buffer.substr(0, e.text_buffer.find('\0'));
    text.resize(e.max_length, ' ');
    return text;
}

// Scrolls by the least amount that brings the cursor into view. With 5 characters shown and scroll
// 0, cursor 7 gives scroll 3, so positions 3 to 7 are visible. A width of zero counts as one.
void follow_cursor(EntryEditState& ed, int visible_width) {
    const int shown = std::max(1, visible_width);
    if (ed.cursor < ed.scroll) ed.scroll = ed.cursor;
    if (ed.cursor >= ed.scroll + shown) ed.scroll = ed.cursor - shown + 1;
}

// --- entry control ---------------------------------------------------------

InputOutcome entry_key(const ControlEnv& env, uir::ControlRecord& c, ControlState& state, uir::EntryAttributes& e,
                       std::uint16_t key) {
    const int n = e.max_length;
    // The test for n == 0 also protects the clamp below, whose upper bound would otherwise be -1.
    if (n == 0 || uir::control_mode(c.control_flags) == uir::ControlMode::DisplayOnly) return {};
    std::string text = normalised_text(e);
    EntryEditState& ed = state.entry;
    ed.cursor = std::clamp(ed.cursor, 0, n - 1);
    // Length without the trailing blanks. End puts the cursor just after it: "abc" in 8 cells
    // gives 3, while a full field gives the last cell, 7.
    const int used = static_cast<int>(uir::trim_trailing_blanks(text).size());
    bool changed = false;
    switch (key) {
        case keys::home: ed.cursor = 0; break;
        case keys::end: ed.cursor = std::min(used, n - 1); break;
        case keys::left: ed.cursor = std::max(0, ed.cursor - 1); break;
        case keys::right: ed.cursor = std::min(n - 1, ed.cursor + 1); break;
        case keys::backspace:
            if (ed.cursor > 0) {
                --ed.cursor;
                // The rest of the text moves left; the resize after the switch supplies the
                // missing blank at the end.
                text.erase(static_cast<std::size_t>(ed.cursor), 1);
                changed = true;
            }
            break;
        case keys::del:
            text.erase(static_cast<std::size_t>(ed.cursor), 1);
            changed = true;
            break;
        case keys::ctrl_d:
            // Blanks from the cursor to the end. The length stays n and the cursor does not move.
            text.replace(static_cast<std::size_t>(ed.cursor), std::string::npos, static_cast<std::size_t>(n - ed.cursor),
                         ' ');
            changed = true;
            break;
        case keys::f10: ed.insert_mode = !ed.insert_mode; break;
        default: {
            // A key with modifier or scan-code bits that has no editing
            // function here is not the entry's key; the mark stays.
            if (key > 0xFF) return {};
            // Every character is the entry's: inserted, or refused (below 32,
            // 127, outside the type's set, the text full); either way it
            // clears the mark.
            const auto ch = static_cast<unsigned char>(key);
            if (!is_character(key) || !accepts_character(e.data_type, e.number_format, ch)) break;
            // Only the first character after the focus arrived replaces the old text. A cursor key
            // pressed before it has already cleared the mark, so the text is then edited in place.
            if (ed.replace_mark && ed.cursor == 0) text.assign(static_cast<std::size_t>(n), ' ');
            if (ed.insert_mode) {
                // Trailing blanks count as free room. With n = 5, "abc" and two blanks accepts an
                // insertion; the text grows to 6 and the resize below drops the last character,
                // which is a blank because of this check.
                if (static_cast<int>(uir::trim_trailing_blanks(text).size()) >= n) break;  // full: refused
                text.insert(static_cast<std::size_t>(ed.cursor), 1, static_cast<char>(ch));
            } else {
                text[static_cast<std::size_t>(ed.cursor)] = static_cast<char>(ch);
            }
            // On the last cell the cursor stays put, so further overtyping keeps replacing that
            // cell.
            ed.cursor = std::min(n - 1, ed.cursor + 1);
            changed = true;
            break;
        }
    }
    ed.replace_mark = false;
    if (changed) {
        // Restores the length n after an erase left n - 1 characters or an insertion made n + 1.
        text.resize(static_cast<std::size_t>(n), ' ');
        e.text_buffer = std::move(text);
        ed.edited = true;
    }
    follow_cursor(ed, e.visible_width);
    redraw_focused(env, c, state);
    // A changed text is noted in ed.edited, not in the outcome.
    return {true, false};
}

InputOutcome entry_press(const ControlEnv& env, uir::ControlRecord& c, ControlState& state, uir::EntryAttributes& e,
                         int x) {
    const int n = e.max_length;
    if (n == 0 || uir::control_mode(c.control_flags) == uir::ControlMode::DisplayOnly) return {};
    const platform::Font& f = font_of(env, e.font);
    const std::string text = normalised_text(e);
    EntryEditState& ed = state.entry;
    // The scroll position indexes the text below, so it is brought into range before the walk.
    ed.scroll = std::clamp(ed.scroll, 0, n - 1);
    // The character whose cell holds x, counting from the first one shown.
    int column = e.visible_width;
    int pen = c.control_x;
    for (int i = 0; i < e.visible_width && ed.scroll + i < n; ++i) {
        pen += f.glyph(static_cast<std::uint8_t>(text[static_cast<std::size_t>(ed.scroll + i)])).advance;
        // With control_x 100, advances of 8 and x = 117, the pen passes 108 and 116 and stops at
        // 124, giving column 2. An x left of the text gives column 0.
        if (x < pen) {
            column = i;
            break;
        }
    }
    const int used = static_cast<int>(uir::trim_trailing_blanks(text).size());
    // A press beyond the text lands just after its last non-blank character, however far right it
    // is: "abc" in 10 cells gives cursor 3.
    ed.cursor = std::clamp(std::min(ed.scroll + column, used), 0, n - 1);
    ed.replace_mark = false;
    follow_cursor(ed, e.visible_width);
    redraw_focused(env, c, state);
    return {true, false};
}

// --- list box --------------------------------------------------------------

int list_items(const uir::ListBoxAttributes& l) {
    // The smaller of the two counts keeps every index below it valid in item_texts.
    return std::min<int>(l.item_count, static_cast<int>(l.item_texts.size()));
}

InputOutcome list_key(const ControlEnv& env, uir::ControlRecord& c, ControlState& state, uir::ListBoxAttributes& l,
                      std::uint16_t key) {
    const int count = list_items(l);
    int d = 0;
    switch (key) {
        // Home and End pass an oversized distance and count on list_box_move to hold the selection
        // within the list.
        case keys::home: d = -10000; break;
        case keys::end: d = 10000; break;
        case keys::up: d = -1; break;
        case keys::down: d = 1; break;
        case keys::page_up: d = -l.row_count; break;
        case keys::page_down: d = l.row_count; break;
        default: {
            if (!is_character(key)) return {};
            // An empty list still takes the key, unlike an empty slide or ring.
            if (count == 0) return {true, false};
            const int found = next_starting_with(count, l.selected_item, static_cast<unsigned char>(key),
                                                 [&](int i) -> std::string_view { return text_of(l.item_texts[static_cast<std::size_t>(i)]); });
            if (found < 0) return {true, false};
            // list_box_move wants a distance. From item 2, a match at 5 gives 3, and one found at
            // 0 after wrapping gives -2.
            d = found - l.selected_item;
        }
    }
    if (count == 0) return {true, false};
    list_box_move(l, d);
    redraw_focused(env, c, state);
    return {true, false};
}

InputOutcome list_press(const ControlEnv& env, uir::ControlRecord& c, ControlState& state, uir::ListBoxAttributes& l,
                        int x, int y) {
    const int count = list_items(l);
    const int ch = font_of(env, l.font).height();
    const double aspect = env.draw.display.aspect;
    const Rect list = to_rect(l.list_rect);
    auto move = [&](int d) {
        list_box_move(l, d);
        redraw_focused(env, c, state);
    };
    if (list.contains(x, y)) {
        // Rows are counted from the top of the list: with top_item 4, a height of 10 and y 25
        // below the top, the item is 4 + 2 = 6. A row past the last item changes nothing.
        const int item = l.top_item + (y - list.top) / std::max(1, ch);
        if (item < count) move(item - l.selected_item);
        return {true, false};
    }
    const ScrollBar bar = list_box_scroll_bar(l, ch, aspect);
    if (count == 0) return {true, false};
    if (bar.up.contains(x, y)) {
        // The condition is constant, so the arrow repeats until release even if the pointer slides
        // off it.
        repeat_while_held(env, [&] { move(-1); }, [] { return true; });
    } else if (bar.down.contains(x, y)) {
        repeat_while_held(env, [&] { move(1); }, [] { return true; });
    } else if (!bar.thumb.empty() && bar.thumb.contains(x, y)) {
        // The thumb follows the pointer; the selection is the item whose
        // place on the track is nearest the thumb's top.
        const int grab = y - bar.thumb.top;
        if (!env.backend) return {true, false};
        while (still_held(env)) {
            // The back-end reports screen rows, while y and the bar are relative to the panel.
            const int py = env.backend->pointer().y - env.panel_screen_y;
            const int top = std::clamp(py - grab, bar.inner_top, bar.inner_top + bar.travel);
            // Adding half the travel rounds to the nearest item. With 11 items, a travel of 80 and
            // the thumb 20 rows down, (20 * 10 + 40) / 80 gives item 3. No travel means item 0.
            const int item = bar.travel > 0 ? ((top - bar.inner_top) * (count - 1) + bar.travel / 2) / bar.travel : 0;
            if (item != l.selected_item) {
                move(item - l.selected_item);
                present(env);
            }
            env.backend->pause_ms(drag_ms);
        }
    } else if (bar.track.contains(x, y)) {
        // Paging continues while the pointer stays beyond the thumb.
        const bool above = bar.thumb.empty() ? y < (bar.track.top + bar.track.bottom) / 2 : y < bar.thumb.top;
        auto beyond_thumb = [&] {
            if (!env.backend) return false;
            // Each page moves the thumb, so the bar is worked out afresh before comparing.
            const ScrollBar now = list_box_scroll_bar(l, ch, aspect);
            const int py = env.backend->pointer().y - env.panel_screen_y;
            if (now.thumb.empty()) return true;
            return above ? py < now.thumb.top : py > now.thumb.bottom;
        };
        // At least one row, so that a page always asks for some movement.
        const int rows = std::max<int>(1, l.row_count);
        repeat_while_held(env, [&] { move(above ? -rows : rows); }, beyond_thumb);
    }
    return {true, false};
}

// --- slide and ring --------------------------------------------------------

template <class Attr>
int label_search(const Attr& attr, unsigned char ch) {
    // The search starts after the current item and tests that one last, so repeating a letter
    // walks through the labels that share it. With "Low", "High", "Last" and state 0, 'l' finds 2.
    return next_starting_with(usable_items(attr), attr.state, ch,
                              [&](int i) -> std::string_view { return text_of(attr.items[static_cast<std::size_t>(i)].item_label); });
}

template <class Attr>
InputOutcome choose(const ControlEnv& env, uir::ControlRecord& c, ControlState& state, Attr& attr, int index) {
    // A failed search or cancelled popup gives -1. That, like choosing the current item, uses up
    // the input without a redraw or a reported change.
    if (index < 0 || index == attr.state) return {true, false};
    attr.state = static_cast<std::uint8_t>(index);
    redraw_focused(env, c, state);
    return {true, true};
}

template <class Attr>
InputOutcome item_key(const ControlEnv& env, uir::ControlRecord& c, ControlState& state, Attr& attr,
                      std::uint16_t key, bool wraps) {
    const int count = usable_items(attr);
    if (count == 0) return {};
    // A stored state beyond the usable items counts as the last one: with 4 items and state 9, Up
    // goes to 2.
    const int at = std::min<int>(attr.state, count - 1);
    switch (key) {
        case keys::home: return choose(env, c, state, attr, 0);
        case keys::end: return choose(env, c, state, attr, count - 1);
        // At item 0 of 4, Up gives 3 when wrapping, as a ring does, and stays at 0 for a slide.
        case keys::up: return choose(env, c, state, attr, at > 0 ? at - 1 : wraps ? count - 1 : 0);
        case keys::down: return choose(env, c, state, attr, at < count - 1 ? at + 1 : wraps ? 0 : count - 1);
        default:
            if (!is_character(key)) return {};
            return choose(env, c, state, attr, label_search(attr, static_cast<unsigned char>(key)));
    }
}

InputOutcome ring_key(const ControlEnv& env, uir::ControlRecord& c, ControlState& state, uir::RingAttributes& ring,
                      std::uint16_t key) {
    if (usable_items(ring) == 0) return {};
    // Tested before item_key, which would take the blank as a character to search for.
    if (key == keys::space) return choose(env, c, state, ring, run_ring_popup(env, ring));
    return item_key(env, c, state, ring, key, true);
}

InputOutcome ring_press(const ControlEnv& env, uir::ControlRecord& c, ControlState& state, uir::RingAttributes& ring,
                        int x, int y) {
    const int count = usable_items(ring);
    if (count == 0) return {};
    // Kept for the final comparison: a hold that goes all the way round and ends here reports no
    // change.
    const int start = ring.state;
    auto step = [&](int d) {
        // The second modulo handles the negative remainder: with 4 items at state 0, a step of -1
        // gives (-1 + 4) % 4 = 3.
        ring.state = static_cast<std::uint8_t>(((std::min<int>(ring.state, count - 1) + d) % count + count) % count);
        redraw_focused(env, c, state);
    };
    if (to_rect(ring.up_arrow_rect).contains(x, y)) {
        repeat_while_held(env, [&] { step(-1); }, [] { return true; });
    } else if (to_rect(ring.down_arrow_rect).contains(x, y)) {
        repeat_while_held(env, [&] { step(1); }, [] { return true; });
    } else if (to_rect(ring.text_rect).contains(x, y)) {
        return choose(env, c, state, ring, run_ring_popup(env, ring));
    } else {
        return {};
    }
    return {true, ring.state != start};
}

// --- binary switch and toggle button ---------------------------------------

template <class Attr>
InputOutcome set_state(const ControlEnv& env, uir::ControlRecord& c, ControlState& state, Attr& attr, int value) {
    // Input that asks for the present state is taken but reports no change, so Up on a switch
    // already at 1 raises nothing.
    if (attr.state == value) return {true, false};
    attr.state = static_cast<std::uint8_t>(value);
    redraw_focused(env, c, state);
    return {true, true};
}

template <class Attr>
InputOutcome binary_key(const ControlEnv& env, uir::ControlRecord& c, ControlState& state, Attr& attr,
                        std::uint16_t key) {
    switch (key) {
        case keys::space: return set_state(env, c, state, attr, attr.state ? 0 : 1);
        case keys::home:
        case keys::up: return set_state(env, c, state, attr, 1);
        case keys::end:
        case keys::down: return set_state(env, c, state, attr, 0);
        default: return {};
    }
}

}  // namespace

InputOutcome control_key(const ControlEnv& env, uir::ControlRecord& c, ControlState& state, std::uint16_t key) {
    auto& a = c.attributes;
    if (auto* e = std::get_if<uir::EntryAttributes>(&a)) return entry_key(env, c, state, *e, key);
    if (auto* l = std::get_if<uir::ListBoxAttributes>(&a)) return list_key(env, c, state, *l, key);
    if (auto* s = std::get_if<uir::SlideAttributes>(&a)) return item_key(env, c, state, *s, key, false);
    if (auto* r = std::get_if<uir::RingAttributes>(&a)) return ring_key(env, c, state, *r, key);
    if (auto* s = std::get_if<uir::BinarySwitchAttributes>(&a)) return binary_key(env, c, state, *s, key);
    if (auto* t = std::get_if<uir::ToggleButtonAttributes>(&a)) return binary_key(env, c, state, *t, key);
    if (uir::graph_part(a)) {
        if (!state.graph) state.graph = make_graph_runtime(c);
        return graph_key(env, c, *state.graph, key);
    }
    return {};
}

InputOutcome control_mouse_press(const ControlEnv& env, uir::ControlRecord& c, ControlState& state, int x, int y) {
    auto& a = c.attributes;
    if (auto* e = std::get_if<uir::EntryAttributes>(&a)) return entry_press(env, c, state, *e, x);
    if (auto* l = std::get_if<uir::ListBoxAttributes>(&a)) return list_press(env, c, state, *l, x, y);
    if (auto* s = std::get_if<uir::SlideAttributes>(&a)) {
        const Rect track = to_rect(s->track_rect);
        const int count = usable_items(*s);
        if (count == 0 || !track.contains(x, y)) return {};
        const int ch = std::max(1, font_of(env, s->font).height());
        return choose(env, c, state, *s, std::min(count - 1, (y - track.top) / ch));
    }
    if (auto* r = std::get_if<uir::RingAttributes>(&a)) return ring_press(env, c, state, *r, x, y);
    if (auto* s = std::get_if<uir::BinarySwitchAttributes>(&a))
        return set_state(env, c, state, *s, y < s->lower_rect.top ? 1 : 0);
    if (auto* t = std::get_if<uir::ToggleButtonAttributes>(&a)) return set_state(env, c, state, *t, t->state ? 0 : 1);
    if (std::holds_alternative<uir::LedAttributes>(a)) return {true, true};
    if (std::holds_alternative<uir::CommandButtonAttributes>(a)) {
        flash_control(env, c);
        return {true, true};
    }
    if (uir::graph_part(a)) {
        if (!state.graph) state.graph = make_graph_runtime(c);
        return graph_mouse_press(env, c, *state.graph, x, y);
    }
    return {};
}

}  // namespace endplate::ui
