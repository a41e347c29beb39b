#include "experiment/shortest_decimal.h"

#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <system_error>
#include <version>

namespace endplate::run {

namespace {

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// An optional sign, digits with an optional point (at least one digit), an
// optional exponent with at least one digit.
bool is_decimal(std::string_view t) {
    std::size_t i = 0;
    if (i < t.size() && (t[i] == '+' || t[i] == '-')) ++i;
    std::size_t digits = 0;
    while (i < t.size() && is_digit(t[i])) ++i, ++digits;
    if (i < t.size() && t[i] == '.') {
        ++i;
        while (i < t.size() && is_digit(t[i])) ++i, ++digits;
    }
    if (digits == 0) return false;
    if (i < t.size() && (t[i] == 'e' || t[i] == 'E')) {
        ++i;
        if (i < t.size() && (t[i] == '+' || t[i] == '-')) ++i;
        std::size_t exponent_digits = 0;
        while (i < t.size() && is_digit(t[i])) ++i, ++exponent_digits;
        if (exponent_digits == 0) return false;
    }
    return i == t.size();
}

bool reads_back(const char* text, double v) {
    return std::strtod(text, nullptr) == v;
}

// The decimal digits d1 d2 ... dn (no trailing zero) of a nonzero finite
// value, and the exponent of d1: v = d1.d2...dn x 10^exponent.
struct Digits {
    char digits[24];
    int count;
    int exponent;
};

// Splits printf's "d.ddde+XX" (the sign already dropped) into digits and
// exponent.
void split_scientific(const char* text, Digits& d) {
    d.count = 0;
    const char* p = text;
    for (; *p != 'e'; ++p) {
        if (*p != '.') d.digits[d.count++] = *p;
    }
    d.exponent = std::atoi(p + 1);
}

// Adds `step` (+1 or -1) to the last of `count` digits, carrying; the result
// still has `count` digits (a carry out of the first digit shifts the
// exponent up, a borrow that empties it shifts it down).
void step_last_digit(Digits& d, int step) {
    int i = d.count - 1;
    if (step > 0) {
        while (i >= 0 && d.digits[i] == '9') d.digits[i--] = '0';
        if (i >= 0) {
            ++d.digits[i];
        } else {
            d.digits[0] = '1';
            for (int k = 1; k < d.count; ++k) d.digits[k] = '0';
            ++d.exponent;
        }
    } else {
        // The first digit is not 0, so the borrow ends at the latest there.
        while (i > 0 && d.digits[i] == '0') d.digits[i--] = '9';
        --d.digits[i];
        if (d.digits[0] == '0') {
            for (int k = 0; k + 1 < d.count; ++k) d.digits[k] = d.digits[k + 1];
            d.digits[d.count - 1] = '9';
            --d.exponent;
        }
    }
}

void write_scientific_text(const Digits& d, char* text) {
    char* p = text;
    *p++ = d.digits[0];
    if (d.count > 1) {
        *p++ = '.';
        for (int k = 1; k < d.count; ++k) *p++ = d.digits[k];
    }
    // As printf writes it: a sign and at least two digits.
    *p++ = 'e';
    *p++ = d.exponent < 0 ? '-' : '+';
    const int e = std::abs(d.exponent);
    if (e >= 100) *p++ = static_cast<char>('0' + e / 100);
    *p++ = static_cast<char>('0' + e / 10 % 10);
    *p++ = static_cast<char>('0' + e % 10);
    *p = '\0';
}

// The n-digit string nearest to `magnitude` among those that read back as
// it, if there is one. printf's correctly rounded n digits are the nearest
// n-digit string; when they miss (the value sits next to a power of two,
// where the interval that reads back is lopsided), only their neighbours can
// still hit.
bool nearest_digits(double magnitude, int n, Digits& d) {
    char text[48];
    std::snprintf(text, sizeof text, "%.*e", n - 1, magnitude);
    split_scientific(text, d);
    if (reads_back(text, magnitude)) return true;
    for (int step : {+1, -1}) {
        Digits near = d;
        step_last_digit(near, step);
        write_scientific_text(near, text);
        if (reads_back(text, magnitude)) {
            d = near;
            return true;
        }
    }
    return false;
}

// The shortest digits that read back as |v|, the nearest of that length. If
// n digits hit, so do n + 1 (the n-digit string with a 0 appended reads back,
// so the nearest n + 1 digits or a neighbour do), so the search halves the
// range; 17 digits always hit. The last hit is kept, so the length found is
// not printed a second time.
void shortest_digits(double v, Digits& d) {
    const double magnitude = std::fabs(v);
    int low = 1;
    int high = 17;
    bool hit = false;
    while (low < high) {
        const int middle = (low + high) / 2;
        Digits probe;
        if (nearest_digits(magnitude, middle, probe)) {
            high = middle;
            d = probe;
            hit = true;
        } else {
            low = middle + 1;
        }
    }
    if (!hit) nearest_digits(magnitude, high, d);
    while (d.count > 1 && d.digits[d.count - 1] == '0') --d.count;
}

}  // namespace

char* write_number_portable(char* out, double v) {
    if (std::isnan(v)) {
        const char* text = std::signbit(v) ? "-nan" : "nan";
        const std::size_t n = std::strlen(text);
        std::memcpy(out, text, n);
        return out + n;
    }
    char* p = out;
    if (std::signbit(v)) *p++ = '-';
    if (std::isinf(v)) {
        std::memcpy(p, "inf", 3);
        return p + 3;
    }
    if (v == 0.0) {
        *p++ = '0';
        return p;
    }
    Digits d;
    shortest_digits(v, d);
    const int n = d.count;
    const int e = d.exponent;
    const int exponent_length = std::abs(e) >= 100 ? 3 : 2;
    const int scientific_length = n + (n > 1 ? 1 : 0) + 2 + exponent_length;

    // The plain notation. Where the digits end at or left of the point the
    // value is a whole number, written with all its digits (they are exact:
    // printf's "%.0f" is correctly rounded and the value is an integer).
    char whole[400];
    int plain_length = 0;
    const bool integral = e >= n - 1;
    if (integral) {
        plain_length = std::snprintf(whole, sizeof whole, "%.0f", std::fabs(v));
    } else if (e >= 0) {
        plain_length = n + 1;
    } else {
        plain_length = n + 1 - e;
    }

    if (plain_length > scientific_length) {
        write_scientific_text(d, p);
        return p + std::strlen(p);
    }
    if (integral) {
        std::memcpy(p, whole, static_cast<std::size_t>(plain_length));
        return p + plain_length;
    }
    if (e >= 0) {
        for (int k = 0; k <= e; ++k) *p++ = d.digits[k];
        *p++ = '.';
        for (int k = e + 1; k < n; ++k) *p++ = d.digits[k];
        return p;
    }
    *p++ = '0';
    *p++ = '.';
    for (int k = 0; k < -e - 1; ++k) *p++ = '0';
    for (int k = 0; k < n; ++k) *p++ = d.digits[k];
    return p;
}

#if defined(__cpp_lib_to_chars)

char* write_number(char* out, double v) {
    return std::to_chars(out, out + max_number_length, v).ptr;
}

bool write_number_uses_to_chars() { return true; }

bool read_number(std::string_view text, double& value) {
    if (!is_decimal(text)) return false;
    if (text.front() == '+') text.remove_prefix(1);
    double v = 0.0;
    const char* end = text.data() + text.size();
    const auto [ptr, ec] = std::from_chars(text.data(), end, v);
    if (ec != std::errc{} || ptr != end || !std::isfinite(v)) return false;
    value = v;
    return true;
}

#else

// strtod of a terminated copy; the program never changes the "C" locale, so
// the point is '.'.
bool parse_with_strtod(std::string_view text, double& value) {
    const std::string copy(text);
    errno = 0;
    char* end = nullptr;
    const double v = std::strtod(copy.c_str(), &end);
    if (end != copy.c_str() + copy.size() || errno == ERANGE) return false;
    value = v;
    return true;
}

char* write_number(char* out, double v) { return write_number_portable(out, v); }

bool write_number_uses_to_chars() { return false; }

bool read_number(std::string_view text, double& value) {
    if (!is_decimal(text)) return false;
    double v = 0.0;
    if (!parse_with_strtod(text, v) || !std::isfinite(v)) return false;
    value = v;
    return true;
}

#endif

}  // namespace endplate::run
