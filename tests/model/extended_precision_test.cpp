/*
 * Checks the step at which a stimulus pulse ends, and the software emulation of 64-bit-significand
 * arithmetic behind it. The first two tests pin known results on both pulse_end_step and the
 * emulated path. The others need a long double of 64 significant bits as reference: they send
 * seeded random doubles or hand-made sums through the emulation and demand the same value, sign
 * included, or the same step.
 */
#include "model/extended_precision.h"

#include <gtest/gtest.h>

#include <bit>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>

#include "model/junction_model.h"

namespace endplate::model::detail {
namespace {

using C = ModelConstants;

// The quotient of the two doubles lies just below 50. With 64 bits the sum stays below 130 and is
// cut to 129; a double rounds the quotient to 50 and gives 130.
TEST(PulseEnd, DefaultPulseEndsAtStep129NotAtThePlainDoubleResult) {
    EXPECT_EQ(pulse_end_step(0.001, C::time_step, C::stimulus_step), 129);
    EXPECT_EQ(pulse_end_step_emulated(0.001, C::time_step, C::stimulus_step), 129);
    // The reason the computation is not done in double.
    volatile double duration = 0.001;
    EXPECT_EQ(static_cast<int>(duration / C::time_step + C::stimulus_step), 130);
}

TEST(PulseEnd, OutOfRangeDurationsAreClampedOnBothPaths) {
    const double inf = std::numeric_limits<double>::infinity();
    struct Case {
        double duration;
        int end;
    };
    // Results are held to the 16-bit range. 0.7 gives 35000 + 80 = 35080, so 32767; -1.0 gives
    // -50000 + 80 = -49920, so -32768. A NaN of either sign ends at the upper limit.
    const Case cases[] = {
        {0.0, 80},     {-0.0, 80},         {-0.001, 30},       {1e-300, 80},
        {-1.0, -32768}, {0.7, 32767},      {1e300, 32767},     {inf, 32767},
        {-inf, -32768}, {std::nan(""), 32767}, {-std::nan(""), 32767},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.duration);
        EXPECT_EQ(pulse_end_step(c.duration, C::time_step, C::stimulus_step), c.end);
        EXPECT_EQ(pulse_end_step_emulated(c.duration, C::time_step, C::stimulus_step), c.end);
    }
}

#if LDBL_MANT_DIG == 64

long double to_long_double(const Extended& e) {
    switch (e.kind) {
    case Extended::Kind::zero: return e.negative ? -0.0L : 0.0L;
    case Extended::Kind::infinite: return e.negative ? -HUGE_VALL : HUGE_VALL;
    case Extended::Kind::not_a_number: return std::numeric_limits<long double>::quiet_NaN();
    case Extended::Kind::finite: break;
    }
    // Exact, because a 64-bit significand fits a long double whole; a mismatch therefore comes
    // from the emulation, not from this conversion.
    const long double v = std::ldexp(static_cast<long double>(e.significand), e.exponent);
    return e.negative ? -v : v;
}

// NaNs match whatever their sign or payload, while 0.0 and -0.0 differ, which == alone would not
// notice.
bool same(long double a, long double b) {
    if (std::isnan(a) || std::isnan(b)) return std::isnan(a) && std::isnan(b);
    return a == b && std::signbit(a) == std::signbit(b);
}

// Doubles of every kind: whole bit patterns, ordinary values, values near
// whole multiples of the step (where the roundings decide), and specials.
class DoubleSource {
public:
    double next() {
        switch (rng_() % 4) {
        // Raw bits also yield NaNs, infinities and subnormals.
        case 0: return std::bit_cast<double>(rng_());
        case 1: return std::uniform_real_distribution<double>(-1.0, 1.0)(rng_);
        case 2: {
            // From -5000 to 34999 steps, so with the 80 added the largest pass the 32767 limit.
            const double whole = static_cast<double>(rng_() % 40000) - 5000.0;
            double v = whole * 2e-05;
            // Moves v by up to three neighbouring doubles either way: i = 2 goes up twice, i = -3
            // down three times.
            for (int i = static_cast<int>(rng_() % 7) - 3; i != 0; i += i > 0 ? -1 : 1) {
                v = std::nextafter(v, i > 0 ? HUGE_VAL : -HUGE_VAL);
            }
            return v;
        }
        default: {
            const double specials[] = {0.0, -0.0, HUGE_VAL, -HUGE_VAL, std::nan(""),
                                       std::numeric_limits<double>::denorm_min(), DBL_MAX, 1.0};
            return specials[rng_() % 8];
        }
        }
    }
    std::mt19937_64& rng() { return rng_; }

private:
    // A fixed seed, so that a failing round comes up again on the next run.
    std::mt19937_64 rng_{20240611};
};

TEST(ExtendedEmulation, QuotientsAndSumsMatchLongDouble) {
    DoubleSource source;
    for (int i = 0; i < 200000; ++i) {
        const double a = source.next();
        const double b = source.next();
        const long double quotient = static_cast<long double>(a) / static_cast<long double>(b);
        const Extended q = extended_divide(a, b);
        ASSERT_TRUE(same(to_long_double(q), quotient)) << std::hexfloat << a << " / " << b;

        const double c = source.next();
        const Extended sum = extended_add(q, extended_from_double(c));
        ASSERT_TRUE(same(to_long_double(sum), quotient + static_cast<long double>(c)))
            << std::hexfloat << a << " / " << b << " + " << c;

        // Cancellation down to the bits that a double cannot hold.
        const double near = -static_cast<double>(quotient);
        // near is the negated quotient rounded to double, so the sum leaves just what that
        // rounding dropped, or a NaN or infinity when the quotient is outside the range.
        const Extended rest = extended_add(q, extended_from_double(near));
        ASSERT_TRUE(same(to_long_double(rest), quotient + static_cast<long double>(near)))
            << std::hexfloat << a << " / " << b << " - " << -near;
    }
}

// For finite values; the sign of a zero is not kept.
Extended from_long_double(long double v) {
    Extended e;
    if (v == 0.0L) return e;
    e.kind = Extended::Kind::finite;
    e.negative = v < 0;
    int exponent = 0;
    const long double fraction = std::frexp(std::fabs(v), &exponent);  // [0.5, 1)
    // The fraction times 2^64 is a whole number with its top bit set: 1.0 splits into 0.5 and 1,
    // giving significand 2^63 and exponent -63.
    e.significand = static_cast<std::uint64_t>(std::ldexp(fraction, 64));
    e.exponent = exponent - 64;
    return e;
}

// Sums whose rounding depends on bits far below the 64 kept ones, which
// random doubles seldom reach.
TEST(ExtendedEmulation, TiesAreBrokenByTheLowestBits) {
    // The spacing of 64-bit values from 1 up to 2, so half of it is a tie.
    const long double ulp = std::ldexp(1.0L, -63);
    // The lowest bit that still fits beside ulp / 2: 2^-64 down to 2^-127 is 64 bits.
    const long double tiny = std::ldexp(1.0L, -127);
    const long double cases[][2] = {
        {1.0L, ulp / 2},                     // a tie: to even, 1
        {1.0L + ulp, ulp / 2},               // a tie: to even, upwards
        {1.0L, ulp / 2 + tiny},              // just above the tie
        {1.0L, -(ulp / 4 + tiny / 2)},       // just below the tie in the binade below
        {1.0L, -(ulp / 4)},                  // a tie there: to even, 1
        {std::ldexp(1.0L, 40), ulp / 2 + tiny},  // the small one beyond all guard bits
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << std::hexfloat << c[0] << " + " << c[1]);
        const Extended sum = extended_add(from_long_double(c[0]), from_long_double(c[1]));
        EXPECT_TRUE(same(to_long_double(sum), c[0] + c[1]));
    }
}

TEST(ExtendedEmulation, PulseEndStepsMatchLongDouble) {
    // The loop calls the native path directly, so it must be there.
    ASSERT_TRUE(native_extended_available());
    DoubleSource source;
    for (int i = 0; i < 200000; ++i) {
        // Odd rounds take the size of the value and scale it down: one between -1 and 1 becomes a
        // pulse of at most 0.001, 50 steps.
        const double duration = i % 2 == 0 ? source.next() : std::abs(source.next()) * 1e-3;
        ASSERT_EQ(pulse_end_step_emulated(duration, C::time_step, C::stimulus_step),
                  pulse_end_step_native(duration, C::time_step, C::stimulus_step))
            << std::hexfloat << duration;
    }
}

#endif

}  // namespace
}  // namespace endplate::model::detail
