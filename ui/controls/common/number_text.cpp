#include "ui/controls/common/number_text.h"

#include <algorithm>
#include <array>
#include <cassert>
#include <cfloat>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <limits>

namespace endplate::ui {

namespace {

// printf into a std::string of whatever length the text needs.
std::string printf_string(const char* format, ...) __attribute__((format(printf, 1, 2)));

std::string printf_string(const char* format, ...) {
    va_list args;
    va_start(args, format);
    va_list again;
    va_copy(again, args);
    int n = std::vsnprintf(nullptr, 0, format, args);
    va_end(args);
    std::string text;
    if (n > 0) {
        text.resize(static_cast<std::size_t>(n));
        std::vsnprintf(text.data(), text.size() + 1, format, again);
    }
    va_end(again);
    return text;
}

// The precision a record can hold (one byte). Every digit it asks for is
// written: a double's decimal expansion is exact, so digits beyond the
// 17th are the value's own, then zeros.
constexpr int max_record_precision = 255;

int record_precision(int precision) {
    return precision < 0 ? 0 : (precision > max_record_precision ? max_record_precision : precision);
}

// "%.*f" of a value below 1000000 in magnitude, or "%.*e" of any double
// (or "inf", "nan"), at a precision of at most 255 digits: at most a sign,
// seven integer digits or one digit, the point, the digits and an exponent
// of five characters.
constexpr std::size_t real_text_capacity = 1 + 7 + 1 + max_record_precision + 5 + 1;

std::string printf_real(bool scientific, int precision, double value) {
    std::array<char, real_text_capacity> text{};
    const int n = std::snprintf(text.data(), text.size(), scientific ? "%.*e" : "%.*f", record_precision(precision),
                                value);
    assert(n >= 0 && static_cast<std::size_t>(n) < text.size());
    return std::string(text.data(), static_cast<std::size_t>(std::max(n, 0)));
}

// The kit's formatting language ("%f[pN]") keeps to the digits a double
// can tell apart and then some.
constexpr int max_format_precision = 60;

// With precision 16 the mantissa loses its trailing zeros, and the decimal
// point too when nothing follows it.
std::string drop_trailing_zeros(std::string text) {
    std::size_t exponent = text.find_first_of("eE");
    std::string tail = exponent == std::string::npos ? std::string() : text.substr(exponent);
    std::string mantissa = exponent == std::string::npos ? text : text.substr(0, exponent);
    if (mantissa.find('.') != std::string::npos) {
        while (!mantissa.empty() && mantissa.back() == '0') mantissa.pop_back();
        if (!mantissa.empty() && mantissa.back() == '.') mantissa.pop_back();
    }
    return mantissa + tail;
}

bool is_blank_from(std::string_view text, std::size_t pos) {
    for (; pos < text.size(); ++pos)
        if (text[pos] != ' ') return false;
    return true;
}

bool is_digit(char c) { return c >= '0' && c <= '9'; }
bool is_hex_digit(char c) { return is_digit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }
int hex_value(char c) {
    if (is_digit(c)) return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return c - 'A' + 10;
}

std::optional<uir::ValueSlot> whole_number(uir::DataType type, std::uint64_t bits) {
    if (type == uir::DataType::Integer) return uir::ValueSlot::from_integer(static_cast<std::int16_t>(bits));
    return uir::ValueSlot::from_long(static_cast<std::int32_t>(static_cast<std::uint32_t>(bits)));
}

// Signed (format 0) and unsigned (format 3) decimal: an optional sign, at
// least one digit, optionally "." and zeros, then only blanks.
std::optional<uir::ValueSlot> parse_decimal(std::string_view text, uir::DataType type, bool allow_minus) {
    std::size_t pos = 0;
    bool negative = false;
    if (pos < text.size() && (text[pos] == '+' || text[pos] == '-')) {
        negative = text[pos] == '-';
        if (negative && !allow_minus) return std::nullopt;
        ++pos;
    }
    std::uint64_t magnitude = 0;
    std::size_t first_digit = pos;
    for (; pos < text.size() && is_digit(text[pos]); ++pos) {
        magnitude = magnitude * 10 + static_cast<std::uint64_t>(text[pos] - '0');
        if (magnitude > 0xFFFFFFFFull) return std::nullopt;
    }
    if (pos == first_digit) return std::nullopt;
    if (pos < text.size() && text[pos] == '.') {
        ++pos;
        while (pos < text.size() && text[pos] == '0') ++pos;
    }
    if (!is_blank_from(text, pos)) return std::nullopt;

    bool integer = type == uir::DataType::Integer;
    std::uint64_t limit;
    if (allow_minus)
        limit = (integer ? 32767u : 2147483647u) + (negative ? 1u : 0u);
    else
        limit = integer ? 65535u : 4294967295u;
    if (magnitude > limit) return std::nullopt;
    std::uint64_t bits = negative ? (~magnitude + 1) : magnitude;
    return whole_number(type, bits);
}

std::optional<uir::ValueSlot> parse_hexadecimal(std::string_view text, uir::DataType type) {
    std::size_t pos = 0;
    if (text.size() >= 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X'))
        pos = 2;
    else if (!text.empty() && (text[0] == 'x' || text[0] == 'X'))
        pos = 1;
    std::uint64_t value = 0;
    std::size_t first_digit = pos;
    for (; pos < text.size() && is_hex_digit(text[pos]); ++pos) {
        value = value * 16 + static_cast<std::uint64_t>(hex_value(text[pos]));
        if (value > 0xFFFFFFFFull) return std::nullopt;
    }
    if (pos == first_digit || !is_blank_from(text, pos)) return std::nullopt;
    if (value > (type == uir::DataType::Integer ? 0xFFFFu : 0xFFFFFFFFu)) return std::nullopt;
    return whole_number(type, value);
}

std::optional<uir::ValueSlot> parse_octal(std::string_view text, uir::DataType type) {
    std::size_t pos = 0;
    std::uint64_t value = 0;
    for (; pos < text.size() && text[pos] >= '0' && text[pos] <= '7'; ++pos) {
        value = value * 8 + static_cast<std::uint64_t>(text[pos] - '0');
        if (value > 0xFFFFFFFFull) return std::nullopt;
    }
    if (pos == 0 || !is_blank_from(text, pos)) return std::nullopt;
    if (value > (type == uir::DataType::Integer ? 0xFFFFu : 0x7FFFFFFFu)) return std::nullopt;
    return whole_number(type, value);
}

std::optional<double> parse_real(std::string_view text, double magnitude_limit) {
    // strtod also reads hexadecimal numbers, "inf" and "nan"; an entry
    // holds decimal numbers only.
    std::size_t pos = 0;
    if (pos < text.size() && (text[pos] == '+' || text[pos] == '-')) ++pos;
    if (pos >= text.size() || !(is_digit(text[pos]) || text[pos] == '.')) return std::nullopt;
    if (text.substr(pos, 2) == "0x" || text.substr(pos, 2) == "0X") return std::nullopt;
    std::string copy(text);
    char* end = nullptr;
    double value = std::strtod(copy.c_str(), &end);
    std::size_t used = static_cast<std::size_t>(end - copy.c_str());
    if (used == 0 || !is_blank_from(text, used)) return std::nullopt;
    if (!(std::fabs(value) <= magnitude_limit)) return std::nullopt;  // also rejects NaN
    return value;
}

double slot_real(uir::DataType type, const uir::ValueSlot& slot) {
    return type == uir::DataType::Single ? static_cast<double>(slot.as_single()) : slot.as_double();
}

}  // namespace

std::string shorten_exponent(std::string text) {
    std::size_t e = text.find_first_of("eE");
    if (e == std::string::npos) return text;
    std::size_t digits = e + 1;
    if (digits < text.size() && (text[digits] == '+' || text[digits] == '-')) ++digits;
    std::size_t first_nonzero = digits;
    while (first_nonzero + 1 < text.size() && text[first_nonzero] == '0') ++first_nonzero;
    text.erase(digits, first_nonzero - digits);
    return text;
}

std::string format_scientific(double value, int precision) {
    return shorten_exponent(printf_real(true, precision, value));
}

std::string format_real(double value, int number_format, int precision) {
    double magnitude = std::fabs(value);
    bool scientific = number_format == 1 || magnitude >= 1000000.0 || (magnitude > 0 && magnitude <= 1e-06);
    // NaN takes the fixed-point branch and is written "nan" or "-nan".
    std::string text = printf_real(scientific, precision, value);
    if (precision == 16) text = drop_trailing_zeros(std::move(text));
    return scientific ? shorten_exponent(std::move(text)) : text;
}

std::string format_value(uir::DataType type, const uir::ValueSlot& value, int number_format, int precision,
                         int field_width) {
    std::string text;
    switch (type) {
        case uir::DataType::Integer:
        case uir::DataType::Long: {
            bool integer = type == uir::DataType::Integer;
            long long signed_value = integer ? value.as_integer() : value.as_long();
            unsigned long long unsigned_value =
                integer ? static_cast<std::uint16_t>(value.as_integer()) : static_cast<std::uint32_t>(value.as_long());
            switch (number_format) {
                case 1: text = printf_string("%llX", unsigned_value); break;
                case 2: text = printf_string("%llo", unsigned_value); break;
                case 3: text = printf_string("%llu", unsigned_value); break;
                case 4: text = std::string(1, static_cast<char>(unsigned_value & 0xFF)); break;
                default: text = printf_string("%lld", signed_value); break;
            }
            break;
        }
        case uir::DataType::Double:
        case uir::DataType::Single:
            text = format_real(slot_real(type, value), number_format, precision);
            break;
        case uir::DataType::String:
            text = value.text.value_or("");
            if (field_width >= 0 && text.size() > static_cast<std::size_t>(field_width))
                text.resize(static_cast<std::size_t>(field_width));
            return text;
    }
    if (field_width >= 0 && text.size() > static_cast<std::size_t>(field_width))
        return std::string(static_cast<std::size_t>(field_width), '#');
    return text;
}

std::optional<uir::ValueSlot> parse_value(std::string_view text, uir::DataType type, int number_format) {
    std::size_t start = text.find_first_not_of(' ');
    if (start == std::string_view::npos) return std::nullopt;
    text.remove_prefix(start);
    switch (type) {
        case uir::DataType::Double:
            if (auto v = parse_real(text, DBL_MAX)) return uir::ValueSlot::from_double(*v);
            return std::nullopt;
        case uir::DataType::Single:
            if (auto v = parse_real(text, 3.402823466e+38)) return uir::ValueSlot::from_single(static_cast<float>(*v));
            return std::nullopt;
        case uir::DataType::String:
            return uir::ValueSlot::from_text(uir::trim_trailing_blanks(text));
        case uir::DataType::Integer:
        case uir::DataType::Long:
            switch (number_format) {
                case 0: return parse_decimal(text, type, true);
                case 1: return parse_hexadecimal(text, type);
                case 2: return parse_octal(text, type);
                case 3: return parse_decimal(text, type, false);
                case 4: {
                    std::size_t end = text.find_last_not_of(' ');
                    if (end != 0) return std::nullopt;
                    return whole_number(type, static_cast<unsigned char>(text[0]));
                }
                default: return std::nullopt;
            }
    }
    return std::nullopt;
}

bool within_limits(const uir::ValueSlot& value, const uir::EntryAttributes& entry) {
    bool check_minimum = !(entry.limit_flags & uir::limit_no_minimum);
    bool check_maximum = !(entry.limit_flags & uir::limit_no_maximum);
    auto in_range = [&](auto v, auto lo, auto hi) {
        if (check_minimum && v < lo) return false;
        if (check_maximum && v > hi) return false;
        return true;
    };
    switch (entry.data_type) {
        case uir::DataType::Integer:
        case uir::DataType::Long: {
            bool integer = entry.data_type == uir::DataType::Integer;
            auto signed_of = [&](const uir::ValueSlot& s) -> long long {
                return integer ? s.as_integer() : s.as_long();
            };
            auto unsigned_of = [&](const uir::ValueSlot& s) -> unsigned long long {
                return integer ? static_cast<std::uint16_t>(s.as_integer()) : static_cast<std::uint32_t>(s.as_long());
            };
            if (entry.number_format == 0)
                return in_range(signed_of(value), signed_of(entry.minimum), signed_of(entry.maximum));
            if (entry.number_format == 4)
                return in_range(unsigned_of(value) & 0xFF, unsigned_of(entry.minimum) & 0xFF,
                                unsigned_of(entry.maximum) & 0xFF);
            return in_range(unsigned_of(value), unsigned_of(entry.minimum), unsigned_of(entry.maximum));
        }
        case uir::DataType::Single:
            return in_range(value.as_single(), entry.minimum.as_single(), entry.maximum.as_single());
        case uir::DataType::Double:
            return in_range(value.as_double(), entry.minimum.as_double(), entry.maximum.as_double());
        case uir::DataType::String:
            return true;
    }
    return true;
}

bool accepts_character(uir::DataType type, int number_format, unsigned char c) {
    if (c < 32 || c == 127) return false;
    std::string_view allowed;
    switch (type) {
        case uir::DataType::String: return true;
        case uir::DataType::Double:
        case uir::DataType::Single: allowed = "0123456789.+-Ee"; break;
        case uir::DataType::Integer:
        case uir::DataType::Long:
            switch (number_format) {
                case 0: allowed = "0123456789+-"; break;
                case 1: allowed = "0123456789ABCDEFabcdef"; break;
                case 2: allowed = "01234567"; break;
                case 3: allowed = "0123456789+"; break;
                case 4: return true;
                default: return false;
            }
            break;
    }
    return allowed.find(static_cast<char>(c)) != std::string_view::npos;
}

std::string format_text(std::string_view format, std::span<const double> values) {
    std::string out;
    std::size_t next = 0;
    auto take = [&]() { return next < values.size() ? values[next++] : 0.0; };
    for (std::size_t i = 0; i < format.size(); ++i) {
        char c = format[i];
        if (c != '%' || i + 1 >= format.size()) {
            out += c;
            continue;
        }
        char conversion = format[++i];
        if (conversion == '%') {
            out += '%';
            continue;
        }
        // Modifiers in brackets after the conversion: pN precision, wN width.
        int precision = 6;
        int width = 0;
        if (i + 1 < format.size() && format[i + 1] == '[') {
            std::size_t close = format.find(']', i + 1);
            if (close != std::string_view::npos) {
                std::string_view mods = format.substr(i + 2, close - i - 2);
                for (std::size_t m = 0; m < mods.size(); ++m) {
                    char key = mods[m];
                    int number = 0;
                    while (m + 1 < mods.size() && is_digit(mods[m + 1])) number = number * 10 + (mods[++m] - '0');
                    if (key == 'p') precision = number > max_format_precision ? max_format_precision : number;
                    if (key == 'w') width = number > 255 ? 255 : number;
                }
                i = close;
            }
        }
        switch (conversion) {
            case 'f': out += printf_string("%*.*f", width, precision, take()); break;
            case 'e': out += shorten_exponent(printf_string("%*.*e", width, precision, take())); break;
            case 'd':
            case 'i': {
                double v = take();
                long long whole = std::isfinite(v) && std::fabs(v) < 9.2e18 ? static_cast<long long>(v) : 0;
                out += printf_string("%*lld", width, whole);
                break;
            }
            default:
                out += '%';
                out += conversion;
                break;
        }
    }
    return out;
}

}  // namespace endplate::ui
