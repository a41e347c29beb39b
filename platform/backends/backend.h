#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/drawing/display.h"
#include "platform/drawing/surface.h"

namespace endplate::platform {

struct InputEvent {
    enum class Kind { None, Key, MouseMove, MouseDown, MouseUp, Quit, Wheel };
    Kind kind = Kind::None;
    std::uint16_t key = 0;  // KeyCode: character or scan code | 0x0100 Alt | 0x0200 Ctrl | 0x0400 Shift | 0x0800 scan
    int x = 0;              // mouse position in framebuffer pixels
    int y = 0;
    int notches = 0;        // Wheel: the notches turned, positive towards the user (scrolling down)
};

// The events as the back-ends make them.
inline InputEvent key_event(std::uint16_t key) { return {InputEvent::Kind::Key, key, 0, 0}; }
inline InputEvent mouse_event(InputEvent::Kind kind, int x, int y) { return {kind, 0, x, y}; }
inline InputEvent wheel_event(int notches, int x, int y) { return {InputEvent::Kind::Wheel, 0, x, y, notches}; }
// The Quit that Ctrl+Q asks for carries that key, so that the program can
// take Ctrl+Q as a key where something of its own claims it; other Quits
// carry 0.
inline InputEvent quit_event(std::uint16_t key = 0) { return {InputEvent::Kind::Quit, key, 0, 0}; }

// Adds `e` to a window's input not yet polled. Motion the program has not
// seen yet is replaced by newer motion, so that a program busy with a sweep
// takes the pointer where it is now, not the path it took.
void queue_input(std::deque<InputEvent>& queue, const InputEvent& e);

struct PointerState {
    int x = 0;
    int y = 0;
    bool left_down = false;

    // Takes the position of a mouse event, and the left button's state from a
    // press or a release; other events change nothing.
    void follow(const InputEvent& e) {
        if (e.kind != InputEvent::Kind::MouseMove && e.kind != InputEvent::Kind::MouseDown &&
            e.kind != InputEvent::Kind::MouseUp)
            return;
        x = e.x;
        y = e.y;
        if (e.kind == InputEvent::Kind::MouseDown) left_down = true;
        if (e.kind == InputEvent::Kind::MouseUp) left_down = false;
    }
};

// How the back-end itself ended the input: the headless script ran out, a
// screenshot or dump it asked for could not be written, or a termination
// signal came (platform/files/termination.h). From then on its polls return
// Quit, and the program decides how it exits.
struct InputEnd {
    enum class Reason { None, ScriptEnded, Failed, Terminated };
    Reason reason = Reason::None;
    std::string message;  // Failed: what could not be done; Terminated: the signal ("SIGTERM")
};

// The end a termination signal gives, if one came.
std::optional<InputEnd> terminated_input();

// Where input comes from and where the framebuffer goes: a window, or a
// script on the headless back-end.
class Backend {
public:
    virtual ~Backend() = default;

    // The surface to present and to take screenshots of; set once by the kit.
    virtual void attach(const Surface* surface) = 0;
    // The next input event. With `wait`, sleeps until one arrives; without,
    // returns Kind::None when nothing is pending (paced on a window).
    virtual InputEvent poll(bool wait) = 0;
    // Shows what changed on the attached surface.
    virtual void present() = 0;
    // Where the pointer was, and whether the left button was down, as of the
    // last mouse event that poll() returned.
    virtual PointerState pointer() const = 0;
    virtual std::uint64_t now_ms() const = 0;   // monotonic
    virtual void pause_ms(int ms) = 0;          // the headless back-end advances its virtual clock
    virtual bool headless() const = 0;

    // The headless `dump FILE.json` command writes what this returns.
    virtual void set_dump_hook(std::function<std::string()> hook) = 0;
    // Called when the headless script has ended and the program asks for more
    // input; the poll then returns Quit.
    virtual void set_script_end_hook(std::function<void()> hook) = 0;
    // Whether, and why, the back-end ended the input itself. A closed window
    // or a script's `quit` is a Quit of the ordinary kind and is not told here.
    virtual InputEnd input_end() const { return {}; }
};

}  // namespace endplate::platform
