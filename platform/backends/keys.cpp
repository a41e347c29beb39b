#include "platform/backends/keys.h"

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

}  // namespace endplate::platform::keys
