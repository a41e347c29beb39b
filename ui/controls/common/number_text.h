#pragma once

// Number formatting, text-to-value conversion and limit checks of entry
// controls, numeric bar readouts, graph tick labels and the kit's own
// formatting language.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "ui/resource/records.h"

namespace endplate::ui {

// A value of a record's DataType: Integer and Long as whole numbers, Double
// and Single as doubles (a Single already narrowed), String as text.
// Integer slots keep their 16 bits, Long slots their 32, as stored.
std::string format_value(uir::DataType type, const uir::ValueSlot& value, int number_format, int precision,
                         int field_width);

// "%.*f" or "%.*e" with the kit's rules: magnitudes of 1000000.0 and more,
// or above 0 and at most 1e-06, always scientific; precision 16 drops
// trailing zeros; the exponent written with as few digits as possible.
std::string format_real(double value, int number_format, int precision);
// "%.*e" with the exponent shortened (1.5e+005 -> 1.5e+5, 2.0e-012 -> 2.0e-12).
std::string format_scientific(double value, int precision);
std::string shorten_exponent(std::string text);

// Text to a value of the type; nullopt when it does not convert. Limits are
// not checked here.
std::optional<uir::ValueSlot> parse_value(std::string_view text, uir::DataType type, int number_format);

// The limit check of entry controls (bits 1 and 2 of limit_flags skip a limit).
bool within_limits(const uir::ValueSlot& value, const uir::EntryAttributes& entry);

// Whether a typed character may enter an entry control of this type.
bool accepts_character(uir::DataType type, int number_format, unsigned char c);

// The kit's formatting language, printf-like: "%f[p1]" writes the next double
// in fixed point with one decimal ("%f[pN]" with N decimals, "%f" with six),
// "%e" in scientific notation, "%d" / "%i" as a whole number, "%%" a percent
// sign; "[wN]" sets a field width. Missing arguments format as 0.
std::string format_text(std::string_view format, std::span<const double> values);

}  // namespace endplate::ui
