#pragma once

// The end step of the direct pulse is trunc(duration / dt + stimulus_step)
// with the quotient and the sum each rounded to a 64-bit significand (the
// x87 extended format). Where long double has exactly that significand it is
// used; elsewhere the two roundings are emulated exactly in integers. Both
// paths are always compiled so that they can be compared.

#include <cstdint>

namespace endplate::model::detail {

// A value of the extended format with an unbounded exponent:
// significand * 2^exponent, the significand normalised (bit 63 set) unless the
// value is zero, infinite or not a number.
struct Extended {
    enum class Kind : std::uint8_t { zero, finite, infinite, not_a_number };
    Kind kind = Kind::zero;
    bool negative = false;
    std::uint64_t significand = 0;
    int exponent = 0;
};

Extended extended_from_double(double value);
// The quotient and the sum, rounded to nearest-even at 64 significant bits.
Extended extended_divide(double numerator, double denominator);
Extended extended_add(const Extended& a, const Extended& b);
// The whole part (truncated toward zero) clamped to the 16-bit range; not a
// number gives the upper end.
std::int16_t extended_trunc_to_int16(const Extended& value);

// The pulse end step by the integer emulation, and by long double where that
// has a 64-bit significand.
std::int16_t pulse_end_step_emulated(double duration, double dt, int stimulus_step);
bool native_extended_available();
std::int16_t pulse_end_step_native(double duration, double dt, int stimulus_step);

// The one used by the model: native where available, else emulated.
std::int16_t pulse_end_step(double duration, double dt, int stimulus_step);

}  // namespace endplate::model::detail
