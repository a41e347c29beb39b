/*
 * Checks that bit_cast keeps every bit, at compile time and at run time.
 */
#include "compat/std_compat.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace endplate::compat {
namespace {

TEST(BitCast, KeepsTheBits) {
    static_assert(bit_cast<std::uint64_t>(1.0) == 0x3FF0000000000000u);
    const double negative_zero = -0.0;
    // Compared as bits, since -0.0 == 0.0 would hide a lost sign.
    EXPECT_EQ(bit_cast<std::uint64_t>(negative_zero), 0x8000000000000000u);
    EXPECT_EQ(bit_cast<double>(bit_cast<std::uint64_t>(2e-6)), 2e-6);
}

}  // namespace
}  // namespace endplate::compat
