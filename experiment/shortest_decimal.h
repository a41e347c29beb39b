#pragma once

// Numbers as text for endplate-run: the shortest decimal that reads back as
// the same double, and the reading of numbers in protocols.

#include <cstddef>
#include <string_view>

namespace endplate::run {

// Room enough for any text write_number makes ("-2.2250738585072014e-308" is
// the longest, 24 characters).
inline constexpr std::size_t max_number_length = 32;

// Writes the shortest text that reads back as exactly v, as std::to_chars(v)
// without a format writes it: plain notation ("-85.9296945228859", "0.02",
// "120") unless the exponent notation is shorter ("2e-06", "1e+20"); negative
// zero is "-0". Infinities and NaN are written "inf", "-inf", "nan"; callers
// that write formats without such words test for them first. Returns the end
// of the text; nothing is allocated.
char* write_number(char* out, double v);

// The same text made from printf's correctly rounded digits and strtod, for
// C++ libraries without std::to_chars for double; write_number uses it there.
// It is compiled everywhere so that its text can be checked against
// std::to_chars where that exists.
char* write_number_portable(char* out, double v);

// True when the library has std::to_chars for double and write_number uses it.
bool write_number_uses_to_chars();

// A finite decimal number that fills the whole text: an optional sign, digits
// with an optional point, an optional exponent. No blanks, no hexadecimal, no
// "inf" or "nan"; a value beyond the range of double is refused.
bool read_number(std::string_view text, double& value);

}  // namespace endplate::run
