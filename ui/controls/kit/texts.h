#pragma once

// Texts a program built on the kit composes as the kit does: numbers in the
// kit's format language, and the names of the load errors.

#include <span>
#include <string>
#include <string_view>

namespace endplate::ui {

// `format` with each of its conversions ("%f[p1]") taking the next of
// `values`, written as the kit writes numbers in its controls.
std::string format_numbers(std::string_view format, std::span<const double> values);

// A text in the screen's character set (what the student typed) as UTF-8,
// for the files a program writes.
std::string screen_text_to_utf8(std::string_view text);

// A UTF-8 text in the screen's character set, for the kit's controls;
// characters it lacks are left out (check them with screen_can_show first).
std::string utf8_to_screen_text(std::string_view utf8);
// Whether the screen's character set has the character.
bool screen_can_show(char32_t c);

// The name of the load error whose code a load returned ("FileReadFailed"
// for -20).
std::string_view load_error_name(int code);

// Whether the load error means the display or its system font could not be
// had: the kit's start-up message then says why.
bool is_display_failure(int code);

}  // namespace endplate::ui
