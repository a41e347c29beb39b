#include "platform/keys.h"

#include <array>
#include <cctype>
#include <charconv>

namespace endplate::platform::keys {

namespace {

bool is_letter(std::uint16_t key) { return key >= 'a' && key <= 'z'; }
bool is_digit(std::uint16_t key) { return key >= '0' && key <= '9'; }

std::uint16_t bits(Modifiers m, bool with_shift) {
    return static_cast<std::uint16_t>((m.alt ? alt : 0) | (m.ctrl ? ctrl : 0) |
                                      (with_shift && m.shift ? shift : 0));
}

// F1 to F10 with exactly one modifier have codes of their own.
std::optional<std::uint16_t> modified_function_key(int n, Modifiers m) {
    if (m.shift && !m.alt && !m.ctrl) return static_cast<std::uint16_t>(scan | shift | (0x54 + n - 1));
    if (m.ctrl && !m.alt && !m.shift) return static_cast<std::uint16_t>(scan | ctrl | (0x5E + n - 1));
    if (m.alt && !m.ctrl && !m.shift) return static_cast<std::uint16_t>(scan | alt | (0x68 + n - 1));
    return std::nullopt;
}

std::uint16_t compose_scan_key(std::uint16_t base, Modifiers m) {
    const int code = base & 0xFF;
    if (code >= 0x3B && code <= 0x44) {
        if (auto k = modified_function_key(code - 0x3A, m)) return *k;
    }
    if (base == f12 && !m.alt && !m.ctrl && !m.shift) return alt_tab;
    return static_cast<std::uint16_t>(base | bits(m, true));
}

std::uint16_t compose_character_key(std::uint16_t c, Modifiers m) {
    switch (c) {
    case tab:
        if (m.shift && !m.alt && !m.ctrl) return shift_tab;
        if ((m.alt || m.ctrl) && !m.shift && !(m.alt && m.ctrl)) return alt_tab;
        return static_cast<std::uint16_t>(c | bits(m, true));
    case backspace:
    case esc:
    case space:
        return static_cast<std::uint16_t>(c | bits(m, true));
    case enter:
        return static_cast<std::uint16_t>(c | bits(m, false));
    default:
        break;
    }
    if (!m.alt && !m.ctrl) {
        if (m.shift && is_letter(c)) return static_cast<std::uint16_t>(c - 'a' + 'A');
        return c;
    }
    if (is_letter(c) && m.ctrl && !m.alt) return static_cast<std::uint16_t>(ctrl | (c - 'a' + 1));
    // Alt with a letter or a digit, and Alt or Ctrl with any other character
    // key, is a key without a character: its scan code, and Shift counts.
    if ((is_letter(c) || is_digit(c)) && m.alt && !m.ctrl) {
        return static_cast<std::uint16_t>(alt_form(c) | bits({false, false, m.shift}, true));
    }
    if (std::uint8_t s = character_scan_code(static_cast<char>(c))) {
        return static_cast<std::uint16_t>(scan | s | bits(m, true));
    }
    return static_cast<std::uint16_t>(c | bits(m, false));
}

bool equals_ignoring_case(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i]))) {
            return false;
        }
    }
    return true;
}

struct NamedKey {
    std::string_view name;
    std::uint16_t code;
};

constexpr std::array<NamedKey, 19> named_keys = {{
    {"Enter", enter},   {"Esc", esc},        {"Tab", tab},         {"Backspace", backspace},
    {"Space", space},   {"Up", up},          {"Down", down},       {"Left", left},
    {"Right", right},   {"Home", home},      {"End", end},         {"PgUp", page_up},
    {"PgDn", page_down}, {"Ins", insert},    {"Del", del},         {"Return", enter},
    {"Escape", esc},    {"Insert", insert},  {"Delete", del},
}};

std::optional<std::uint16_t> base_key_from_name(std::string_view name) {
    if (name.size() == 1) {
        const char c = name[0];
        if (static_cast<unsigned char>(c) < 0x20 || static_cast<unsigned char>(c) > 0x7E) return std::nullopt;
        if (c >= 'A' && c <= 'Z') return static_cast<std::uint16_t>(c);
        return static_cast<std::uint16_t>(static_cast<unsigned char>(c));
    }
    for (const NamedKey& k : named_keys) {
        if (equals_ignoring_case(name, k.name)) return k.code;
    }
    if (name.size() >= 2 && (name[0] == 'F' || name[0] == 'f')) {
        int n = 0;
        auto [end, ec] = std::from_chars(name.data() + 1, name.data() + name.size(), n);
        if (ec == std::errc() && end == name.data() + name.size() && n >= 1 && n <= 12) {
            return n == 11 ? f11 : n == 12 ? f12 : function_key(n);
        }
    }
    return std::nullopt;
}

// Code page 437 from 0x80 to 0xFF.
constexpr std::array<char16_t, 128> cp437_high = {
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7, 0x00EA, 0x00EB, 0x00E8, 0x00EF, 0x00EE,
    0x00EC, 0x00C4, 0x00C5, 0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9, 0x00FF, 0x00D6,
    0x00DC, 0x00A2, 0x00A3, 0x00A5, 0x20A7, 0x0192, 0x00E1, 0x00ED, 0x00F3, 0x00FA, 0x00F1, 0x00D1, 0x00AA,
    0x00BA, 0x00BF, 0x2310, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB, 0x2591, 0x2592, 0x2593, 0x2502,
    0x2524, 0x2561, 0x2562, 0x2556, 0x2555, 0x2563, 0x2551, 0x2557, 0x255D, 0x255C, 0x255B, 0x2510, 0x2514,
    0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F, 0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550,
    0x256C, 0x2567, 0x2568, 0x2564, 0x2565, 0x2559, 0x2558, 0x2552, 0x2553, 0x256B, 0x256A, 0x2518, 0x250C,
    0x2588, 0x2584, 0x258C, 0x2590, 0x2580, 0x03B1, 0x00DF, 0x0393, 0x03C0, 0x03A3, 0x03C3, 0x00B5, 0x03C4,
    0x03A6, 0x0398, 0x03A9, 0x03B4, 0x221E, 0x03C6, 0x03B5, 0x2229, 0x2261, 0x00B1, 0x2265, 0x2264, 0x2320,
    0x2321, 0x00F7, 0x2248, 0x00B0, 0x2219, 0x00B7, 0x221A, 0x207F, 0x00B2, 0x25A0, 0x00A0,
};

}  // namespace

std::uint8_t character_scan_code(char c) {
    if (std::uint8_t s = letter_scan_code(c)) return s;
    if (c >= '1' && c <= '9') return static_cast<std::uint8_t>(0x02 + (c - '1'));
    switch (c) {
    case '0': return 0x0B;
    case '-': return 0x0C;
    case '=': return 0x0D;
    case '[': return 0x1A;
    case ']': return 0x1B;
    case ';': return 0x27;
    case '\'': return 0x28;
    case '`': return 0x29;
    case '\\': return 0x2B;
    case ',': return 0x33;
    case '.': return 0x34;
    case '/': return 0x35;
    default: return 0;
    }
}

std::uint16_t compose_key(std::uint16_t base, Modifiers modifiers) {
    if (base & scan) return compose_scan_key(base, modifiers);
    return compose_character_key(base, modifiers);
}

std::optional<std::uint16_t> key_from_name(std::string_view name) {
    Modifiers m;
    for (;;) {
        const std::size_t plus = name.find('+');
        if (plus == std::string_view::npos || plus + 1 >= name.size()) break;
        const std::string_view word = name.substr(0, plus);
        if (equals_ignoring_case(word, "Alt")) {
            m.alt = true;
        } else if (equals_ignoring_case(word, "Ctrl")) {
            m.ctrl = true;
        } else if (equals_ignoring_case(word, "Shift")) {
            m.shift = true;
        } else {
            break;
        }
        name.remove_prefix(plus + 1);
    }
    if (name.size() > 2 && name[0] == '0' && (name[1] == 'x' || name[1] == 'X')) {
        unsigned value = 0;
        auto [end, ec] = std::from_chars(name.data() + 2, name.data() + name.size(), value, 16);
        if (ec != std::errc() || end != name.data() + name.size() || value > 0xFFFF) return std::nullopt;
        if (m.alt || m.ctrl || m.shift) return std::nullopt;
        return static_cast<std::uint16_t>(value);
    }
    auto base = base_key_from_name(name);
    if (!base) return std::nullopt;
    std::uint16_t key = *base;
    // A capital letter alone names the letter with Shift; after Alt or Ctrl
    // it names just the key ("Alt+S").
    if (key >= 'A' && key <= 'Z') {
        key = static_cast<std::uint16_t>(key - 'A' + 'a');
        if (!m.alt && !m.ctrl) m.shift = true;
    }
    return compose_key(key, m);
}

std::optional<std::uint8_t> cp437_from_unicode(char32_t c) {
    if (c < 0x80) return static_cast<std::uint8_t>(c);
    for (std::size_t i = 0; i < cp437_high.size(); ++i) {
        if (cp437_high[i] == c) return static_cast<std::uint8_t>(0x80 + i);
    }
    // Characters that look the same as one the code page has.
    switch (c) {
    case 0x03BC: return 0xE6;  // Greek mu, shown as the micro sign
    case 0x03B2: return 0xE1;  // beta, shown as sharp s
    case 0x2126: return 0xEA;  // ohm sign
    case 0x2205: return 0xED;  // empty set
    case 0x2208: return 0xEE;  // element of
    default: return std::nullopt;
    }
}

bool utf8_to_cp437(std::string_view utf8, std::string* out) {
    bool complete = true;
    std::size_t i = 0;
    while (i < utf8.size()) {
        const auto lead = static_cast<unsigned char>(utf8[i]);
        int length = 0;
        char32_t c = 0;
        if (lead < 0x80) {
            length = 1;
            c = lead;
        } else if ((lead & 0xE0) == 0xC0) {
            length = 2;
            c = lead & 0x1F;
        } else if ((lead & 0xF0) == 0xE0) {
            length = 3;
            c = lead & 0x0F;
        } else if ((lead & 0xF8) == 0xF0) {
            length = 4;
            c = lead & 0x07;
        } else {
            complete = false;
            ++i;
            continue;
        }
        bool valid = i + length <= utf8.size();
        for (int k = 1; valid && k < length; ++k) {
            const auto b = static_cast<unsigned char>(utf8[i + k]);
            if ((b & 0xC0) != 0x80) {
                valid = false;
                length = k;
                break;
            }
            c = (c << 6) | (b & 0x3F);
        }
        if (!valid) {
            complete = false;
            i += (i + length <= utf8.size()) ? length : utf8.size() - i;
            continue;
        }
        i += length;
        if (auto b = cp437_from_unicode(c)) {
            out->push_back(static_cast<char>(*b));
        } else {
            complete = false;
        }
    }
    return complete;
}

}  // namespace endplate::platform::keys
