// The value check popup: before a validated event is reported, every entry
// control of the panel whose text does not convert, or lies outside its
// limits, is shown with its limits and default until a valid value is typed
// or the default is taken.

#include "ui/controls/control/entry.h"
#include "ui/controls/kit/control_operations.h"
#include "ui/controls/common/number_text.h"
#include "ui/controls/kit/built_in_panels.h"
#include "ui/controls/kit/kit_state.h"

namespace endplate::ui {

namespace {

using uir::ControlMode;
using uir::ControlRecord;
using uir::ControlType;
using namespace built_in;

// The popup's fields for the limits and the default are 40 characters wide:
// a longer number becomes "#" characters, a longer text is cut.
constexpr int field_width = 40;

std::string limit_text(const uir::EntryAttributes& e, const uir::ValueSlot& v, std::uint16_t missing_bit) {
    if (e.data_type == uir::DataType::String) return "Not Applicable";
    if (e.limit_flags & missing_bit) return "Not Specified";
    return format_value(e.data_type, v, e.number_format, e.precision, field_width);
}

std::string default_text(const uir::EntryAttributes& e) {
    if (e.limit_flags & uir::limit_no_default) return "Not Specified";
    return format_value(e.data_type, e.default_value, e.number_format, e.precision, field_width);
}

// Control ids of the value check popup.
// OK (13) needs no name: like every event but Use Default, it checks the entry.
constexpr int check_message = 0;
constexpr int check_entry_id = 12;
constexpr int check_use_default = 14;

uir::PanelRecord value_check_record(const ControlRecord& invalid, const uir::EntryAttributes& e,
                                    const uir::ColourScheme& scheme) {
    uir::PanelRecord p = popup_record(8200, 5800, false, scheme);
    p.storage_class = 2;
    auto& c = p.controls;
    c.push_back(text_message(200, 280, "A control value is invalid or out of range!", scheme));
    c.push_back(text_message(400, 760, "Control Name  =", scheme));
    c.push_back(text_message(400, 1240, "Data Type     =", scheme));
    c.push_back(text_message(400, 1720, "Minimum value =", scheme));
    c.push_back(text_message(400, 2200, "Maximum value =", scheme));
    c.push_back(text_message(400, 2680, "Default value =", scheme));
    c.push_back(text_message(2400, 760, invalid.label && !invalid.label->empty() ? *invalid.label : "<UNTITLED>",
                             scheme));
    c.push_back(text_message(2400, 1240, std::string(uir::data_type_name(e.data_type)), scheme));
    c.push_back(text_message(2400, 1720, limit_text(e, e.minimum, uir::limit_no_minimum), scheme));
    c.push_back(text_message(2400, 2200, limit_text(e, e.maximum, uir::limit_no_maximum), scheme));
    c.push_back(text_message(2400, 2680, default_text(e), scheme));
    c.push_back(text_message(200, 3360, "Reenter the control value to continue:", scheme));
    uir::EntryAttributes copy = e;
    copy.visible_width = 60;
    c.push_back(entry_control(400, 4060, std::move(copy), scheme));
    c.push_back(command_button(1600, 5000, "OK", 13, true, scheme));
    c.push_back(command_button(4920, 5000, "Use Default", 13, !(e.limit_flags & uir::limit_no_default), scheme));
    number_controls(p);
    return p;
}

}  // namespace

void Kit::State::check_panel_values(Panel& panel) {
    // After a Quit the event this check guards is not reported, and no
    // control is changed on its account.
    for (std::size_t i = 0; i < panel.record.controls.size() && !quit; ++i) {
        auto& c = panel.record.controls[i];
        auto* entry = std::get_if<uir::EntryAttributes>(&c.attributes);
        if (!entry) continue;
        if (!(c.control_flags & uir::control_enabled)) continue;
        // A hidden entry can be neither seen nor reached by the student.
        if (c.control_flags & uir::control_hidden) continue;
        if (uir::control_mode(c.control_flags) == ControlMode::DisplayOnly) continue;
        if (check_entry(*entry, panel.states[i])) continue;
        if (!run_value_check(panel, static_cast<int>(i))) reset_value(env(panel), c, panel.states[i]);
        draw_control(panel, static_cast<int>(i), true);
    }
    refresh();
}

bool Kit::State::run_value_check(Panel& panel, int index) {
    auto& invalid = panel.record.controls[static_cast<std::size_t>(index)];
    auto& entry = std::get<uir::EntryAttributes>(invalid.attributes);
    if (popups.size() >= max_popups) return false;
    Panel* popup = make_built_in(value_check_record(invalid, entry, reader.scheme));
    if (!popup) return false;
    auto& edit = popup->record.controls[check_entry_id];
    std::get<uir::EntryAttributes>(edit.attributes).text_buffer = entry.text_buffer;
    if (open_popup(*popup) != KitResult::Ok) {
        remove_panel(popup);
        return false;
    }
    set_focus(*popup, check_entry_id);
    refresh();

    // A Quit ends the popup without an answer: nothing typed into it is
    // taken, and the invalid control keeps its text.
    bool use_default = false;
    bool answered = true;
    for (;;) {
        auto id = wait_top_popup(true);
        if (!id) {
            answered = false;
            break;
        }
        if (*id == check_use_default) {
            use_default = true;
            break;
        }
        if (check_entry(std::get<uir::EntryAttributes>(edit.attributes), popup->states[check_entry_id])) break;
        set_value(env(*popup), popup->record.controls[check_message], popup->states[check_message],
                  std::string("Control value is still invalid!"));
        set_focus(*popup, check_entry_id);
        refresh();
    }
    const auto& edited = std::get<uir::EntryAttributes>(edit.attributes);
    if (answered && !use_default) {
        entry.text_buffer = edited.text_buffer;
        check_entry(entry, panel.states[static_cast<std::size_t>(index)]);
    }
    close_top_popup();
    remove_panel(popup);
    if (use_default) reset_value(env(panel), invalid, panel.states[static_cast<std::size_t>(index)]);
    return true;
}

}  // namespace endplate::ui
