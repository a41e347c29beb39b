#pragma once

#include <cstdint>

// The kit's KeyCode: bits 0-7 a character code or, with bit 11, a keyboard
// scan code; bit 8 Alt, bit 9 Ctrl, bit 10 Shift (Shift only on keys without
// a character and on Backspace, Tab, Esc and Space). Alt with a letter or a
// digit gives the key's scan code. Keys with modifiers that the table below
// does not name carry their base scan code with the modifier bits.
namespace endplate::platform::keys {

inline constexpr std::uint16_t alt = 0x0100;
inline constexpr std::uint16_t ctrl = 0x0200;
inline constexpr std::uint16_t shift = 0x0400;
inline constexpr std::uint16_t scan = 0x0800;

inline constexpr std::uint16_t backspace = 0x0008;
inline constexpr std::uint16_t tab = 0x0009;
inline constexpr std::uint16_t enter = 0x000D;
inline constexpr std::uint16_t esc = 0x001B;
inline constexpr std::uint16_t space = 0x0020;
inline constexpr std::uint16_t shift_tab = 0x0C0F;
inline constexpr std::uint16_t alt_tab = 0x09A5;
inline constexpr std::uint16_t alt_space = 0x0120;

inline constexpr std::uint16_t f1 = 0x083B;  // F1 to F10: 0x083B to 0x0844
inline constexpr std::uint16_t f10 = 0x0844;
inline constexpr std::uint16_t home = 0x0847;
inline constexpr std::uint16_t up = 0x0848;
inline constexpr std::uint16_t page_up = 0x0849;
inline constexpr std::uint16_t left = 0x084B;
inline constexpr std::uint16_t right = 0x084D;
inline constexpr std::uint16_t end = 0x084F;
inline constexpr std::uint16_t down = 0x0850;
inline constexpr std::uint16_t page_down = 0x0851;
inline constexpr std::uint16_t insert = 0x0852;
inline constexpr std::uint16_t del = 0x0853;
inline constexpr std::uint16_t ctrl_d = 0x0204;
// Ctrl+Q asks to leave like the window's close button, so every back-end
// delivers it as a Quit that carries this key (a window from its key
// translation, the headless back-end from a script's `key Ctrl+Q`); the kit
// takes it as a key instead where a menu item has it as its shortcut.
inline constexpr std::uint16_t ctrl_q = 0x0211;

// Shift+F1..F10 0x0C54..0x0C5D, Alt+F1..F10 0x0968..0x0971,
// Ctrl+F1..F10 0x0A5E..0x0A67, Ctrl+A..Z 0x0201..0x021A.
inline constexpr std::uint16_t function_key(int n) { return static_cast<std::uint16_t>(0x083A + n); }

// The scan code of a letter key, 'A' to 'Z' (either case); 0 for others.
inline constexpr std::uint8_t letter_scan_code(char c) {
    constexpr std::uint8_t codes[26] = {0x1E, 0x30, 0x2E, 0x20, 0x12, 0x21, 0x22, 0x23, 0x17,
                                        0x24, 0x25, 0x26, 0x32, 0x31, 0x18, 0x19, 0x10, 0x13,
                                        0x1F, 0x14, 0x16, 0x2F, 0x11, 0x2D, 0x15, 0x2C};
    if (c >= 'a' && c <= 'z') return codes[c - 'a'];
    if (c >= 'A' && c <= 'Z') return codes[c - 'A'];
    return 0;
}

// The Alt form of a typed letter or digit (A is 0x091E, 1 to 9 and 0 are
// 0x0978 to 0x0981); other keys are returned unchanged.
inline constexpr std::uint16_t alt_form(std::uint16_t key) {
    if (key > 0xFF) return key;
    char c = static_cast<char>(key);
    if (std::uint8_t s = letter_scan_code(c)) return static_cast<std::uint16_t>(alt | scan | s);
    if (c >= '1' && c <= '9') return static_cast<std::uint16_t>(0x0978 + (c - '1'));
    if (c == '0') return 0x0981;
    return key;
}

}  // namespace endplate::platform::keys
