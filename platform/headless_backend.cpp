#include "platform/headless_backend.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <span>
#include <variant>

#include "platform/files.h"
#include "platform/png.h"

namespace endplate::platform {

namespace {

void default_script_end() {
    std::fputs("endplate: the script ended while the program was waiting for input\n", stderr);
    std::exit(3);
}

void default_failure(const std::string& message) {
    std::fprintf(stderr, "%s\n", message.c_str());
    std::exit(2);
}

// Goes through ScriptError so that a failure while the script runs reads like one found while
// parsing it.
std::string at_line(const ScriptCommand& command, const std::string& message) {
    return ScriptError{command.line, message}.describe();
}

InputEvent mouse_event(InputEvent::Kind kind, int x, int y) {
    InputEvent e;
    e.kind = kind;
    e.x = x;
    e.y = y;
    return e;
}

}  // namespace

HeadlessBackend::HeadlessBackend(const DisplayMode& display, std::vector<ScriptCommand> script)
    : display_(display),
      script_(std::move(script)),
      script_end_hook_(default_script_end),
      failure_hook_(default_failure) {}

void HeadlessBackend::pause_ms(int ms) {
    if (ms > 0) now_ms_ += static_cast<std::uint64_t>(ms);
}

InputEvent HeadlessBackend::deliver(InputEvent event) {
    switch (event.kind) {
    case InputEvent::Kind::MouseMove:
    case InputEvent::Kind::MouseDown:
    case InputEvent::Kind::MouseUp:
        pointer_.x = event.x;
        pointer_.y = event.y;
        if (event.kind == InputEvent::Kind::MouseDown) pointer_.left_down = true;
        if (event.kind == InputEvent::Kind::MouseUp) pointer_.left_down = false;
        break;
    default:
        break;
    }
    return event;
}

InputEvent HeadlessBackend::poll(bool wait) {
    using Kind = ScriptCommand::Kind;
    ++now_ms_;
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
            InputEvent e;
            e.kind = InputEvent::Kind::Key;
            e.key = c.key;
            return deliver(e);
        }
        case Kind::Text:
            for (char ch : c.text) {
                InputEvent e;
                e.kind = InputEvent::Kind::Key;
                e.key = static_cast<unsigned char>(ch);
                pending_.push_back(e);
            }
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
        case Kind::Quit: {
            InputEvent e;
            e.kind = InputEvent::Kind::Quit;
            return e;
        }
        }
    }
    // The script has no more input for the program. A hook that returns
    // leaves the program a Quit, as if the window had been closed.
    script_end_hook_();
    InputEvent e;
    e.kind = InputEvent::Kind::Quit;
    return e;
}

void HeadlessBackend::take_screenshot(const ScriptCommand& command) {
    if (!surface_) {
        failure_hook_(at_line(command, "there is no screen to take a screenshot of"));
        return;
    }
    std::string error;
    if (!write_png(command.text, *surface_, display_, &error)) failure_hook_(at_line(command, error));
}

void HeadlessBackend::write_dump(const ScriptCommand& command) {
    const std::string text = dump_hook_ ? dump_hook_() : std::string("{}");
    std::string reason;
    if (!write_file(command.text, std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()), &reason))
        failure_hook_(at_line(command, "cannot write '" + command.text + "': " + reason));
}

// On failure both `error` and `exit_status` are written without a null check, so the caller must
// pass both. On success neither is touched.
std::unique_ptr<HeadlessBackend> open_headless_backend(const DisplayMode& display, const std::string& path,
                                                       std::string* error, int* exit_status) {
    auto read = read_regular_file(path, script_size_limit);
    if (auto* e = std::get_if<FileError>(&read)) {
        *error = "endplate: cannot read the script '" + path + "' (ENDPLATE_SCRIPT): " + e->reason;
        *exit_status = 1;
        return nullptr;
    }
    const std::string& text = std::get<std::string>(read);
    auto parsed = parse_script(text);
    if (auto* e = std::get_if<ScriptError>(&parsed)) {
        *error = e->describe();
        *exit_status = 2;
        return nullptr;
    }
    return std::make_unique<HeadlessBackend>(display, std::get<std::vector<ScriptCommand>>(std::move(parsed)));
}

}  // namespace endplate::platform
