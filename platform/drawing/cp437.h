#pragma once

// Code page 437, the character set of the kit's texts and fonts, and its
// conversion from and to UTF-8. Header only: the resource tools use it too.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace endplate::platform {

// The Unicode character each byte is drawn as; 0x01 to 0x1F and 0x7F are the
// code page's symbols.
inline constexpr std::array<char32_t, 256> cp437_glyphs{
    0x0000, 0x263A, 0x263B, 0x2665, 0x2666, 0x2663, 0x2660, 0x2022, 0x25D8, 0x25CB, 0x25D9, 0x2642, 0x2640, 0x266A,
    0x266B, 0x263C, 0x25BA, 0x25C4, 0x2195, 0x203C, 0x00B6, 0x00A7, 0x25AC, 0x21A8, 0x2191, 0x2193, 0x2192, 0x2190,
    0x221F, 0x2194, 0x25B2, 0x25BC, 0x0020, 0x0021, 0x0022, 0x0023, 0x0024, 0x0025, 0x0026, 0x0027, 0x0028, 0x0029,
    0x002A, 0x002B, 0x002C, 0x002D, 0x002E, 0x002F, 0x0030, 0x0031, 0x0032, 0x0033, 0x0034, 0x0035, 0x0036, 0x0037,
    0x0038, 0x0039, 0x003A, 0x003B, 0x003C, 0x003D, 0x003E, 0x003F, 0x0040, 0x0041, 0x0042, 0x0043, 0x0044, 0x0045,
    0x0046, 0x0047, 0x0048, 0x0049, 0x004A, 0x004B, 0x004C, 0x004D, 0x004E, 0x004F, 0x0050, 0x0051, 0x0052, 0x0053,
    0x0054, 0x0055, 0x0056, 0x0057, 0x0058, 0x0059, 0x005A, 0x005B, 0x005C, 0x005D, 0x005E, 0x005F, 0x0060, 0x0061,
    0x0062, 0x0063, 0x0064, 0x0065, 0x0066, 0x0067, 0x0068, 0x0069, 0x006A, 0x006B, 0x006C, 0x006D, 0x006E, 0x006F,
    0x0070, 0x0071, 0x0072, 0x0073, 0x0074, 0x0075, 0x0076, 0x0077, 0x0078, 0x0079, 0x007A, 0x007B, 0x007C, 0x007D,
    0x007E, 0x2302, 0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7, 0x00EA, 0x00EB, 0x00E8, 0x00EF,
    0x00EE, 0x00EC, 0x00C4, 0x00C5, 0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9, 0x00FF, 0x00D6,
    0x00DC, 0x00A2, 0x00A3, 0x00A5, 0x20A7, 0x0192, 0x00E1, 0x00ED, 0x00F3, 0x00FA, 0x00F1, 0x00D1, 0x00AA, 0x00BA,
    0x00BF, 0x2310, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB, 0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x2561,
    0x2562, 0x2556, 0x2555, 0x2563, 0x2551, 0x2557, 0x255D, 0x255C, 0x255B, 0x2510, 0x2514, 0x2534, 0x252C, 0x251C,
    0x2500, 0x253C, 0x255E, 0x255F, 0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0x2567, 0x2568, 0x2564,
    0x2565, 0x2559, 0x2558, 0x2552, 0x2553, 0x256B, 0x256A, 0x2518, 0x250C, 0x2588, 0x2584, 0x258C, 0x2590, 0x2580,
    0x03B1, 0x00DF, 0x0393, 0x03C0, 0x03A3, 0x03C3, 0x00B5, 0x03C4, 0x03A6, 0x0398, 0x03A9, 0x03B4, 0x221E, 0x03C6,
    0x03B5, 0x2229, 0x2261, 0x00B1, 0x2265, 0x2264, 0x2320, 0x2321, 0x00F7, 0x2248, 0x00B0, 0x2219, 0x00B7, 0x221A,
    0x207F, 0x00B2, 0x25A0, 0x00A0,
};

// The byte of a Unicode character, or nullopt when the code page has none.
// Below 0x80 text is ASCII; a few characters map to one that looks the same.
inline std::optional<std::uint8_t> cp437_from_unicode(char32_t c) {
    if (c < 0x80) return static_cast<std::uint8_t>(c);
    for (std::size_t i = 0x80; i < cp437_glyphs.size(); ++i)
        if (cp437_glyphs[i] == c) return static_cast<std::uint8_t>(i);
    switch (c) {
        case 0x03BC: return 0xE6;  // Greek mu, shown as the micro sign
        case 0x03B2: return 0xE1;  // beta, shown as sharp s
        case 0x2126: return 0xEA;  // ohm sign, shown as omega
        case 0x2205: return 0xED;  // empty set
        case 0x2208: return 0xEE;  // element of
        default: return std::nullopt;
    }
}

// What is wrong with a byte sequence that is not UTF-8.
enum class Utf8Fault {
    None,
    StrayByte,   // a continuation byte with no lead, or a byte no character starts with (C0, C1, F5 to FF)
    Truncated,   // a sequence cut short by the end or by a byte that does not continue it
    Overlong,    // a character written with more bytes than it needs (C0 AF for "/")
    Surrogate,   // U+D800 to U+DFFF, which UTF-8 does not carry
    TooLarge,    // beyond U+10FFFF
};

inline const char* describe(Utf8Fault fault) {
    switch (fault) {
        case Utf8Fault::None: return "valid UTF-8";
        case Utf8Fault::StrayByte: return "a byte that starts no UTF-8 character";
        case Utf8Fault::Truncated: return "a UTF-8 sequence cut short";
        case Utf8Fault::Overlong: return "an overlong UTF-8 form";
        case Utf8Fault::Surrogate: return "a UTF-16 surrogate written as UTF-8";
        case Utf8Fault::TooLarge: return "a code point beyond U+10FFFF";
    }
    return "invalid UTF-8";
}

// One character decoded from the start of `text`: its code point and
// length, or the fault and the number of bytes to pass over (at least one).
struct Utf8Char {
    char32_t c = 0;
    std::size_t length = 1;
    Utf8Fault fault = Utf8Fault::None;
};

inline Utf8Char decode_utf8(std::string_view text) {
    const auto lead = static_cast<unsigned char>(text[0]);
    if (lead < 0x80) return {lead, 1, Utf8Fault::None};
    std::size_t length = 0;
    char32_t c = 0;
    char32_t smallest = 0;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
        c = lead & 0x1F;
        smallest = 0x80;
    } else if ((lead & 0xF0) == 0xE0) {
        length = 3;
        c = lead & 0x0F;
        smallest = 0x800;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        c = lead & 0x07;
        smallest = 0x10000;
    } else if (lead == 0xC0 || lead == 0xC1) {
        // Only ever the start of an overlong form of an ASCII character.
        length = 2;
        smallest = 0x80;
    } else {
        return {0, 1, Utf8Fault::StrayByte};
    }
    for (std::size_t k = 1; k < length; ++k) {
        if (k >= text.size() || (static_cast<unsigned char>(text[k]) & 0xC0) != 0x80)
            return {0, k, Utf8Fault::Truncated};
        c = (c << 6) | (static_cast<unsigned char>(text[k]) & 0x3F);
    }
    if (c < smallest || lead == 0xC0 || lead == 0xC1) return {0, length, Utf8Fault::Overlong};
    if (c >= 0xD800 && c <= 0xDFFF) return {0, length, Utf8Fault::Surrogate};
    if (c > 0x10FFFF) return {0, length, Utf8Fault::TooLarge};
    return {c, length, Utf8Fault::None};
}

// The first fault of `text` as UTF-8 and the offset of its first byte, or
// Utf8Fault::None.
struct Utf8Check {
    Utf8Fault fault = Utf8Fault::None;
    std::size_t offset = 0;
};

inline Utf8Check check_utf8(std::string_view text) {
    for (std::size_t i = 0; i < text.size();) {
        const Utf8Char d = decode_utf8(text.substr(i));
        if (d.fault != Utf8Fault::None) return {d.fault, i};
        i += d.length;
    }
    return {};
}

// Appends the code page 437 bytes of UTF-8 text to `out`. Returns false when
// the text is not strictly valid UTF-8 (check_utf8 says why) or holds a
// character the code page does not have; those are left out, and `missing`
// (when given) receives the first such character (0 for invalid UTF-8).
inline bool utf8_to_cp437(std::string_view utf8, std::string* out, char32_t* missing = nullptr) {
    bool complete = true;
    auto note = [&](char32_t c) {
        if (complete && missing != nullptr) *missing = c;
        complete = false;
    };
    for (std::size_t i = 0; i < utf8.size();) {
        const Utf8Char d = decode_utf8(utf8.substr(i));
        i += d.length;
        if (d.fault != Utf8Fault::None) {
            note(0);
        } else if (auto b = cp437_from_unicode(d.c)) {
            out->push_back(static_cast<char>(*b));
        } else {
            note(d.c);
        }
    }
    return complete;
}

// How text the code page cannot show in full is shown: a letter of Latin-1
// or Latin Extended-A that the code page lacks as its base letter (U+00C0
// to U+017F; "?" where there is none); the dashes and curly quotes as "-",
// "'" and '"'; any other character the code page lacks, and every byte that
// is not UTF-8, as "?". A name stays recognisable: "Łukasz Dvořák" is
// shown "Lukasz Dvorák", the "á" being the code page's own.
inline constexpr std::string_view latin_base_letters =
    "AAAAAA?CEEEEIIIIDNOOOOOxOUUUUY??aaaaaa?ceeeeiiiidnooooo?ouuuuy?y"
    "AaAaAaCcCcCcCcDdDdEeEeEeEeEeGgGgGgGgHhHhIiIiIiIiIiIiJjKkkLlLlLlL"
    "lLlNnNnNnnNnOoOoOoOoRrRrRrSsSsSsSsTtTtTtUuUuUuUuUuUuWwYyYZzZzZzs";

// The code page 437 bytes of UTF-8 text, every character shown somehow
// (see latin_base_letters).
inline std::string cp437_shown(std::string_view utf8) {
    std::string out;
    for (std::size_t i = 0; i < utf8.size();) {
        const Utf8Char d = decode_utf8(utf8.substr(i));
        i += d.length;
        if (d.fault != Utf8Fault::None) {
            out.push_back('?');
        } else if (auto b = cp437_from_unicode(d.c)) {
            out.push_back(static_cast<char>(*b));
        } else if (d.c >= 0xC0 && d.c < 0xC0 + latin_base_letters.size()) {
            out.push_back(latin_base_letters[d.c - 0xC0]);
        } else if (d.c >= 0x2010 && d.c <= 0x2015) {
            out.push_back('-');
        } else if (d.c >= 0x2018 && d.c <= 0x201B) {
            out.push_back('\'');
        } else if (d.c >= 0x201C && d.c <= 0x201F) {
            out.push_back('"');
        } else {
            out.push_back('?');
        }
    }
    return out;
}

// The UTF-8 text of code page 437 bytes (below 0x80 as ASCII).
inline std::string cp437_to_utf8(std::string_view bytes) {
    std::string out;
    for (unsigned char b : bytes) {
        const char32_t c = b < 0x80 ? char32_t{b} : cp437_glyphs[b];
        if (c < 0x80) {
            out.push_back(static_cast<char>(c));
        } else if (c < 0x800) {
            out.push_back(static_cast<char>(0xC0 | (c >> 6)));
            out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
        } else {
            out.push_back(static_cast<char>(0xE0 | (c >> 12)));
            out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
        }
    }
    return out;
}

}  // namespace endplate::platform
