#pragma once

// The C++20 library facility that the standard library of the WebAssembly
// toolchain (libc++ of its day) lacks: std::bit_cast. (Numbers as text,
// where std::to_chars and std::from_chars for doubles are missing too, have
// their fallback in the runner's number_text.)

#include <type_traits>

namespace endplate::compat {

// std::bit_cast: the compilers we use all have the builtin behind it.
template <class To, class From>
    requires(sizeof(To) == sizeof(From) && std::is_trivially_copyable_v<To> && std::is_trivially_copyable_v<From>)
constexpr To bit_cast(const From& from) noexcept {
    return __builtin_bit_cast(To, from);
}

}  // namespace endplate::compat
