#pragma once

// What the control types share: input while a button is held, the search by
// first letter, the conversions between values and the slots of records.
// Only the control types' files include this header.

#include <cstdint>
#include <initializer_list>
#include <optional>
#include <string_view>

#include "platform/drawing/font.h"
#include "ui/controls/common/control_env.h"
#include "ui/controls/common/kit_result.h"
#include "ui/resource/records.h"

namespace endplate::ui::detail {

// A key that stands for a character of the screen's code page.
inline bool is_character(std::uint16_t key) { return key >= 32 && key <= 0xFF && key != 127; }

// Whether the control takes the user's input: every mode but DisplayOnly.
inline bool takes_input(const uir::ControlRecord& c) {
    return uir::control_mode(c.control_flags) != uir::ControlMode::DisplayOnly;
}

inline void present(const ControlEnv& env) {
    if (env.show) env.show();
}

// Pauses of a held mouse button: after the first step, and between the
// repeated steps that follow; and between the looks at a dragged pointer.
inline constexpr int first_repeat_ms = 120;
inline constexpr int repeat_ms = 50;
inline constexpr int drag_ms = 20;

// Takes pending input while the left button is held; false once it is
// released, or once a Quit came (the kit's poll then keeps returning it).
bool still_held(const ControlEnv& env);

// One step at once; with a back-end, further steps while the button stays
// down and `keep_going` holds, after a longer pause at the first.
template <class Step, class KeepGoing>
void repeat_while_held(const ControlEnv& env, Step step, KeepGoing keep_going) {
    step();
    if (!env.backend) return;
    present(env);
    env.backend->pause_ms(first_repeat_ms);
    while (still_held(env)) {
        if (keep_going()) {
            step();
            present(env);
        }
        env.backend->pause_ms(repeat_ms);
    }
}

// Case-insensitive search for the next text after `from` (cyclically) whose
// first non-blank character is `c`; -1 when none.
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

// The widest of the texts in `font`.
int widest(const platform::Font& font, std::initializer_list<std::string_view> texts);

// Whole numbers from either numeric alternative; reals are truncated toward
// zero as a conversion to an integer type would.
std::optional<long long> whole_of(const ControlValue& v);
std::optional<double> real_of(const ControlValue& v);

// A value of `type` in its slot. Whole numbers must fit the type's bits,
// signed or unsigned; a Single must fit a float. Ok, ValueOutOfRange or
// WrongControlType.
KitResult slot_of(uir::DataType type, const ControlValue& v, uir::ValueSlot& slot);

// A slot as a value; `unsigned_whole` reads Integer and Long without sign
// (entry controls in hexadecimal, octal, unsigned and character formats).
ControlValue value_of(uir::DataType type, const uir::ValueSlot& slot, bool unsigned_whole = false);

// A slot as a real number (0 for String).
double real_in(uir::DataType type, const uir::ValueSlot& slot);

}  // namespace endplate::ui::detail
