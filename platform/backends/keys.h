#pragma once

#include "platform/drawing/cp437.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/backends/keycodes.h"

// How a key and its modifiers become a KeyCode. The window's key translation
// and the headless script's key names both go through compose_key, so a key
// pressed in the window and the same key named in a script give one code.
namespace endplate::platform::keys {

inline constexpr std::uint16_t f11 = 0x0885;
inline constexpr std::uint16_t f12 = 0x0886;

struct Modifiers {
    bool alt = false;
    bool ctrl = false;
    bool shift = false;
};

// `base` is the KeyCode of the key pressed alone: a code page 437 character
// (letters in lower case), or scan | scan code for a key without one (F1 to
// F12, the arrows, Home, End, PgUp, PgDn, Ins, Del).
//
// The named combinations are those of the kit's table: Alt with a letter or
// digit, Ctrl with a letter (0x0201 to 0x021A), Shift+Tab, Alt+Tab, Alt+Space,
// and Shift, Alt or Ctrl alone with F1 to F10. The desktop keeps Alt+Tab for
// itself, so Ctrl+Tab and F12 give the Alt+Tab code as well. Every other
// combination carries the base code with the modifier bits: Shift only on
// keys without a character and on Backspace, Tab, Esc and Space; Alt or Ctrl
// with another character key gives that key's scan code.
std::uint16_t compose_key(std::uint16_t base, Modifiers modifiers);

// The keyboard scan code of the key that types `c` unshifted on a US
// keyboard (letters in either case); 0 when there is none.
std::uint8_t character_scan_code(char c);

// A key as a script names it: "Enter", "Esc", "Tab", "Backspace", "Space",
// "F1" to "F12", "Up", "Down", "Left", "Right", "Home", "End", "PgUp",
// "PgDn", "Ins", "Del" (any case), a single character, or a code written as
// hexadecimal ("0x091E"); each may follow "Alt+", "Ctrl+" and "Shift+" in any
// order and case. A capital letter alone, or Shift with a letter, types the
// capital; after Alt or Ctrl either case names the letter key ("Alt+S").
std::optional<std::uint16_t> key_from_name(std::string_view name);

// Typed text arrives as UTF-8 and is kept as code page 437 (platform/drawing/cp437.h).
using platform::cp437_from_unicode;
using platform::utf8_to_cp437;

}  // namespace endplate::platform::keys
