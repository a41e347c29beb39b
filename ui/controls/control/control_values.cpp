// The value operations of the control types: set, get, reset, the check of
// an entry control, and the short value texts of the state dump.

#include <cfloat>
#include <cmath>
#include <cstdio>
#include <optional>

#include "ui/controls/control/control_helpers.h"
#include "ui/controls/graph/graph.h"
#include "ui/controls/common/number_text.h"

namespace endplate::ui {

using uir::ControlType;
using uir::DataType;
using uir::ValueSlot;
using namespace detail;

namespace {

// Whole numbers from either numeric alternative; reals are truncated toward
// zero as a conversion to an integer type would.
std::optional<long long> whole_of(const ControlValue& v) {
    if (const long long* n = std::get_if<long long>(&v)) return *n;
    if (const double* d = std::get_if<double>(&v)) {
        // The limit lies just below 2^63, about 9.22e18. Converting a NaN, an infinity or a larger
        // real to long long would be undefined, so these give no value. Within the limit, -2.7
        // becomes -2.
        if (!std::isfinite(*d) || std::fabs(*d) >= 9.2e18) return std::nullopt;
        return static_cast<long long>(std::trunc(*d));
    }
    return std::nullopt;
}

std::optional<double> real_of(const ControlValue& v) {
    if (const double* d = std::get_if<double>(&v)) return *d;
    // Whole numbers beyond 2^53 may be rounded here, since a double cannot hold them all exactly.
    if (const long long* n = std::get_if<long long>(&v)) return static_cast<double>(*n);
    return std::nullopt;
}

// Keeps a value of the wrong kind apart from one that is too large, so that result_of can report
// each with its own result.
enum class SlotError { None, OutOfRange, WrongType };

// A value of `type` in its slot. Whole numbers must fit the type's bits,
// signed or unsigned; a Single must fit a float.
SlotError slot_of(DataType type, const ControlValue& v, ValueSlot& slot) {
    // The slot is written only on success. Callers convert into a local slot first, so a refused
    // value leaves the control as it was.
    switch (type) {
        case DataType::Integer:
        case DataType::Long: {
            // Text has to be ruled out first: whole_of gives nothing both for text and for a real
            // it cannot convert, and after this test an empty result can only mean out of range.
            if (std::holds_alternative<std::string>(v)) return SlotError::WrongType;
            std::optional<long long> n = whole_of(v);
            const bool integer = type == DataType::Integer;
            // The accepted range joins the signed and the unsigned one. An Integer of 40000 is
            // stored with the same bits as -25536, and value_of gives 40000 again when asked to
            // read without sign.
            const long long low = integer ? -32768LL : -2147483648LL;
            const long long high = integer ? 65535LL : 4294967295LL;
            if (!n || *n < low || *n > high) return SlotError::OutOfRange;
            slot = integer ? ValueSlot::from_integer(static_cast<std::int16_t>(static_cast<std::uint16_t>(*n)))
                           : ValueSlot::from_long(static_cast<std::int32_t>(static_cast<std::uint32_t>(*n)));
            return SlotError::None;
        }
        case DataType::Double:
        case DataType::Single: {
            std::optional<double> d = real_of(v);
            if (!d) return SlotError::WrongType;
            if (type == DataType::Double) {
                slot = ValueSlot::from_double(*d);
                return SlotError::None;
            }
            // Only finite values are compared with FLT_MAX. Infinities and NaN have a float form
            // and pass, while a finite value beyond the range has none.
            if (std::isfinite(*d) && std::fabs(*d) > FLT_MAX) return SlotError::OutOfRange;
            slot = ValueSlot::from_single(static_cast<float>(*d));
            return SlotError::None;
        }
        case DataType::String:
            if (const std::string* s = std::get_if<std::string>(&v)) {
                slot = ValueSlot::from_text(*s);
                return SlotError::None;
            }
            return SlotError::WrongType;
    }
    // Reached only when the type field holds a number outside the enumeration.
    return SlotError::WrongType;
}

KitResult result_of(SlotError e) {
    return e == SlotError::OutOfRange  ? KitResult::ValueOutOfRange
           : e == SlotError::WrongType ? KitResult::WrongControlType
                                       : KitResult::Ok;
}

// A slot as a value; `unsigned_whole` reads Integer and Long without sign
// (entry controls in hexadecimal, octal, unsigned and character formats).
ControlValue value_of(DataType type, const ValueSlot& slot, bool unsigned_whole = false) {
    switch (type) {
        case DataType::Integer:
            // The step through the unsigned type of the same size stops the sign from being
            // extended: a slot of -1 reads as 65535 and not as -1.
            return unsigned_whole ? static_cast<long long>(static_cast<std::uint16_t>(slot.as_integer()))
                                  : static_cast<long long>(slot.as_integer());
        case DataType::Long:
            return unsigned_whole ? static_cast<long long>(static_cast<std::uint32_t>(slot.as_long()))
                                  : static_cast<long long>(slot.as_long());
        case DataType::Double: return slot.as_double();
        case DataType::Single: return static_cast<double>(slot.as_single());
        case DataType::String: return slot.text.value_or("");
    }
    return 0LL;
}

// Lets the bar do its arithmetic in double whatever its data type. Integer and Long are read with
// their sign and convert exactly.
double real_in(DataType type, const ValueSlot& slot) {
    switch (type) {
        case DataType::Integer: return slot.as_integer();
        case DataType::Long: return slot.as_long();
        case DataType::Double: return slot.as_double();
        case DataType::Single: return slot.as_single();
        case DataType::String: return 0.0;
    }
    return 0.0;
}

// The shown text of an entry control: the buffer up to a terminator.
std::string_view entry_text(const uir::EntryAttributes& e) {
    std::string_view t = e.text_buffer;
    // Without a terminator find gives npos, and substr then returns the whole buffer. The result
    // is a view into text_buffer, so it must not be used after the buffer is replaced.
    return t.substr(0, t.find('\0'));
}

void put_entry_text(uir::EntryAttributes& e, std::string text) {
    // Pads with blanks or cuts, so that the buffer holds exactly max_length characters. The
    // padding is no part of the value; get_value strips it from strings.
    text.resize(e.max_length, ' ');
    e.text_buffer = std::move(text);
}

// Puts a value into the shown text only. It does not touch current_value, which reset_value and
// check_entry store themselves.
KitResult set_entry_slot(const ControlEnv& env, uir::ControlRecord& c, ControlState& state, uir::EntryAttributes& e,
                         const ValueSlot& slot) {
    KitResult result = KitResult::Ok;
    std::string text;
    if (e.data_type == DataType::String) {
        text = slot.text.value_or("");
        // Text that is too long is cut without an error, unlike a number, where missing digits
        // would show a different value.
        if (text.size() > e.max_length) text.resize(e.max_length);
    } else {
        // Refused before anything is written, so the old text stays on view.
        if (!within_limits(slot, e)) return KitResult::ValueOutOfRange;
        text = format_value(e.data_type, slot, e.number_format, e.precision, -1);
        if (text.size() > e.max_length) {
            // The number is valid but too wide for the field. The field is filled with # and drawn
            // although the result is ValueOutOfRange, so here an error does not mean that nothing
            // changed. A number of five digits in a field of 3 shows ###.
            text.assign(e.max_length, '#');
            result = KitResult::ValueOutOfRange;
        }
    }
    put_entry_text(e, std::move(text));
    redraw(env, c, state);
    return result;
}

KitResult set_bar_slot(const ControlEnv& env, uir::ControlRecord& c, ControlState& state,
                       uir::NumericBarAttributes& bar, const ValueSlot& slot) {
    // The value is kept as given, even outside the limits. Only the local v is clamped for the
    // fill, so get_value returns what was set.
    bar.current_value = slot;
    double v = real_in(bar.data_type, slot);
    const double m = real_in(bar.data_type, bar.minimum);
    const double top = real_in(bar.data_type, bar.maximum);
    const double span = real_in(bar.data_type, bar.span);
    // Both marks are cleared first, so that at most one is set afterwards and a value back within
    // the limits leaves neither.
    bar.bar_flags &= static_cast<std::uint8_t>(~(uir::bar_below_minimum | uir::bar_above_maximum));
    if (v < m) {
        bar.bar_flags |= uir::bar_below_minimum;
        v = m;
    } else if (v > top) {
        bar.bar_flags |= uir::bar_above_maximum;
        v = top;
    }
    // Saves the offset of the previous value before fill_offset is replaced below; in the other
    // order both would hold the new one.
    bar.drawn_fill = bar.fill_offset;
    // Taken from bar_rect, so the control must have been laid out. A bar_height of 100 gives
    // bottom - top = 99 and 97 rows for the fill.
    const int inner = bar.bar_rect.bottom - bar.bar_rect.top - 2;
    // A zero span (or one that does not match the limits) must not divide
    // by zero or reach outside the well: the fill stays within it.
    double rows = span != 0.0 ? std::ceil((v - m) / span * inner) : 0.0;
    // A NaN value passes both limit comparisons above and arrives here as NaN, which std::clamp
    // would not remove and which must not be converted to int.
    if (!std::isfinite(rows)) rows = 0.0;
    // The inner max keeps the bounds in order when the well is too low to have any inner rows.
    rows = std::clamp(rows, 0.0, static_cast<double>(std::max(inner, 0)));
    // Stored as zero or a negative number of rows. With limits 0 to 50, a span of 50 and 97 inner
    // rows, the value 10 gives 19.4, rounded up to 20, and an offset of -20. Rounding up lets a
    // value just above the minimum show one row.
    bar.fill_offset = static_cast<std::int16_t>(-static_cast<int>(rows));
    // Set on every call, because the number can change while the fill does not: in the example
    // above 10.1 and 10.2 both give 20 rows.
    bar.bar_flags |= uir::bar_redraw_readout;
    redraw(env, c, state);
    return KitResult::Ok;
}

void store_line(const ControlEnv& env, uir::ControlRecord& c, ControlState& state, uir::TextBoxAttributes& box,
                const std::string& line) {
    // A box without rows drops the line. This also means that the branch below finds at least one
    // line to erase.
    if (box.row_count == 0) return;
    // A full box loses its oldest line to make room. The count is set to one less than the rows
    // and raised again below, so it ends at row_count. This relies on line_count matching the size
    // of lines, which append_text sees to before its first call.
    if (box.line_count >= box.row_count) {
        box.lines.erase(box.lines.begin());
        // With a single row there is nothing to move up, and scroll_rect is empty then.
        if (box.row_count > 1) box.scroll_pending = 1;
        box.line_count = static_cast<std::uint8_t>(box.row_count - 1);
    }
    box.lines.push_back(uir::trim_trailing_blanks(line));
    ++box.line_count;
    // Redraws after each line, so a text of several lines scrolls by one row at a time.
    redraw(env, c, state);
}

// Cuts the text into lines: NUL ends it, a line feed ends a line, a tab is 8
// blanks, a BEL rings, other control characters are dropped; a line ends at
// 200 characters and the input up to the next line feed is then lost.
void append_text(const ControlEnv& env, uir::ControlRecord& c, ControlState& state, uir::TextBoxAttributes& box,
                 std::string_view text) {
    constexpr std::size_t longest_line = 200;
    // Brings the count and the vector into step before any line is stored: no more lines than
    // rows, and entries the vector lacks are added as empty lines.
    box.line_count = static_cast<std::uint8_t>(std::min<std::size_t>(box.line_count, box.row_count));
    box.lines.resize(box.line_count);
    std::string line;
    bool dropping = false;
    // Adds one character and stores the line as soon as it has 200. From then on it ignores its
    // input until a line feed, so a line of 250 characters keeps its first 200 and loses 50.
    auto put = [&](char ch) {
        if (dropping) return;
        line += ch;
        if (line.size() == longest_line) {
            store_line(env, c, state, box, line);
            line.clear();
            dropping = true;
        }
    };
    for (char ch : text) {
        // Compared as unsigned, because where char is signed the characters from 128 up would be
        // negative and fail the test for 32 and above.
        const auto u = static_cast<unsigned char>(ch);
        // Ends the input but not the function: what has been collected so far is still stored
        // after the loop.
        if (u == 0) break;
        if (u == '\n') {
            // A line cut at 200 characters was stored when it reached them, so its line feed only
            // ends the dropping. Without this test each such line would be followed by an empty
            // one.
            if (!dropping) store_line(env, c, state, box, line);
            line.clear();
            dropping = false;
        } else if (u == 7) {
            std::fputc(7, stdout);
            // Flushed so that the bell sounds now and not with some later output.
            std::fflush(stdout);
        } else if (u == '\t') {
            // A fixed eight blanks, not a step to the next tab stop. They go through put, so a tab
            // can also fill the line up to its limit.
            for (int i = 0; i < 8; ++i) put(' ');
        } else if (u >= 32) {
            put(ch);
        }
    }
    // The last line needs no line feed. As a result "a\n" stores "a" and an empty line, and an
    // empty text stores one empty line.
    if (!dropping) store_line(env, c, state, box, line);
}

// The value is the index of an item, while get_value returns the value of that item. With items
// worth 10, 20 and 30, setting 1 reads back as 20.
template <class Attr>
KitResult set_item_state(const ControlEnv& env, uir::ControlRecord& c, ControlState& state, Attr& attr,
                         const ControlValue& v) {
    if (std::holds_alternative<std::string>(v)) return KitResult::WrongControlType;
    std::optional<long long> index = whole_of(v);
    // Tested before the narrowing below, which would otherwise wrap a large or negative index into
    // a valid looking one. A real is truncated first, so 1.9 selects item 1.
    if (!index || *index < 0 || *index >= usable_items(attr)) return KitResult::ValueOutOfRange;
    attr.state = static_cast<std::uint8_t>(*index);
    redraw(env, c, state);
    return KitResult::Ok;
}

template <class Attr>
KitResult set_binary_state(const ControlEnv& env, uir::ControlRecord& c, ControlState& state, Attr& attr,
                           const ControlValue& v) {
    if (std::holds_alternative<std::string>(v)) return KitResult::WrongControlType;
    std::optional<long long> n = whole_of(v);
    const double* d = std::get_if<double>(&v);
    // Reals are truncated before the test, so 0.5 switches off. The second half serves only reals
    // that whole_of refuses: infinities, NaN and very large numbers all switch on.
    attr.state = (n ? *n != 0 : (d && *d != 0.0)) ? 1 : 0;
    redraw(env, c, state);
    return KitResult::Ok;
}

template <class Attr>
KitResult get_item_value(const Attr& attr, ControlValue& out) {
    // The state is tested again on reading, as the record may hold an index beyond its usable
    // items; out is then left alone.
    if (attr.state >= usable_items(attr)) return KitResult::ValueOutOfRange;
    out = value_of(attr.data_type, attr.items[attr.state].item_value);
    return KitResult::Ok;
}

}  // namespace

// The attributes held by the record choose the branch, not control_type. What the value means
// depends on it: a state for switches, an index for slides, rings and list boxes, a number for
// bars, text for messages and text boxes. Command buttons, pictures, decorations and graphs end in
// WrongControlType.
KitResult set_value(const ControlEnv& env, uir::ControlRecord& c, ControlState& state, const ControlValue& value) {
    auto& a = c.attributes;
    if (auto* e = std::get_if<uir::EntryAttributes>(&a)) {
        // A numeric readout (DisplayOnly) also shows a text in place of its
        // number, cut to max_length; a later get fails like any text that
        // does not convert.
        const std::string* text = std::get_if<std::string>(&value);
        if (text && e->data_type != DataType::String &&
            uir::control_mode(c.control_flags) == uir::ControlMode::DisplayOnly) {
            put_entry_text(*e, text->substr(0, e->max_length));
            redraw(env, c, state);
            return KitResult::Ok;
        }
        ValueSlot slot;
        if (SlotError err = slot_of(e->data_type, value, slot); err != SlotError::None) return result_of(err);
        return set_entry_slot(env, c, state, *e, slot);
    }
    if (auto* s = std::get_if<uir::BinarySwitchAttributes>(&a)) return set_binary_state(env, c, state, *s, value);
    if (auto* s = std::get_if<uir::SlideAttributes>(&a)) return set_item_state(env, c, state, *s, value);
    if (auto* s = std::get_if<uir::RingAttributes>(&a)) return set_item_state(env, c, state, *s, value);
    if (auto* s = std::get_if<uir::LedAttributes>(&a)) return set_binary_state(env, c, state, *s, value);
    if (auto* s = std::get_if<uir::ToggleButtonAttributes>(&a)) return set_binary_state(env, c, state, *s, value);
    if (auto* bar = std::get_if<uir::NumericBarAttributes>(&a)) {
        // A fill needs a number, so a bar declared with text is refused before slot_of could
        // accept a string for it.
        if (bar->data_type == DataType::String) return KitResult::WrongControlType;
        ValueSlot slot;
        if (SlotError err = slot_of(bar->data_type, value, slot); err != SlotError::None) return result_of(err);
        return set_bar_slot(env, c, state, *bar, slot);
    }
    if (auto* m = std::get_if<uir::TextMessageAttributes>(&a)) {
        const std::string* text = std::get_if<std::string>(&value);
        if (!text) return KitResult::WrongControlType;
        if (state.drawn && !(c.control_flags & uir::control_hidden)) {
            // The new text may be shorter: the old one's place is cleared now,
            // while its rectangle is still known.
            const DrawContext& dc = env.draw;
            dc.surface.fill_rect(to_rect(c.control_rect).moved(dc.origin_x, dc.origin_y),
                                 dc.colour(dc.panel_background));
        }
        m->text = uir::trim_trailing_blanks(*text);
        m->message_flags |= uir::message_erase_pending;
        // Must follow the new text, which can decide the width, and come before the redraw, which
        // needs the new rectangle. With a visible_width this layout also cuts the text just
        // stored.
        lay_out_control(c, state, env);
        redraw(env, c, state);
        return KitResult::Ok;
    }
    if (auto* list = std::get_if<uir::ListBoxAttributes>(&a)) {
        if (std::holds_alternative<std::string>(value)) return KitResult::WrongControlType;
        std::optional<long long> index = whole_of(value);
        if (!index || *index < 0 || *index >= list->item_count) return KitResult::ValueOutOfRange;
        // list_box_move takes a distance, so going from item 2 to item 7 passes 5. Using it keeps
        // the window of shown rows in step with the selection.
        list_box_move(*list, static_cast<int>(*index) - list->selected_item);
        redraw(env, c, state);
        return KitResult::Ok;
    }
    if (auto* box = std::get_if<uir::TextBoxAttributes>(&a)) {
        const std::string* text = std::get_if<std::string>(&value);
        if (!text) return KitResult::WrongControlType;
        // Setting a text box adds to its lines and does not replace them; reset_value empties it.
        append_text(env, c, state, *box, *text);
        return KitResult::Ok;
    }
    return KitResult::WrongControlType;
}

// Writes out only when the result is Ok, so a caller's value survives a failure.
KitResult get_value(const uir::ControlRecord& c, const ControlState&, ControlValue& out) {
    const auto& a = c.attributes;
    if (const auto* e = std::get_if<uir::EntryAttributes>(&a)) {
        const std::string_view text = entry_text(*e);
        if (e->data_type == DataType::String) {
            out = uir::trim_trailing_blanks(text);
            return KitResult::Ok;
        }
        // Read from the shown text and not from current_value, so the answer includes what has
        // been typed but not yet checked. Text that does not convert or breaks the limits gives
        // ValueOutOfRange.
        std::optional<ValueSlot> slot = parse_value(text, e->data_type, e->number_format);
        if (!slot || !within_limits(*slot, *e)) return KitResult::ValueOutOfRange;
        // A number format other than 0 reads whole numbers without sign, so an Integer slot of -1
        // is returned as 65535.
        out = value_of(e->data_type, *slot, e->number_format != 0);
        return KitResult::Ok;
    }
    if (const auto* s = std::get_if<uir::BinarySwitchAttributes>(&a)) {
        // A switch returns the value attached to its state, whereas the LED and the toggle button
        // below return the state itself, 0 or 1 once set through set_value.
        out = value_of(s->data_type, s->state ? s->on_value : s->off_value);
        return KitResult::Ok;
    }
    if (const auto* s = std::get_if<uir::SlideAttributes>(&a)) return get_item_value(*s, out);
    if (const auto* s = std::get_if<uir::RingAttributes>(&a)) return get_item_value(*s, out);
    if (std::holds_alternative<uir::CommandButtonAttributes>(a)) {
        out = 0LL;
        return KitResult::Ok;
    }
    if (const auto* s = std::get_if<uir::LedAttributes>(&a)) {
        out = static_cast<long long>(s->state);
        return KitResult::Ok;
    }
    if (const auto* s = std::get_if<uir::ToggleButtonAttributes>(&a)) {
        out = static_cast<long long>(s->state);
        return KitResult::Ok;
    }
    if (const auto* bar = std::get_if<uir::NumericBarAttributes>(&a)) {
        out = value_of(bar->data_type, bar->current_value);
        return KitResult::Ok;
    }
    if (const auto* m = std::get_if<uir::TextMessageAttributes>(&a)) {
        out = uir::trim_trailing_blanks(text_of(m->text));
        return KitResult::Ok;
    }
    if (const auto* list = std::get_if<uir::ListBoxAttributes>(&a)) {
        // The count and the number of texts may differ, and the smaller one keeps the index inside
        // both. An empty list has nothing to return and gives WrongControlType.
        const int n = std::min<int>(list->item_count, static_cast<int>(list->item_texts.size()));
        if (n <= 0) return KitResult::WrongControlType;
        const int i = std::clamp<int>(list->selected_item, 0, n - 1);
        // The list box is set by index but read as the text of the selected item.
        out = uir::trim_trailing_blanks(text_of(list->item_texts[static_cast<std::size_t>(i)]));
        return KitResult::Ok;
    }
    return KitResult::WrongControlType;
}

KitResult reset_value(const ControlEnv& env, uir::ControlRecord& c, ControlState& state) {
    auto& a = c.attributes;
    if (auto* e = std::get_if<uir::EntryAttributes>(&a)) {
        // Without a default the field is blanked, and current_value keeps what it held.
        if (e->limit_flags & uir::limit_no_default) {
            put_entry_text(*e, {});
            redraw(env, c, state);
            return KitResult::Ok;
        }
        // Stored here because set_entry_slot changes only the text. It is therefore in place even
        // when that call refuses the default or cannot fit it.
        e->current_value = e->default_value;
        return set_entry_slot(env, c, state, *e, e->default_value);
    }
    // These types go through the same setters as set_value, so a slide or ring whose default_state
    // lies beyond its usable items gives ValueOutOfRange and keeps its present state. The cast to
    // long long picks the whole number alternative of ControlValue.
    if (auto* s = std::get_if<uir::BinarySwitchAttributes>(&a))
        return set_binary_state(env, c, state, *s, static_cast<long long>(s->default_state));
    if (auto* s = std::get_if<uir::SlideAttributes>(&a))
        return set_item_state(env, c, state, *s, static_cast<long long>(s->default_state));
    if (auto* s = std::get_if<uir::RingAttributes>(&a))
        return set_item_state(env, c, state, *s, static_cast<long long>(s->default_state));
    if (auto* s = std::get_if<uir::LedAttributes>(&a))
        return set_binary_state(env, c, state, *s, static_cast<long long>(s->default_state));
    if (auto* s = std::get_if<uir::ToggleButtonAttributes>(&a))
        return set_binary_state(env, c, state, *s, static_cast<long long>(s->default_state));
    if (auto* bar = std::get_if<uir::NumericBarAttributes>(&a)) return set_bar_slot(env, c, state, *bar, bar->default_value);
    if (auto* list = std::get_if<uir::ListBoxAttributes>(&a)) {
        // A list box goes back to its first item, with the window at the top so that the item is
        // in view.
        list->top_item = 0;
        list->selected_item = 0;
        redraw(env, c, state);
        return KitResult::Ok;
    }
    if (auto* box = std::get_if<uir::TextBoxAttributes>(&a)) {
        box->lines.clear();
        box->line_count = 0;
        box->scroll_pending = 0;
        // Draws in full, since the removed lines have to disappear from the surface. A control
        // that has not been drawn yet has nothing to clear.
        if (state.drawn) draw_control(env, c, state, true, state.drawn_focused);
        return KitResult::Ok;
    }
    return KitResult::WrongControlType;
}

// Controls other than entries have nothing to check and pass. A failed check leaves current_value
// at the last valid one.
bool check_entry(uir::ControlRecord& c) {
    auto* e = std::get_if<uir::EntryAttributes>(&c.attributes);
    if (!e) return true;
    const std::string_view text = entry_text(*e);
    if (uir::trim_trailing_blanks(text).empty()) {
        // The flag records that the field was found empty, whether or not that is allowed;
        // limit_empty_valid alone decides the result.
        e->limit_flags |= uir::limit_found_empty;
        return (e->limit_flags & uir::limit_empty_valid) != 0;
    }
    e->limit_flags &= static_cast<std::uint16_t>(~uir::limit_found_empty);
    // Strings have no limits to check here, and current_value is not updated for them.
    if (e->data_type == DataType::String) return true;
    std::optional<ValueSlot> slot = parse_value(text, e->data_type, e->number_format);
    if (!slot || !within_limits(*slot, *e)) return false;
    e->current_value = *slot;
    return true;
}

std::string value_text(const uir::ControlRecord& c, const ControlState& state) {
    const auto& a = c.attributes;
    if (const auto* e = std::get_if<uir::EntryAttributes>(&a)) {
        std::string t = uir::trim_trailing_blanks(entry_text(*e));
        return t.substr(std::min(t.size(), t.find_first_not_of(' ')));
    }
    if (const auto* s = std::get_if<uir::BinarySwitchAttributes>(&a)) return std::to_string(s->state);
    if (const auto* s = std::get_if<uir::LedAttributes>(&a)) return std::to_string(s->state);
    if (const auto* s = std::get_if<uir::ToggleButtonAttributes>(&a)) return std::to_string(s->state);
    if (const auto* s = std::get_if<uir::SlideAttributes>(&a))
        return s->state < usable_items(*s) ? text_of(s->items[s->state].item_label) : std::string{};
    if (const auto* s = std::get_if<uir::RingAttributes>(&a))
        return s->state < usable_items(*s) ? text_of(s->items[s->state].item_label) : std::string{};
    if (std::holds_alternative<uir::ListBoxAttributes>(a)) {
        ControlValue v;
        return get_value(c, state, v) == KitResult::Ok ? std::get<std::string>(v) : std::string{};
    }
    if (const auto* m = std::get_if<uir::TextMessageAttributes>(&a)) return text_of(m->text);
    if (const auto* box = std::get_if<uir::TextBoxAttributes>(&a)) {
        std::string joined;
        for (std::size_t i = 0; i < box->lines.size(); ++i) joined += (i ? "\n" : "") + box->lines[i];
        return joined;
    }
    if (const auto* bar = std::get_if<uir::NumericBarAttributes>(&a))
        return format_value(bar->data_type, bar->current_value, 0, bar->precision, -1);
    if (uir::graph_part(a) && state.graph) return std::to_string(plot_count(*state.graph));
    return {};
}

}  // namespace endplate::ui
