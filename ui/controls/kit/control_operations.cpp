// One dispatch per control operation over the attribute variant. Every
// alternative must have its own overload of every operation: the deleted
// templates below stand for a missing one (they also take the place of a
// conversion from a strip chart to its graph part), so that a type that
// forgets an operation fails to compile.

#include "ui/controls/kit/control_operations.h"

#include <variant>

#include "ui/controls/control/binary.h"
#include "ui/controls/control/command_button.h"
#include "ui/controls/control/decoration.h"
#include "ui/controls/control/entry.h"
#include "ui/controls/control/list_box.h"
#include "ui/controls/control/numeric_bar.h"
#include "ui/controls/control/picture.h"
#include "ui/controls/control/ring.h"
#include "ui/controls/control/slide.h"
#include "ui/controls/control/text_box.h"
#include "ui/controls/control/text_message.h"
#include "ui/controls/control/unknown_type.h"
#include "ui/controls/graph/graph.h"

namespace endplate::ui {

template <class A>
void lay_out(const ControlEnv&, uir::ControlRecord&, ControlState&, A&) = delete;
template <class A>
void draw(const ControlEnv&, uir::ControlRecord&, ControlState&, A&, const DrawPass&) = delete;
template <class A>
bool can_take_focus(const uir::ControlRecord&, const A&) = delete;
template <class A>
void focus_arrived(uir::ControlRecord&, ControlState&, A&) = delete;
template <class A>
void event_reported(const ControlEnv&, uir::ControlRecord&, ControlState&, A&) = delete;
template <class A>
InputOutcome control_key(const ControlEnv&, uir::ControlRecord&, ControlState&, A&, std::uint16_t) = delete;
template <class A>
InputOutcome control_mouse_press(const ControlEnv&, uir::ControlRecord&, ControlState&, A&, int, int) = delete;
template <class A>
InputOutcome control_wheel(const ControlEnv&, uir::ControlRecord&, ControlState&, A&, int) = delete;
template <class A>
KitResult set_value(const ControlEnv&, uir::ControlRecord&, ControlState&, A&, const ControlValue&) = delete;
template <class A>
KitResult get_value(const uir::ControlRecord&, const ControlState&, const A&, ControlValue&) = delete;
template <class A>
KitResult reset_value(const ControlEnv&, uir::ControlRecord&, ControlState&, A&) = delete;
template <class A>
std::string value_text(const uir::ControlRecord&, const ControlState&, const A&) = delete;

void lay_out_control(uir::ControlRecord& c, const ControlEnv& env) {
    ControlState scratch;
    lay_out_control(c, scratch, env);
}

void lay_out_control(uir::ControlRecord& c, ControlState& state, const ControlEnv& env) {
    std::visit([&](auto& a) { lay_out(env, c, state, a); }, c.attributes);
}

void draw_control(const ControlEnv& env, uir::ControlRecord& c, ControlState& state, bool full, bool focused) {
    if (!uir::known_control_type(c.control_type)) return;
    std::visit([&](auto& a) { draw_control_of(env, c, state, a, full, focused); }, c.attributes);
}

bool can_take_focus(const uir::ControlRecord& c) {
    if (!(c.control_flags & uir::control_enabled) || (c.control_flags & uir::control_hidden)) return false;
    return std::visit([&](const auto& a) { return can_take_focus(c, a); }, c.attributes);
}

void focus_arrived(uir::ControlRecord& c, ControlState& state) {
    std::visit([&](auto& a) { focus_arrived(c, state, a); }, c.attributes);
}

void event_reported(const ControlEnv& env, uir::ControlRecord& c, ControlState& state) {
    std::visit([&](auto& a) { event_reported(env, c, state, a); }, c.attributes);
}

InputOutcome control_key(const ControlEnv& env, uir::ControlRecord& c, ControlState& state, std::uint16_t key) {
    return std::visit([&](auto& a) { return control_key(env, c, state, a, key); }, c.attributes);
}

InputOutcome control_mouse_press(const ControlEnv& env, uir::ControlRecord& c, ControlState& state, int x, int y) {
    return std::visit([&](auto& a) { return control_mouse_press(env, c, state, a, x, y); }, c.attributes);
}

InputOutcome control_wheel(const ControlEnv& env, uir::ControlRecord& c, ControlState& state, int notches) {
    return std::visit([&](auto& a) { return control_wheel(env, c, state, a, notches); }, c.attributes);
}

KitResult set_value(const ControlEnv& env, uir::ControlRecord& c, ControlState& state, const ControlValue& value) {
    return std::visit([&](auto& a) { return set_value(env, c, state, a, value); }, c.attributes);
}

KitResult get_value(const uir::ControlRecord& c, const ControlState& state, ControlValue& value) {
    return std::visit([&](const auto& a) { return get_value(c, state, a, value); }, c.attributes);
}

KitResult reset_value(const ControlEnv& env, uir::ControlRecord& c, ControlState& state) {
    return std::visit([&](auto& a) { return reset_value(env, c, state, a); }, c.attributes);
}

std::string value_text(const uir::ControlRecord& c, const ControlState& state) {
    return std::visit([&](const auto& a) { return value_text(c, state, a); }, c.attributes);
}

}  // namespace endplate::ui
