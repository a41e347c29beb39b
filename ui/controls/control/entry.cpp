// The entry control: layout, drawing, editing keys and clicks, values and
// the value check.

#include "ui/controls/control/entry.h"

#include <algorithm>
#include <optional>

#include "platform/backends/keycodes.h"
#include "ui/controls/common/number_text.h"
#include "ui/controls/control/control_shared.h"

namespace endplate::ui {

using platform::Rect;
using uir::DataType;
using uir::ValueSlot;
using namespace detail;
namespace keys = platform::keys;

namespace {

// The shown text: the buffer up to a terminator.
std::string_view entry_text(const uir::EntryAttributes& e) {
    std::string_view t = e.text_buffer;
    return t.substr(0, t.find('\0'));
}

// The shown text padded with blanks to max_length, as it is edited.
std::string normalised_text(const uir::EntryAttributes& e) {
    std::string text(entry_text(e));
    text.resize(e.max_length, ' ');
    return text;
}

// Every change of the text goes through here: it no longer holds the value
// the check found.
void put_entry_text(uir::EntryAttributes& e, ControlState& state, std::string text) {
    text.resize(e.max_length, ' ');
    e.text_buffer = std::move(text);
    state.entry.value_checked = false;
}

// The character a typed key puts into the text: in a real number a comma is
// the decimal point ("0,5" is 0.5), as many keyboards and habits write it.
unsigned char typed_character(const uir::EntryAttributes& e, unsigned char ch) {
    const bool real = e.data_type == DataType::Double || e.data_type == DataType::Single;
    return real && ch == ',' ? static_cast<unsigned char>('.') : ch;
}

void follow_cursor(EntryEditState& ed, int visible_width) {
    const int shown = std::max(1, visible_width);
    if (ed.cursor < ed.scroll) ed.scroll = ed.cursor;
    if (ed.cursor >= ed.scroll + shown) ed.scroll = ed.cursor - shown + 1;
}

KitResult set_entry_slot(const ControlEnv& env, uir::ControlRecord& c, ControlState& state, uir::EntryAttributes& e,
                         const ValueSlot& slot) {
    KitResult result = KitResult::Ok;
    std::string text;
    if (e.data_type == DataType::String) {
        text = slot.text.value_or("");
        if (text.size() > e.max_length) text.resize(e.max_length);
    } else {
        if (!within_limits(slot, e)) return KitResult::ValueOutOfRange;
        text = format_value(e.data_type, slot, e.number_format, e.precision, -1);
        if (text.size() > e.max_length) {
            text.assign(e.max_length, '#');
            result = KitResult::ValueOutOfRange;
        }
    }
    put_entry_text(e, state, std::move(text));
    redraw(env, c, state, e);
    return result;
}

}  // namespace

void lay_out(const ControlEnv& env, uir::ControlRecord& c, ControlState&, uir::EntryAttributes& e) {
    lay_out_label(c, env);
    const platform::Font& f = font_of(env, e.font);
    const int x = c.control_x, y = c.control_y;
    c.control_rect = to_rect16({x - 3, y - 3, x + f.cell_width() * e.visible_width + 2, y + f.height() + 2});
}

void draw(const ControlEnv& env, uir::ControlRecord& c, ControlState& state, uir::EntryAttributes& e,
          const DrawPass& pass) {
    draw_label(pass, env, c);
    const Painter& p = pass.painter;
    const Rect r = to_rect(c.control_rect);
    p.box(r, false, p.colour(e.background_colour));
    const platform::Font& f = font_of(env, e.font);
    std::string text(entry_text(e));
    text.resize(std::max<std::size_t>(text.size(), e.max_length), ' ');
    const int scroll = std::clamp(state.entry.scroll, 0, std::max(0, static_cast<int>(text.size()) - 1));
    const std::string shown = text.substr(std::min<std::size_t>(scroll, text.size()), e.visible_width);
    ClipScope clip(p, r.grown(-1));
    p.text(f, c.control_x, c.control_y, shown, p.colour(e.text_colour));
    if (pass.focused && takes_input(c)) {
        const int cursor = std::clamp(state.entry.cursor - scroll, 0, std::max(0, e.visible_width - 1));
        const int left = c.control_x + f.text_width(std::string_view(shown).substr(0, cursor));
        p.invert({left, c.control_y, left + f.cell_width() - 1, c.control_y + f.height() - 1});
    }
}

bool can_take_focus(const uir::ControlRecord& c, const uir::EntryAttributes&) { return takes_input(c); }

void focus_arrived(uir::ControlRecord&, ControlState& state, uir::EntryAttributes&) {
    state.entry.cursor = 0;
    state.entry.scroll = 0;
    state.entry.replace_mark = true;
    state.entry.edited = false;
}

void event_reported(const ControlEnv& env, uir::ControlRecord& c, ControlState& state, uir::EntryAttributes& e) {
    state.entry.cursor = 0;
    state.entry.scroll = 0;
    state.entry.edited = false;
    redraw(env, c, state, e);
}

InputOutcome control_key(const ControlEnv& env, uir::ControlRecord& c, ControlState& state, uir::EntryAttributes& e,
                         std::uint16_t key) {
    const int n = e.max_length;
    if (n == 0 || !takes_input(c)) return {};
    std::string text = normalised_text(e);
    EntryEditState& ed = state.entry;
    ed.cursor = std::clamp(ed.cursor, 0, n - 1);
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
                text.erase(static_cast<std::size_t>(ed.cursor), 1);
                changed = true;
            }
            break;
        case keys::del:
            text.erase(static_cast<std::size_t>(ed.cursor), 1);
            changed = true;
            break;
        case keys::ctrl_d:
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
            const unsigned char ch = typed_character(e, static_cast<unsigned char>(key));
            if (!is_character(key) || !accepts_character(e.data_type, e.number_format, ch)) break;
            if (ed.replace_mark && ed.cursor == 0) text.assign(static_cast<std::size_t>(n), ' ');
            if (ed.insert_mode) {
                if (static_cast<int>(uir::trim_trailing_blanks(text).size()) >= n) break;  // full: refused
                text.insert(static_cast<std::size_t>(ed.cursor), 1, static_cast<char>(ch));
            } else {
                text[static_cast<std::size_t>(ed.cursor)] = static_cast<char>(ch);
            }
            ed.cursor = std::min(n - 1, ed.cursor + 1);
            changed = true;
            break;
        }
    }
    ed.replace_mark = false;
    if (changed) {
        put_entry_text(e, state, std::move(text));
        ed.edited = true;
    }
    follow_cursor(ed, e.visible_width);
    redraw_focused(env, c, state, e);
    return {true, false};
}

InputOutcome control_mouse_press(const ControlEnv& env, uir::ControlRecord& c, ControlState& state,
                                 uir::EntryAttributes& e, int x, int) {
    const int n = e.max_length;
    if (n == 0 || !takes_input(c)) return {};
    const platform::Font& f = font_of(env, e.font);
    const std::string text = normalised_text(e);
    EntryEditState& ed = state.entry;
    ed.scroll = std::clamp(ed.scroll, 0, n - 1);
    // The character whose cell holds x, counting from the first one shown.
    int column = e.visible_width;
    int pen = c.control_x;
    for (int i = 0; i < e.visible_width && ed.scroll + i < n; ++i) {
        pen += f.glyph(static_cast<std::uint8_t>(text[static_cast<std::size_t>(ed.scroll + i)])).advance;
        if (x < pen) {
            column = i;
            break;
        }
    }
    const int used = static_cast<int>(uir::trim_trailing_blanks(text).size());
    ed.cursor = std::clamp(std::min(ed.scroll + column, used), 0, n - 1);
    ed.replace_mark = false;
    follow_cursor(ed, e.visible_width);
    redraw_focused(env, c, state, e);
    return {true, false};
}

KitResult set_value(const ControlEnv& env, uir::ControlRecord& c, ControlState& state, uir::EntryAttributes& e,
                    const ControlValue& value) {
    // A numeric readout (DisplayOnly) also shows a text in place of its
    // number, cut to max_length; a later get fails like any text that does
    // not convert.
    const std::string* text = std::get_if<std::string>(&value);
    if (text && e.data_type != DataType::String && !takes_input(c)) {
        put_entry_text(e, state, text->substr(0, e.max_length));
        redraw(env, c, state, e);
        return KitResult::Ok;
    }
    ValueSlot slot;
    if (const KitResult r = slot_of(e.data_type, value, slot); r != KitResult::Ok) return r;
    return set_entry_slot(env, c, state, e, slot);
}

KitResult get_value(const uir::ControlRecord&, const ControlState& state, const uir::EntryAttributes& e,
                    ControlValue& out) {
    const std::string_view text = entry_text(e);
    if (e.data_type == DataType::String) {
        out = uir::trim_trailing_blanks(text);
        return KitResult::Ok;
    }
    const bool unsigned_whole = e.number_format != 0;
    if (state.entry.value_checked) {
        out = value_of(e.data_type, e.current_value, unsigned_whole);
        return KitResult::Ok;
    }
    std::optional<ValueSlot> slot = parse_value(text, e.data_type, e.number_format);
    if (!slot || !within_limits(*slot, e)) return KitResult::ValueOutOfRange;
    out = value_of(e.data_type, *slot, unsigned_whole);
    return KitResult::Ok;
}

KitResult reset_value(const ControlEnv& env, uir::ControlRecord& c, ControlState& state, uir::EntryAttributes& e) {
    if (e.limit_flags & uir::limit_no_default) {
        put_entry_text(e, state, {});
        redraw(env, c, state, e);
        return KitResult::Ok;
    }
    e.current_value = e.default_value;
    return set_entry_slot(env, c, state, e, e.default_value);
}

std::string value_text(const uir::ControlRecord&, const ControlState&, const uir::EntryAttributes& e) {
    std::string t = uir::trim_trailing_blanks(entry_text(e));
    return t.substr(std::min(t.size(), t.find_first_not_of(' ')));
}

bool check_entry(uir::EntryAttributes& e, ControlState& state) {
    state.entry.value_checked = false;
    const std::string_view text = entry_text(e);
    if (uir::trim_trailing_blanks(text).empty()) {
        e.limit_flags |= uir::limit_found_empty;
        return (e.limit_flags & uir::limit_empty_valid) != 0;
    }
    e.limit_flags &= static_cast<std::uint16_t>(~uir::limit_found_empty);
    if (e.data_type == DataType::String) return true;
    std::optional<ValueSlot> slot = parse_value(text, e.data_type, e.number_format);
    if (!slot || !within_limits(*slot, e)) return false;
    e.current_value = *slot;
    state.entry.value_checked = true;
    return true;
}

}  // namespace endplate::ui
