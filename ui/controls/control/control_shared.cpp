#include "ui/controls/control/control_shared.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

namespace endplate::ui::detail {

using uir::DataType;
using uir::ValueSlot;

bool still_held(const ControlEnv& env) {
    for (;;) {
        const platform::InputEvent e = env.poll(false);
        if (e.kind == platform::InputEvent::Kind::None) break;
        if (e.kind == platform::InputEvent::Kind::MouseUp || e.kind == platform::InputEvent::Kind::Quit) return false;
    }
    return env.backend->pointer().left_down;
}

int widest(const platform::Font& font, std::initializer_list<std::string_view> texts) {
    int w = 0;
    for (std::string_view t : texts) w = std::max(w, font.text_width(t));
    return w;
}

std::optional<long long> whole_of(const ControlValue& v) {
    if (const long long* n = std::get_if<long long>(&v)) return *n;
    if (const double* d = std::get_if<double>(&v)) {
        if (!std::isfinite(*d) || std::fabs(*d) >= 9.2e18) return std::nullopt;
        return static_cast<long long>(std::trunc(*d));
    }
    return std::nullopt;
}

std::optional<double> real_of(const ControlValue& v) {
    if (const double* d = std::get_if<double>(&v)) return *d;
    if (const long long* n = std::get_if<long long>(&v)) return static_cast<double>(*n);
    return std::nullopt;
}

KitResult slot_of(DataType type, const ControlValue& v, ValueSlot& slot) {
    switch (type) {
        case DataType::Integer:
        case DataType::Long: {
            if (std::holds_alternative<std::string>(v)) return KitResult::WrongControlType;
            std::optional<long long> n = whole_of(v);
            const bool integer = type == DataType::Integer;
            const long long low = integer ? -32768LL : -2147483648LL;
            const long long high = integer ? 65535LL : 4294967295LL;
            if (!n || *n < low || *n > high) return KitResult::ValueOutOfRange;
            slot = integer ? ValueSlot::from_integer(static_cast<std::int16_t>(static_cast<std::uint16_t>(*n)))
                           : ValueSlot::from_long(static_cast<std::int32_t>(static_cast<std::uint32_t>(*n)));
            return KitResult::Ok;
        }
        case DataType::Double:
        case DataType::Single: {
            std::optional<double> d = real_of(v);
            if (!d) return KitResult::WrongControlType;
            if (type == DataType::Double) {
                slot = ValueSlot::from_double(*d);
                return KitResult::Ok;
            }
            if (std::isfinite(*d) && std::fabs(*d) > FLT_MAX) return KitResult::ValueOutOfRange;
            slot = ValueSlot::from_single(static_cast<float>(*d));
            return KitResult::Ok;
        }
        case DataType::String:
            if (const std::string* s = std::get_if<std::string>(&v)) {
                slot = ValueSlot::from_text(*s);
                return KitResult::Ok;
            }
            return KitResult::WrongControlType;
    }
    return KitResult::WrongControlType;
}

ControlValue value_of(DataType type, const ValueSlot& slot, bool unsigned_whole) {
    switch (type) {
        case DataType::Integer:
            return unsigned_whole ? static_cast<long long>(static_cast<std::uint16_t>(slot.as_integer()))
                                  : static_cast<long long>(slot.as_integer());
        case DataType::Long:
            return unsigned_whole ? static_cast<long long>(static_cast<std::uint32_t>(slot.as_long()))
                                  : static_cast<long long>(slot.as_long());
        case DataType::Double: return slot.as_double();
        case DataType::Single: return static_cast<double>(slot.as_single());
        case DataType::String: return slot.text.value_or("");
    }
    return 0LL;
}

double real_in(DataType type, const ValueSlot& slot) {
    switch (type) {
        case DataType::Integer: return slot.as_integer();
        case DataType::Long: return slot.as_long();
        case DataType::Double: return slot.as_double();
        case DataType::Single: return slot.as_single();
        case DataType::String: return 0.0;
    }
    return 0.0;
}

}  // namespace endplate::ui::detail
