#include "ui/controls/kit/texts.h"

#include "platform/drawing/cp437.h"
#include "ui/controls/common/number_text.h"
#include "ui/resource/reader.h"

namespace endplate::ui {

std::string format_numbers(std::string_view format, std::span<const double> values) {
    return format_text(format, values);
}

std::string screen_text_to_utf8(std::string_view text) { return platform::cp437_to_utf8(text); }

std::string utf8_to_screen_text(std::string_view utf8) {
    std::string out;
    platform::utf8_to_cp437(utf8, &out);
    return out;
}

bool screen_can_show(char32_t c) { return platform::cp437_from_unicode(c).has_value(); }

std::string_view load_error_name(int code) { return uir::load_error_name(static_cast<uir::LoadError>(code)); }

bool is_display_failure(int code) {
    return code == static_cast<int>(uir::LoadError::DisplayInitFailed) ||
           code == static_cast<int>(uir::LoadError::NoSystemFont);
}

}  // namespace endplate::ui
