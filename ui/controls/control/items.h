#pragma once

// What slides and rings share: a list of labelled items with values, one of
// them chosen (`state`). Only slide.cpp and ring.cpp include this header.

#include <algorithm>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/backends/keycodes.h"
#include "ui/controls/common/control_frame.h"
#include "ui/controls/control/control_shared.h"

namespace endplate::ui::detail {

// The number of items the control can really show.
template <class Attr>
int usable_items(const Attr& attr) {
    return std::min<int>(attr.item_count, static_cast<int>(attr.items.size()));
}

inline std::string_view item_label(const uir::ItemEntry& item) { return text_of(item.item_label); }

// The next item after the chosen one whose label starts with `ch`; -1 when none.
template <class Attr>
int label_search(const Attr& attr, unsigned char ch) {
    return next_starting_with(usable_items(attr), attr.state, ch, [&](int i) {
        return item_label(attr.items[static_cast<std::size_t>(i)]);
    });
}

// Chooses item `index` (nothing for -1); a change is reported.
template <class Attr>
InputOutcome choose(const ControlEnv& env, uir::ControlRecord& c, ControlState& state, Attr& attr, int index) {
    if (index < 0 || index == attr.state) return {true, false};
    attr.state = static_cast<std::uint8_t>(index);
    redraw_focused(env, c, state, attr);
    return {true, true};
}

// Home, End, the arrows (cycling where `wraps`) and first letters.
template <class Attr>
InputOutcome item_key(const ControlEnv& env, uir::ControlRecord& c, ControlState& state, Attr& attr,
                      std::uint16_t key, bool wraps) {
    namespace keys = platform::keys;
    const int count = usable_items(attr);
    if (count == 0) return {};
    const int at = std::min<int>(attr.state, count - 1);
    switch (key) {
        case keys::home: return choose(env, c, state, attr, 0);
        case keys::end: return choose(env, c, state, attr, count - 1);
        case keys::up: return choose(env, c, state, attr, at > 0 ? at - 1 : wraps ? count - 1 : 0);
        case keys::down: return choose(env, c, state, attr, at < count - 1 ? at + 1 : wraps ? 0 : count - 1);
        default:
            if (!is_character(key)) return {};
            return choose(env, c, state, attr, label_search(attr, static_cast<unsigned char>(key)));
    }
}

// The value is the index of the item to choose.
template <class Attr>
KitResult set_item_state(const ControlEnv& env, uir::ControlRecord& c, ControlState& state, Attr& attr,
                         const ControlValue& v) {
    if (std::holds_alternative<std::string>(v)) return KitResult::WrongControlType;
    std::optional<long long> index = whole_of(v);
    if (!index || *index < 0 || *index >= usable_items(attr)) return KitResult::ValueOutOfRange;
    attr.state = static_cast<std::uint8_t>(*index);
    redraw(env, c, state, attr);
    return KitResult::Ok;
}

// The chosen item's value.
template <class Attr>
KitResult get_item_value(const Attr& attr, ControlValue& out) {
    if (attr.state >= usable_items(attr)) return KitResult::ValueOutOfRange;
    out = value_of(attr.data_type, attr.items[attr.state].item_value);
    return KitResult::Ok;
}

template <class Attr>
KitResult reset_item_state(const ControlEnv& env, uir::ControlRecord& c, ControlState& state, Attr& attr) {
    return set_item_state(env, c, state, attr, static_cast<long long>(attr.default_state));
}

// The chosen item's label.
template <class Attr>
std::string item_value_text(const Attr& attr) {
    return attr.state < usable_items(attr) ? text_of(attr.items[attr.state].item_label) : std::string{};
}

}  // namespace endplate::ui::detail
