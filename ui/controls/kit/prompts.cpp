// The kit's own prompts: a string, a yes/no question and a message, each a
// built-in popup that exists only while it is asked.

#include <algorithm>
#include <functional>

#include "platform/drawing/cp437.h"
#include "platform/files/paths.h"
#include "ui/controls/kit/built_in_panels.h"
#include "ui/controls/kit/kit_state.h"

namespace endplate::ui {

using namespace built_in;

Panel* Kit::State::make_built_in(uir::PanelRecord record) {
    const int handle = free_handle(true);
    if (handle < 0) return nullptr;
    return try_install(std::move(record), 5, {}, handle);
}

std::optional<int> Kit::State::run_built_in(Panel& popup, std::initializer_list<int> ending) {
    for (;;) {
        if (popups.empty() || popups.back().panel != &popup) return std::nullopt;
        auto id = wait_top_popup(true);
        if (!id) return std::nullopt;
        if (std::find(ending.begin(), ending.end(), *id) != ending.end()) return id;
    }
}

namespace {

// Geometry of the kit's prompts, in character cells of the system font.
struct Cells {
    int cw;
    int ch;
};

Cells system_cells(const Kit::State& s) { return {s.fonts->system().cell_width(), s.fonts->system().height()}; }

// 0 when a prompt can open: the platform has started, no Quit is recorded
// (a prompt would end at once) and the popup stack has room; otherwise the
// code that says why not.
int prompt_can_open(Kit::State& s) {
    if (int rc = s.start(); rc != 0) return rc;
    return s.quit || s.popups.size() >= max_popups ? code(KitResult::PopupFailed) : 0;
}

std::string cut(std::string_view text, std::size_t n) { return std::string(text.substr(0, std::min(n, text.size()))); }

// Opens a prompt of the kit's own making, runs it until one of `ending`
// reports, lets `read` look at it and removes it again. The control that
// ended it, or a negative code when it could not be shown or no answer came.
int run_prompt(Kit::State& s, uir::PanelRecord record, std::initializer_list<int> ending,
               const std::function<void(Panel&)>& read = {}) {
    Panel* popup = s.make_built_in(std::move(record));
    if (!popup) return code(KitResult::OutOfMemory);
    if (s.open_popup(*popup) != KitResult::Ok) {
        s.remove_panel(popup);
        return code(KitResult::PopupFailed);
    }
    const auto ended = s.run_built_in(*popup, ending);
    if (ended && read) read(*popup);
    s.close_top_popup();
    s.remove_panel(popup);
    s.refresh();
    return ended ? *ended : code(KitResult::PopupFailed);
}

// The characters a message prompt shows of its message.
std::size_t message_room(const Kit::State& s, const Cells& k) {
    return static_cast<std::size_t>(std::max(1, s.display.width / k.cw - 8));
}

// A prompt of six rows showing `message`, cut to fit the screen, with at
// least `min_chars` cells beside it and margins of two cells; its buttons go
// on row 3.5. `width` receives the prompt's width in pixels.
uir::PanelRecord message_prompt(const Kit::State& s, const Cells& k, std::string_view message, int min_chars,
                                int& width) {
    const std::string text = cut(message, message_room(s, k));
    width = std::max(static_cast<int>(text.size()) * k.cw, min_chars * k.cw) + 4 * k.cw;
    uir::PanelRecord rec = popup_record(width, 6 * k.ch, true, s.reader.scheme);
    rec.controls.push_back(text_message(2 * k.cw, k.ch, text, s.reader.scheme));
    return rec;
}

}  // namespace

std::string message_with_path(std::string_view message, std::string_view path, std::size_t room) {
    const std::size_t at = path.empty() ? std::string_view::npos : message.find(path);
    if (at == std::string_view::npos) return std::string(message);
    const std::string_view lead = message.substr(0, at);
    const std::string_view tail = message.substr(at + path.size());
    std::string shown = platform::cp437_shown(platform::shown_path(path));
    // At least the end of a file's name stays, should the words around the
    // path fill the popup by themselves.
    constexpr std::size_t least_kept = 16;
    if (lead.size() + shown.size() + tail.size() > room) {
        const std::size_t around = lead.size() + tail.size() + 3;
        const std::size_t keep = std::max(room > around ? room - around : 0, least_kept);
        if (keep < shown.size()) shown = std::string("...").append(shown, shown.size() - keep, keep);
    }
    std::string text(lead);
    text += shown;
    text += tail;
    return text;
}

int Kit::ask_string(std::string_view message, std::string& text, int max_length) {
    State& s = *state_;
    if (int rc = prompt_can_open(s); rc != 0) return rc;
    const Cells k = system_cells(s);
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
            text = uir::trim_trailing_blanks(cut(*typed, static_cast<std::size_t>(length)));
    });
    return ended < 0 ? ended : 0;
}

int Kit::ask_yes_no(std::string_view message) {
    State& s = *state_;
    if (int rc = prompt_can_open(s); rc != 0) return rc;
    const Cells k = system_cells(s);
    const auto& scheme = s.reader.scheme;
    int width = 0;
    uir::PanelRecord rec = message_prompt(s, k, message, 20, width);
    rec.controls.push_back(command_button(width / 2 - 9 * k.cw, 3 * k.ch + k.ch / 2, "Yes", 8, true, scheme));
    rec.controls.push_back(command_button(width / 2 + k.cw, 3 * k.ch + k.ch / 2, "No", 8, true, scheme));
    number_controls(rec);

    const int answer = run_prompt(s, std::move(rec), {1, 2});
    return answer < 0 ? answer : (answer == 1 ? 1 : 0);
}

int Kit::show_message_naming(std::string_view message, std::string_view path) {
    State& s = *state_;
    if (int rc = prompt_can_open(s); rc != 0) return rc;
    return show_message(message_with_path(message, path, message_room(s, system_cells(s))));
}

int Kit::show_message(std::string_view message) {
    State& s = *state_;
    if (int rc = prompt_can_open(s); rc != 0) return rc;
    const Cells k = system_cells(s);
    int width = 0;
    uir::PanelRecord rec = message_prompt(s, k, message, 13, width);
    rec.controls.push_back(
        command_button((width - 8 * k.cw) / 2, 3 * k.ch + k.ch / 2, "OK", 8, true, s.reader.scheme));
    number_controls(rec);

    const int ended = run_prompt(s, std::move(rec), {1});
    return ended < 0 ? ended : 0;
}

}  // namespace endplate::ui
