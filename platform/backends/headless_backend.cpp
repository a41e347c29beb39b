#include "platform/backends/headless_backend.h"

#include <cstdint>
#include <cstdio>
#include <span>
#include <variant>

#include "platform/backends/keycodes.h"
#include "platform/drawing/png.h"
#include "platform/files/files.h"

namespace endplate::platform {

namespace {

// "endplate: s.txt:3: what", for a command of the script named `file`.
std::string at_line(const std::string& file, const ScriptCommand& command, const std::string& message) {
    return "endplate: " + ScriptError{file, command.line, 0, {}, message}.describe();
}

}  // namespace

HeadlessBackend::HeadlessBackend(const DisplayMode& display, std::vector<ScriptCommand> script, std::string script_name)
    : display_(display), script_(std::move(script)), script_name_(std::move(script_name)) {}

void HeadlessBackend::pause_ms(int ms) {
    if (ms > 0) now_ms_ += static_cast<std::uint64_t>(ms);
}

InputEvent HeadlessBackend::deliver(InputEvent event) {
    pointer_.follow(event);
    return event;
}

InputEnd HeadlessBackend::input_end() const {
    if (end_.reason == InputEnd::Reason::None)
        if (auto terminated = terminated_input()) return *terminated;
    return end_;
}

InputEvent HeadlessBackend::poll(bool wait) {
    using Kind = ScriptCommand::Kind;
    ++now_ms_;
    if (end_.reason == InputEnd::Reason::Failed) return quit_event();
    if (end_.reason == InputEnd::Reason::None && terminated_input()) return quit_event();
    if (!pending_.empty()) {
        InputEvent e = pending_.front();
        pending_.pop_front();
        return deliver(e);
    }
    for (;;) {
        if (passes_left_ > 0) {
            if (!wait) {
                --passes_left_;
                return {};
            }
            passes_left_ = 0;
        }
        if (next_ >= script_.size()) break;
        const ScriptCommand& c = script_[next_++];
        switch (c.kind) {
        case Kind::Key: {
            if (c.key == keys::ctrl_q) return quit_event(keys::ctrl_q);
            return deliver(key_event(c.key));
        }
        case Kind::Text:
            for (char ch : c.text) pending_.push_back(key_event(static_cast<unsigned char>(ch)));
            if (pending_.empty()) break;
            {
                InputEvent e = pending_.front();
                pending_.pop_front();
                return deliver(e);
            }
        case Kind::Move: return deliver(mouse_event(InputEvent::Kind::MouseMove, c.x, c.y));
        case Kind::Press: return deliver(mouse_event(InputEvent::Kind::MouseDown, c.x, c.y));
        case Kind::Release: return deliver(mouse_event(InputEvent::Kind::MouseUp, c.x, c.y));
        case Kind::Click:
            pending_.push_back(mouse_event(InputEvent::Kind::MouseUp, c.x, c.y));
            return deliver(mouse_event(InputEvent::Kind::MouseDown, c.x, c.y));
        case Kind::Passes: passes_left_ = c.count; break;
        case Kind::Screenshot: take_screenshot(c); break;
        case Kind::Dump: write_dump(c); break;
        case Kind::Quit: return quit_event();
        }
        if (end_.reason == InputEnd::Reason::Failed) return quit_event();
    }
    // The script has no more input for the program: a Quit ends its waits,
    // and input_end() tells why.
    if (end_.reason == InputEnd::Reason::None) end_.reason = InputEnd::Reason::ScriptEnded;
    if (script_end_hook_) script_end_hook_();
    return quit_event();
}

void HeadlessBackend::fail(const std::string& message) {
    if (failure_hook_) {
        failure_hook_(message);
    } else if (end_.reason == InputEnd::Reason::None) {
        end_ = {InputEnd::Reason::Failed, message};
    }
}

void HeadlessBackend::take_screenshot(const ScriptCommand& command) {
    if (!surface_) {
        fail(at_line(script_name_, command, "there is no screen to take a screenshot of"));
        return;
    }
    std::string error;
    if (!write_png(command.text, *surface_, display_, &error)) fail(at_line(script_name_, command, error));
}

void HeadlessBackend::write_dump(const ScriptCommand& command) {
    const std::string text = dump_hook_ ? dump_hook_() : std::string("{}");
    std::string reason;
    if (!write_file(command.text, std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()), &reason))
        fail(at_line(script_name_, command, "cannot write " + quote(command.text) + ": " + reason));
}

std::unique_ptr<HeadlessBackend> open_headless_backend(const DisplayMode& display, const std::string& path,
                                                       std::string* error, int* exit_status) {
    auto read = read_regular_file(path, script_size_limit);
    if (auto* e = std::get_if<FileError>(&read)) {
        *error = "endplate: cannot read the script '" + path + "' (ENDPLATE_SCRIPT): " + e->reason;
        *exit_status = 1;
        return nullptr;
    }
    const std::string& text = std::get<std::string>(read);
    auto parsed = parse_script(text, path);
    if (auto* e = std::get_if<ScriptError>(&parsed)) {
        *error = "endplate: " + e->describe();
        *exit_status = 2;
        return nullptr;
    }
    return std::make_unique<HeadlessBackend>(display, std::get<std::vector<ScriptCommand>>(std::move(parsed)), path);
}

}  // namespace endplate::platform
