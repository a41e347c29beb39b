#include "model/extended_precision.h"

#include <bit>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <limits>

#include "compat/std_compat.h"

namespace endplate::model::detail {

namespace {

constexpr std::uint64_t top_bit = std::uint64_t{1} << 63;

Extended special(Extended::Kind kind, bool negative) {
    Extended e;
    e.kind = kind;
    e.negative = negative;
    return e;
}

// A 128-bit unsigned integer, enough to hold two aligned 64-bit significands
// with 64 guard bits below them.
struct Wide {
    std::uint64_t hi = 0;
    std::uint64_t lo = 0;
};

// value >> shift; bits shifted out are jammed into bit 0.
Wide shift_right_jamming(Wide v, int shift) {
    if (shift == 0) return v;
    if (shift >= 128) return Wide{0, (v.hi | v.lo) != 0 ? 1u : 0u};
    std::uint64_t lost;
    Wide r;
    if (shift >= 64) {
        const int s = shift - 64;
        lost = v.lo | (s == 0 ? 0 : v.hi << (64 - s));
        r = Wide{0, s == 0 ? v.hi : v.hi >> s};
    } else {
        lost = v.lo << (64 - shift);
        r = Wide{v.hi >> shift, (v.lo >> shift) | (v.hi << (64 - shift))};
    }
    if (lost != 0) r.lo |= 1;
    return r;
}

Wide shift_left(Wide v, int shift) {
    if (shift == 0) return v;
    if (shift >= 64) return Wide{v.lo << (shift - 64), 0};
    return Wide{(v.hi << shift) | (v.lo >> (64 - shift)), v.lo << shift};
}

Wide add(Wide a, Wide b) {
    Wide r{a.hi + b.hi, a.lo + b.lo};
    if (r.lo < a.lo) ++r.hi;
    return r;
}

Wide subtract(Wide a, Wide b) {
    Wide r{a.hi - b.hi, a.lo - b.lo};
    if (a.lo < b.lo) --r.hi;
    return r;
}

int leading_bit(Wide v) {
    if (v.hi != 0) return 127 - std::countl_zero(v.hi);
    return 63 - std::countl_zero(v.lo);
}

// Rounds q (64 bits, bit 63 set) plus the fraction described by the round
// and sticky bits to nearest-even.
Extended round_finite(bool negative, std::uint64_t q, int exponent, bool round, bool sticky) {
    if (round && (sticky || (q & 1) != 0)) {
        ++q;
        if (q == 0) {
            q = top_bit;
            ++exponent;
        }
    }
    Extended e;
    e.kind = Extended::Kind::finite;
    e.negative = negative;
    e.significand = q;
    e.exponent = exponent;
    return e;
}

bool magnitude_below(const Extended& a, const Extended& b) {
    if (a.exponent != b.exponent) return a.exponent < b.exponent;
    return a.significand < b.significand;
}

}  // namespace

Extended extended_from_double(double value) {
    const auto bits = compat::bit_cast<std::uint64_t>(value);
    const bool negative = (bits >> 63) != 0;
    const int biased = static_cast<int>((bits >> 52) & 0x7FF);
    const std::uint64_t fraction = bits & ((std::uint64_t{1} << 52) - 1);
    if (biased == 0x7FF) {
        return special(fraction != 0 ? Extended::Kind::not_a_number : Extended::Kind::infinite,
                       negative);
    }
    if (biased == 0 && fraction == 0) return special(Extended::Kind::zero, negative);
    Extended e;
    e.kind = Extended::Kind::finite;
    e.negative = negative;
    if (biased == 0) {
        const int shift = std::countl_zero(fraction);
        e.significand = fraction << shift;
        e.exponent = -1074 - shift;
    } else {
        e.significand = (fraction | (std::uint64_t{1} << 52)) << 11;
        e.exponent = biased - 1075 - 11;
    }
    return e;
}

Extended extended_divide(double numerator, double denominator) {
    using Kind = Extended::Kind;
    const Extended a = extended_from_double(numerator);
    const Extended b = extended_from_double(denominator);
    const bool negative = a.negative != b.negative;
    if (a.kind == Kind::not_a_number || b.kind == Kind::not_a_number) {
        return special(Kind::not_a_number, false);
    }
    if (a.kind == Kind::infinite) {
        return special(b.kind == Kind::infinite ? Kind::not_a_number : Kind::infinite, negative);
    }
    if (a.kind == Kind::zero) {
        return special(b.kind == Kind::zero ? Kind::not_a_number : Kind::zero, negative);
    }
    if (b.kind == Kind::infinite) return special(Kind::zero, negative);
    if (b.kind == Kind::zero) return special(Kind::infinite, negative);

    // The significands of doubles have at most 53 bits; dividing them bit by
    // bit keeps every remainder below 2^54.
    std::uint64_t dividend = a.significand >> 11;
    const std::uint64_t divisor = b.significand >> 11;
    int exponent = a.exponent - b.exponent - 63;
    if (dividend < divisor) {
        dividend <<= 1;
        --exponent;
    }
    std::uint64_t q = 0;
    std::uint64_t r = dividend;
    for (int i = 0; i < 64; ++i) {
        q <<= 1;
        if (r >= divisor) {
            q |= 1;
            r -= divisor;
        }
        r <<= 1;
    }
    const bool round = r >= divisor;
    const bool sticky = round ? r != divisor : r != 0;
    return round_finite(negative, q, exponent, round, sticky);
}

Extended extended_add(const Extended& a, const Extended& b) {
    using Kind = Extended::Kind;
    if (a.kind == Kind::not_a_number || b.kind == Kind::not_a_number) {
        return special(Kind::not_a_number, false);
    }
    if (a.kind == Kind::infinite || b.kind == Kind::infinite) {
        if (a.kind == Kind::infinite && b.kind == Kind::infinite && a.negative != b.negative) {
            return special(Kind::not_a_number, false);
        }
        return a.kind == Kind::infinite ? a : b;
    }
    if (a.kind == Kind::zero && b.kind == Kind::zero) {
        return special(Kind::zero, a.negative && b.negative);
    }
    if (a.kind == Kind::zero) return b;
    if (b.kind == Kind::zero) return a;

    const bool a_smaller = magnitude_below(a, b);
    const Extended& big = a_smaller ? b : a;
    const Extended& small = a_smaller ? a : b;

    // Both significands scaled by 2^63, so that a carry still fits in 128 bits.
    const Wide big_wide{big.significand >> 1, big.significand << 63};
    const Wide small_wide = shift_right_jamming(
        Wide{small.significand >> 1, small.significand << 63}, big.exponent - small.exponent);
    Wide sum;
    if (big.negative == small.negative) {
        sum = add(big_wide, small_wide);
    } else {
        sum = subtract(big_wide, small_wide);
        if (sum.hi == 0 && sum.lo == 0) return special(Kind::zero, false);
    }
    // The sum counts units of 2^(big.exponent - 63); normalise it so that
    // bit 127 is set, then round at bit 64.
    const int shift = 127 - leading_bit(sum);
    sum = shift_left(sum, shift);
    const bool round = (sum.lo & top_bit) != 0;
    const bool sticky = (sum.lo << 1) != 0;
    return round_finite(big.negative, sum.hi, big.exponent + 1 - shift, round, sticky);
}

std::int16_t extended_trunc_to_int16(const Extended& value) {
    constexpr std::int16_t highest = std::numeric_limits<std::int16_t>::max();
    constexpr std::int16_t lowest = std::numeric_limits<std::int16_t>::min();
    switch (value.kind) {
    case Extended::Kind::not_a_number:
        return highest;
    case Extended::Kind::infinite:
        return value.negative ? lowest : highest;
    case Extended::Kind::zero:
        return 0;
    case Extended::Kind::finite:
        break;
    }
    if (value.exponent >= 0) return value.negative ? lowest : highest;
    if (value.exponent <= -64) return 0;
    const std::uint64_t whole = value.significand >> -value.exponent;
    if (value.negative) {
        return whole >= 32768 ? lowest : static_cast<std::int16_t>(-static_cast<int>(whole));
    }
    return whole >= 32767 ? highest : static_cast<std::int16_t>(whole);
}

std::int16_t pulse_end_step_emulated(double duration, double dt, int stimulus_step) {
    const Extended quotient = extended_divide(duration, dt);
    const Extended sum =
        extended_add(quotient, extended_from_double(static_cast<double>(stimulus_step)));
    return extended_trunc_to_int16(sum);
}

bool native_extended_available() {
    return LDBL_MANT_DIG == 64;
}

std::int16_t pulse_end_step_native(double duration, double dt, int stimulus_step) {
    if constexpr (LDBL_MANT_DIG != 64) {
        return pulse_end_step_emulated(duration, dt, stimulus_step);
    } else {
        const long double quotient =
            static_cast<long double>(duration) / static_cast<long double>(dt);
        const long double sum = quotient + static_cast<long double>(stimulus_step);
        if (std::isnan(sum) || sum >= 32767.0L) return std::numeric_limits<std::int16_t>::max();
        if (sum <= -32768.0L) return std::numeric_limits<std::int16_t>::min();
        return static_cast<std::int16_t>(static_cast<long>(sum));
    }
}

std::int16_t pulse_end_step(double duration, double dt, int stimulus_step) {
    if constexpr (LDBL_MANT_DIG == 64) {
        return pulse_end_step_native(duration, dt, stimulus_step);
    } else {
        return pulse_end_step_emulated(duration, dt, stimulus_step);
    }
}

}  // namespace endplate::model::detail
