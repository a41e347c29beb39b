// Modal popups: the program's panels shown as popups, the kit's own prompts
// (a string, a yes/no question, a message) and the value check popup that
// insists on a valid entry before a validated event is reported.
//
// The kit's own popups are panels built here from records and drawn in the
// colour scheme: offset 12 title text, 14 title bar, 16 frame, 18 background;
// of the control colours, 20 is the text of entry controls, 22 the text of
// text messages, 24 every label, 26 the background of entry controls, 28 the
// label of command buttons and 30 their face.

#include <algorithm>
#include <functional>
#include <new>

#include "ui/controls/kit/kit_state.h"
#include "ui/controls/control/number_text.h"

namespace endplate::ui {

namespace {

using uir::ControlMode;
using uir::ControlRecord;
using uir::ControlType;

std::uint16_t flags_for(ControlMode mode, bool enabled = true) {
    return static_cast<std::uint16_t>((enabled ? uir::control_enabled : 0) | (static_cast<int>(mode) << 1));
}

ControlRecord text_message(int x, int y, std::string text, const uir::ColourScheme& scheme) {
    ControlRecord c;
    c.control_type = static_cast<std::uint16_t>(ControlType::TextMessage);
    c.control_x = static_cast<std::int16_t>(x);
    c.control_y = static_cast<std::int16_t>(y);
    c.label_colour = scheme.at(24);
    c.control_flags = flags_for(ControlMode::DisplayOnly);
    uir::TextMessageAttributes a;
    a.text_colour = scheme.at(22);
    a.text = std::move(text);
    c.attributes = std::move(a);
    return c;
}

ControlRecord command_button(int x, int y, std::string caption, int width_chars, bool enabled,
                             const uir::ColourScheme& scheme) {
    ControlRecord c;
    c.control_type = static_cast<std::uint16_t>(ControlType::CommandButton);
    c.label_x = c.control_x = static_cast<std::int16_t>(x);
    c.label_y = c.control_y = static_cast<std::int16_t>(y);
    c.label_colour = scheme.at(28);
    c.control_flags = flags_for(ControlMode::EventInput, enabled);
    c.label = std::move(caption);
    uir::CommandButtonAttributes a;
    a.visible_width = static_cast<std::uint8_t>(width_chars);
    a.face_colour = scheme.at(30);
    c.attributes = a;
    return c;
}

ControlRecord entry_control(int x, int y, uir::EntryAttributes a, const uir::ColourScheme& scheme) {
    ControlRecord c;
    c.control_type = static_cast<std::uint16_t>(ControlType::EntryControl);
    c.control_x = static_cast<std::int16_t>(x);
    c.control_y = static_cast<std::int16_t>(y);
    c.label_colour = scheme.at(24);
    c.control_flags = flags_for(ControlMode::EventInput);
    a.background_colour = scheme.at(26);
    a.text_colour = scheme.at(20);
    c.attributes = std::move(a);
    return c;
}

// A popup record; `pixels`: its geometry is already in pixels.
uir::PanelRecord popup_record(int width, int height, bool pixels, const uir::ColourScheme& scheme) {
    uir::PanelRecord p;
    p.storage_class = 1;
    p.panel_flags = static_cast<std::uint16_t>(uir::panel_enabled | (1 << 7) | (pixels ? uir::panel_converted : 0));
    p.left = -1;
    p.top = -1;
    p.width = static_cast<std::int16_t>(width);
    p.height = static_cast<std::int16_t>(height);
    p.title_text_colour = scheme.at(12);
    p.title_bar_colour = scheme.at(14);
    p.frame_colour = scheme.at(16);
    p.background_colour = scheme.at(18);
    return p;
}

void number_controls(uir::PanelRecord& p) {
    for (std::size_t i = 0; i < p.controls.size(); ++i) p.controls[i].control_id = static_cast<std::int16_t>(i);
    p.control_count = static_cast<std::uint8_t>(p.controls.size());
}

std::string limit_text(const uir::EntryAttributes& e, const uir::ValueSlot& v, std::uint16_t missing_bit) {
    if (e.data_type == uir::DataType::String) return "Not Applicable";
    if (e.limit_flags & missing_bit) return "Not Specified";
    return format_value(e.data_type, v, e.number_format, e.precision, 40);
}

std::string default_text(const uir::EntryAttributes& e) {
    if (e.limit_flags & uir::limit_no_default) return "Not Specified";
    if (e.data_type == uir::DataType::String) return e.default_value.text.value_or("");
    return format_value(e.data_type, e.default_value, e.number_format, e.precision, 40);
}

// Control ids of the value check popup.
constexpr int check_message = 0;
constexpr int check_entry_id = 12;
constexpr int check_ok = 13;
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
    c.push_back(text_message(2400, 1240, std::string(data_type_name(e.data_type)), scheme));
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

bool Kit::State::built_in_popup_open() const {
    return std::any_of(popups.begin(), popups.end(), [](const PopupEntry& e) { return e.panel->built_in(); });
}

Panel& Kit::State::make_built_in(uir::PanelRecord record) {
    const int handle = free_handle(true);
    if (handle < 0) throw std::bad_alloc();
    return install(std::move(record), 5, {}, handle);
}

int Kit::State::open_popup(Panel& panel) {
    if (panel.flag(uir::panel_visible) || popups.size() >= max_popups) return popup_failed;
    popups.push_back({&panel, active ? active->handle() : -1});
    panel.set_flag(uir::panel_popup, true);
    panel.set_flag(uir::panel_visible, true);
    shown.push_back(&panel);
    for (auto& st : panel.states) st.drawn = false;
    activate(&panel);
    draw_panel(panel);
    panel.surface->take_damage();
    compose(footprint(panel));
    refresh();
    return 0;
}

int Kit::State::close_top_popup() {
    if (popups.empty()) return no_popup_open;
    const PopupEntry entry = popups.back();
    popups.pop_back();
    Panel& p = *entry.panel;
    const platform::Rect area = footprint(p);
    std::erase(shown, &p);
    p.set_flag(uir::panel_visible, false);
    p.set_flag(uir::panel_popup, false);
    p.set_flag(uir::panel_active, false);
    if (active == &p) active = nullptr;

    Panel* next = nullptr;
    if (!popups.empty()) {
        next = popups.back().panel;
    } else {
        next = find(entry.previous_active);
        if (next && (!next->flag(uir::panel_visible) || !next->flag(uir::panel_enabled))) next = nullptr;
        if (!next)
            for (Panel* q : shown)
                if (q->flag(uir::panel_enabled) && (!next || q->activated > next->activated)) next = q;
    }
    if (next) {
        // Back to the panel below without raising it over other panels.
        active = next;
        next->set_flag(uir::panel_active, true);
        next->activated = ++activation_clock;
        if (next->record.focus_control >= 0) draw_control(*next, next->record.focus_control, true);
    }
    compose(area);
    refresh();
    return 0;
}

std::optional<int> Kit::State::wait_top_popup(bool wait) {
    if (popups.empty()) return std::nullopt;
    const Panel* top = popups.back().panel;
    for (;;) {
        auto event = next_event(wait, false);
        if (!event) return std::nullopt;
        if (event->handle == top->handle()) return event->id;
    }
}

std::optional<int> Kit::State::run_built_in(Panel& popup, std::initializer_list<int> ending) {
    for (;;) {
        if (popups.empty() || popups.back().panel != &popup) return std::nullopt;
        auto id = wait_top_popup(true);
        if (!id) return std::nullopt;
        if (std::find(ending.begin(), ending.end(), *id) != ending.end()) return id;
    }
}

void Kit::State::check_panel_values(Panel& panel) {
    for (std::size_t i = 0; i < panel.record.controls.size(); ++i) {
        auto& c = panel.record.controls[i];
        if (c.control_type != static_cast<std::uint16_t>(ControlType::EntryControl)) continue;
        if (!(c.control_flags & uir::control_enabled)) continue;
        if (uir::control_mode(c.control_flags) == ControlMode::DisplayOnly) continue;
        if (check_entry(c)) continue;
        if (!run_value_check(panel, static_cast<int>(i))) reset_value(env(panel), c, panel.states[i]);
        draw_control(panel, static_cast<int>(i), true);
    }
    refresh();
}

bool Kit::State::run_value_check(Panel& panel, int index) {
    auto& invalid = panel.record.controls[static_cast<std::size_t>(index)];
    auto& entry = std::get<uir::EntryAttributes>(invalid.attributes);
    if (popups.size() >= max_popups) return false;
    Panel* popup = nullptr;
    try {
        popup = &make_built_in(value_check_record(invalid, entry, reader.scheme));
    } catch (const std::bad_alloc&) {
        return false;
    }
    auto& edit = popup->record.controls[check_entry_id];
    std::get<uir::EntryAttributes>(edit.attributes).text_buffer = entry.text_buffer;
    if (open_popup(*popup) != 0) {
        remove_panel(popup);
        return false;
    }
    set_focus(*popup, check_entry_id);
    refresh();

    bool use_default = false;
    for (;;) {
        auto id = wait_top_popup(true);
        if (!id || *id == check_use_default) {
            use_default = true;
            break;
        }
        if (check_entry(edit)) break;
        set_value(env(*popup), popup->record.controls[check_message], popup->states[check_message],
                  std::string("Control value is still invalid!"));
        set_focus(*popup, check_entry_id);
        refresh();
    }
    const auto& edited = std::get<uir::EntryAttributes>(edit.attributes);
    if (!use_default) {
        entry.text_buffer = edited.text_buffer;
        check_entry(invalid);
    }
    close_top_popup();
    remove_panel(popup);
    if (use_default) reset_value(env(panel), invalid, panel.states[static_cast<std::size_t>(index)]);
    return true;
}

// --- Kit ----------------------------------------------------------------------

int Kit::show_popup(int panel) {
    State& s = *state_;
    Panel* p = s.find(panel);
    if (!p) return bad_panel_handle;
    return s.open_popup(*p);
}

int Kit::set_input_focus(int control_id) {
    State& s = *state_;
    Panel* p = s.input_panel();
    if (!p) return bad_panel_handle;
    if (!p->has_control(control_id)) return no_such_control;
    if (!can_take_focus(p->record.controls[static_cast<std::size_t>(control_id)])) return cannot_take_focus;
    // The control takes the focus afresh even when it holds it already: its
    // cursor starts at the beginning and the text is marked for replacement.
    s.set_focus(*p, control_id);
    s.refresh();
    return 0;
}

int Kit::wait_popup_event(bool wait, int& control_id) {
    State& s = *state_;
    control_id = -1;
    if (s.popups.empty()) return no_popup_open;
    auto id = s.wait_top_popup(wait);
    if (!id) return s.quit ? popup_failed : 0;
    control_id = *id;
    return 1;
}

int Kit::close_popup(int flag) {
    State& s = *state_;
    if (s.popups.empty()) return no_popup_open;
    if (flag == 0) return s.close_top_popup();
    while (!s.popups.empty()) s.close_top_popup();
    return 0;
}

namespace {

// Geometry of the kit's prompts, in character cells of the system font.
struct Cells {
    int cw;
    int ch;
};

std::string cut(std::string_view text, std::size_t n) { return std::string(text.substr(0, std::min(n, text.size()))); }

// Opens a prompt of the kit's own making, runs it until one of `ending`
// reports, lets `read` look at it and removes it again. The control that
// ended it, or a negative code when it could not be shown or no answer came.
int run_prompt(Kit::State& s, uir::PanelRecord record, std::initializer_list<int> ending,
               const std::function<void(Panel&)>& read = {}) {
    Panel* popup = nullptr;
    try {
        popup = &s.make_built_in(std::move(record));
    } catch (const std::bad_alloc&) {
        return out_of_memory;
    }
    if (s.open_popup(*popup) != 0) {
        s.remove_panel(popup);
        return popup_failed;
    }
    const auto ended = s.run_built_in(*popup, ending);
    if (ended && read) read(*popup);
    s.close_top_popup();
    s.remove_panel(popup);
    s.refresh();
    return ended ? *ended : popup_failed;
}

}  // namespace

int Kit::ask_string(std::string_view message, std::string& text, int max_length) {
    State& s = *state_;
    if (int rc = s.start(); rc != 0) return rc;
    if (s.popups.size() >= max_popups) return popup_failed;
    const Cells k{s.fonts->system().cell_width(), s.fonts->system().height()};
    const int length = std::clamp(max_length, 1, 255);
    const std::string shown_message = cut(message, 50);
    const int visible = std::min(length, 60);
    const int inner = std::max({static_cast<int>(shown_message.size()) * k.cw, visible * k.cw + 6, 13 * k.cw});
    const int width = inner + 4 * k.cw;
    const auto& scheme = s.reader.scheme;

    uir::PanelRecord rec = popup_record(width, 7 * k.ch, true, scheme);
    rec.controls.push_back(text_message(2 * k.cw, k.ch, shown_message, scheme));
    uir::EntryAttributes e;
    e.data_type = uir::DataType::String;
    e.visible_width = static_cast<std::uint8_t>(visible);
    e.max_length = static_cast<std::uint8_t>(length);
    e.limit_flags = uir::limit_empty_valid;
    e.default_value = uir::ValueSlot::from_text("");
    e.text_buffer.assign(static_cast<std::size_t>(length), ' ');
    rec.controls.push_back(entry_control(2 * k.cw + 3, 3 * k.ch, std::move(e), scheme));
    rec.controls.push_back(command_button((width - 13 * k.cw) / 2, 5 * k.ch, "OK", 13, true, scheme));
    number_controls(rec);

    const int ended = run_prompt(s, std::move(rec), {1, 2}, [&](Panel& popup) {
        ControlValue v;
        get_value(popup.record.controls[1], popup.states[1], v);
        if (const auto* typed = std::get_if<std::string>(&v))
            text = trim_trailing_blanks(cut(*typed, static_cast<std::size_t>(length)));
    });
    return ended < 0 ? ended : 0;
}

int Kit::ask_yes_no(std::string_view message) {
    State& s = *state_;
    if (int rc = s.start(); rc != 0) return rc;
    if (s.popups.size() >= max_popups) return popup_failed;
    const Cells k{s.fonts->system().cell_width(), s.fonts->system().height()};
    const std::string text = cut(message, static_cast<std::size_t>(std::max(1, s.display.width / k.cw - 8)));
    const int width = std::max(static_cast<int>(text.size()) * k.cw, 20 * k.cw) + 4 * k.cw;
    const auto& scheme = s.reader.scheme;
    uir::PanelRecord rec = popup_record(width, 6 * k.ch, true, scheme);
    rec.controls.push_back(text_message(2 * k.cw, k.ch, text, scheme));
    rec.controls.push_back(command_button(width / 2 - 9 * k.cw, 3 * k.ch + k.ch / 2, "Yes", 8, true, scheme));
    rec.controls.push_back(command_button(width / 2 + k.cw, 3 * k.ch + k.ch / 2, "No", 8, true, scheme));
    number_controls(rec);

    const int answer = run_prompt(s, std::move(rec), {1, 2});
    return answer < 0 ? answer : (answer == 1 ? 1 : 0);
}

int Kit::show_message(std::string_view message) {
    State& s = *state_;
    if (int rc = s.start(); rc != 0) return rc;
    if (s.popups.size() >= max_popups) return popup_failed;
    const Cells k{s.fonts->system().cell_width(), s.fonts->system().height()};
    const std::string text = cut(message, static_cast<std::size_t>(std::max(1, s.display.width / k.cw - 8)));
    const int width = std::max(static_cast<int>(text.size()) * k.cw, 13 * k.cw) + 4 * k.cw;
    const auto& scheme = s.reader.scheme;
    uir::PanelRecord rec = popup_record(width, 6 * k.ch, true, scheme);
    rec.controls.push_back(text_message(2 * k.cw, k.ch, text, scheme));
    rec.controls.push_back(command_button((width - 8 * k.cw) / 2, 3 * k.ch + k.ch / 2, "OK", 8, true, scheme));
    number_controls(rec);

    const int ended = run_prompt(s, std::move(rec), {1});
    return ended < 0 ? ended : 0;
}

}  // namespace endplate::ui
