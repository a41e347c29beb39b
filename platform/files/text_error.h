#pragma once

// What the readers of text files say when a text cannot be read: where (the
// file, the line, the column where the reader counts them, or the JSON
// pointer of the value at fault) and what, in one line:
//
//     hardcopy.pro:3: unknown printer "epson"
//     in.json:1:13: the number 1e999999999999999999... is beyond the range of a double
//     in.json: /panels/0/controls/3/attributes/max_length: expected an integer from 0 to 255, got 300
//
// Words taken from the text are shown through quote(): a short excerpt with
// every control character escaped, so that a hostile file can neither flood
// the terminal, nor send it escape sequences, nor cut the message with a
// zero byte.
//
// Header only, and the standard library alone, so that every library that
// reads text may use it.

#include <cstddef>
#include <cstdint>
#include <ostream>
#include <string>
#include <string_view>

namespace endplate::platform {

// The most bytes of a word a message shows; longer words end in "...".
inline constexpr std::size_t quote_excerpt_bytes = 40;
// The most bytes of a JSON pointer a message shows: room for the deepest
// pointer of a sound description, not for a hostile key.
inline constexpr std::size_t path_excerpt_bytes = 200;

namespace text_error_detail {

inline void append_hex(std::string& out, const char* prefix, std::uint32_t v, int digits) {
    static const char hex[] = "0123456789abcdef";
    out += prefix;
    for (int d = digits - 1; d >= 0; --d) out += hex[(v >> (4 * d)) & 15];
}

// The length of the UTF-8 sequence at the start of `s` and its code point;
// 0 when it is not a whole, shortest, valid sequence.
inline std::size_t utf8_sequence(std::string_view s, std::uint32_t& code) {
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(s[i]); };
    const unsigned char lead = byte(0);
    std::size_t n = 0;
    if (lead < 0x80) {
        code = lead;
        return 1;
    }
    if (lead >= 0xC2 && lead <= 0xDF) n = 2, code = lead & 0x1Fu;
    else if (lead >= 0xE0 && lead <= 0xEF) n = 3, code = lead & 0x0Fu;
    else if (lead >= 0xF0 && lead <= 0xF4) n = 4, code = lead & 0x07u;
    else return 0;
    if (s.size() < n) return 0;
    for (std::size_t i = 1; i < n; ++i) {
        if ((byte(i) & 0xC0) != 0x80) return 0;
        code = (code << 6) | (byte(i) & 0x3Fu);
    }
    const bool shortest = (n == 3 && code >= 0x800) || (n == 4 && code >= 0x10000) || n == 2;
    if (!shortest || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return 0;
    return n;
}

// Characters a terminal acts on, or that turn the text's direction round.
inline bool must_escape(std::uint32_t code) {
    return code < 0x20 || (code >= 0x7F && code <= 0x9F) || code == 0x200E || code == 0x200F ||
           (code >= 0x202A && code <= 0x202E) || (code >= 0x2066 && code <= 0x2069) || code == 0x2028 ||
           code == 0x2029;
}

}  // namespace text_error_detail

// At most `most` bytes of `text`, whole characters only,
// followed by "..." when it was longer; control characters are shown as \n,
// \r, \t or \xHH, other characters a terminal would act on as \uHHHH, bytes
// that are no UTF-8 as \xHH, and a backslash as \\, so that what is shown
// is always one printable line.
inline std::string excerpt(std::string_view text, std::size_t most = quote_excerpt_bytes) {
    using namespace text_error_detail;
    std::string out;
    std::size_t taken = 0;
    while (taken < text.size()) {
        std::uint32_t code = 0;
        const std::size_t n = utf8_sequence(text.substr(taken), code);
        const std::size_t length = n == 0 ? 1 : n;
        if (taken + length > most) break;
        const char c = text[taken];
        if (n == 0) append_hex(out, "\\x", static_cast<unsigned char>(c), 2);
        else if (c == '\\') out += "\\\\";
        else if (c == '"') out += "\\\"";
        else if (c == '\n') out += "\\n";
        else if (c == '\r') out += "\\r";
        else if (c == '\t') out += "\\t";
        else if (code < 0x80 && must_escape(code)) append_hex(out, "\\x", code, 2);
        else if (must_escape(code)) append_hex(out, "\\u", code, 4);
        else out.append(text.substr(taken, n));
        taken += length;
    }
    if (taken < text.size()) out += "...";
    return out;
}

// A word from the text, in double quotes: "kye", "aaaaaaaa...".
// (Built by appending throughout this file: GCC 12 at -O3 warns falsely,
// -Wrestrict, about a literal added in front of a string.)
inline std::string quote(std::string_view text) {
    std::string out(1, '"');
    out += excerpt(text);
    out += '"';
    return out;
}

// A fault in a text: where and what.
struct TextError {
    std::string file;  // as the user named it; empty for a text not read from a file
    int line = 0;      // 1 for the first line; 0 when the fault is not on a line
    int column = 0;    // 1 for the first character of the line; 0 when the reader counts none
    std::string path;  // the JSON pointer of the value at fault ("/panels/0"), for JSON
    std::string what;  // one line; words of the text in it come through quote()

    bool operator==(const TextError&) const = default;

    // "FILE:LINE:COLUMN: what", "FILE:LINE: what", "FILE: /json/path: what",
    // "FILE: what"; a text without a file says "line LINE" (and ", column
    // COLUMN"). The JSON pointer, which holds the text's own keys, is shown
    // as an excerpt.
    std::string describe() const {
        std::string where = file;
        if (line > 0) {
            where += file.empty() ? "line " : ":";
            where += std::to_string(line);
            if (column > 0) {
                where += file.empty() ? ", column " : ":";
                where += std::to_string(column);
            }
        }
        if (!path.empty()) {
            if (!where.empty()) where += ": ";
            where += excerpt(path, path_excerpt_bytes);
        }
        if (where.empty()) return what;
        where += ": ";
        where += what;
        return where;
    }
};

// For messages and test output: the one-line description.
inline std::ostream& operator<<(std::ostream& out, const TextError& error) { return out << error.describe(); }

}  // namespace endplate::platform
