// The window of the page: the framebuffer drawn into <canvas id="screen">,
// keyboard and mouse taken from the page. The page's script (web/page.js)
// sizes the canvas, turns the browser's events into key codes and framebuffer
// pixels and queues them; this side takes them, paces the program and draws.
//
// The program is single-threaded and its dialogs wait inside a command, so
// it is built with Asyncify: a poll that has nothing to do sleeps, and while
// it sleeps the browser runs its event loop, draws and takes input.

#include <emscripten.h>

#include <array>
#include <cstdint>
#include <deque>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/backends/keys.h"
#include "platform/backends/pacing.h"
#include "platform/backends/sdl_backend.h"  // open_window_backend: in the page the canvas is the window

namespace endplate::platform {

namespace {

// One event as the page's script queues it.
struct PageEvent {
    enum Kind : std::int32_t { Key = 1, Character = 2, MouseMove = 3, MouseDown = 4, MouseUp = 5 };
    std::int32_t kind = 0;
    std::int32_t code = 0;       // Key: the key's own KeyCode; Character: a Unicode character
    std::int32_t modifiers = 0;  // 1 Alt, 2 Ctrl, 4 Shift (Key only)
    std::int32_t x = 0;          // framebuffer pixels (mouse only)
    std::int32_t y = 0;
};

}  // namespace

}  // namespace endplate::platform

// The page's side, in web/page.js.
EM_JS(int, page_open, (int width, int height), { return Module.page ? Module.page.open(width, height) : 0; });
EM_JS(void, page_draw, (const void* rgba, int width, int height, int x, int y, int w, int h),
      { Module.page.draw(HEAPU8.buffer, rgba, width, height, x, y, w, h); });
EM_JS(int, page_take_event, (void* out), {
    const e = Module.page.takeEvent();
    if (!e) return 0;
    HEAP32.set([e.kind, e.code, e.modifiers, e.x, e.y], out >> 2);
    return 1;
});
// Returns after `ms`, or as soon as input arrives.
EM_ASYNC_JS(void, page_wait, (int ms), { await Module.page.wait(ms); });
EM_JS(int, page_paced, (), { return Module.page.paced ? 1 : 0; });
// The program has closed its window: it has ended.
EM_JS(void, page_close, (), { Module.page.close(); });
// What the program is doing, for the page's tests: waiting for input, idle
// (nothing drawn and no input for a while), and the input not yet taken.
EM_JS(void, page_report, (int waiting, int idle, int pending), { Module.page.report(waiting, idle, pending); });
// The kit's state as its dump describes it (JSON), after a change, for the
// page's document that screen readers follow.
EM_JS(void, page_state, (const char* json), { Module.page.state(UTF8ToString(json)); });

namespace endplate::platform {

namespace {

// Paced as the window is (platform/backends/pacing.h), without its longer
// quiet pass.
// Passes that run ahead of their time sleep once they are this far ahead,
// about one display frame, so the page draws a frame's worth of steps at a
// time. However busy, the program gives the browser a turn this often.
constexpr double ahead_ms = 16.0;
constexpr double longest_turn_ms = 50.0;
// A program that falls this far behind its passes' times does not hurry to
// catch up.
constexpr double behind_ms = 50.0;
// The page hears of the kit's state at most this often while the program runs.
constexpr double state_interval_ms = 150.0;

class PageBackend final : public Backend {
public:
    PageBackend(const DisplayMode& display, bool paced)
        : display_(display), paced_(paced), rgba_(static_cast<std::size_t>(display.width) * display.height) {
        for (int i = 0; i < 16; ++i) {
            const std::uint32_t rgb = palette_rgb(i, display);
            // Bytes R, G, B, A in memory, as the canvas takes them.
            palette_[static_cast<std::size_t>(i)] =
                0xFF000000u | ((rgb & 0xFF) << 16) | (rgb & 0xFF00) | ((rgb >> 16) & 0xFF);
        }
        last_activity_ = last_turn_ = due_ = emscripten_get_now();
    }

    ~PageBackend() override { page_close(); }

    PageBackend(const PageBackend&) = delete;
    PageBackend& operator=(const PageBackend&) = delete;

    void attach(const Surface* surface) override {
        surface_ = surface;
        if (surface_) draw(surface_->bounds());
    }

    InputEvent poll(bool wait) override {
        take_input();
        if (queue_.empty()) {
            if (wait) {
                wait_for_input();
            } else {
                pace();
            }
        }
        if (queue_.empty()) {
            const bool idle = emscripten_get_now() - last_activity_ >= pacing::busy_spell_ms;
            if (idle != reported_idle_) report();
            return {};
        }
        InputEvent e = queue_.front();
        queue_.pop_front();
        return deliver(e);
    }

    void present() override { flush(); }
    PointerState pointer() const override { return pointer_; }
    std::uint64_t now_ms() const override { return static_cast<std::uint64_t>(emscripten_get_now()); }

    void pause_ms(int ms) override {
        // Whatever the program drew before pausing (a button flashing, say)
        // is meant to be seen during the pause.
        flush();
        const double until = emscripten_get_now() + ms;
        for (double left = ms; left > 0; left = until - emscripten_get_now()) sleep(static_cast<int>(left + 0.999));
        due_ = emscripten_get_now();
    }

    bool headless() const override { return false; }
    void set_dump_hook(std::function<std::string()> hook) override { dump_hook_ = std::move(hook); }
    void set_script_end_hook(std::function<void()>) override {}

private:
    // Sleeps `ms` (0: just a turn for the browser), waking early for input.
    void sleep(int ms) {
        flush();
        report();
        tell_state();
        page_wait(ms);
        last_turn_ = emscripten_get_now();
        take_input();
    }

    // The pass's share of time: about a millisecond while things happen,
    // up to pacing::idle_pass_ms (returning early for input) when idle.
    void pace() {
        const double now = emscripten_get_now();
        if (now - last_activity_ >= pacing::busy_spell_ms) {
            sleep(pacing::idle_pass_ms);
            due_ = emscripten_get_now();
            return;
        }
        due_ += pacing::busy_pass_ms;
        if (due_ < now - behind_ms) due_ = now;
        if (paced_ && due_ - now >= ahead_ms) {
            sleep(static_cast<int>(due_ - now));
        } else if (now - last_turn_ >= longest_turn_ms || (!paced_ && now - last_turn_ >= ahead_ms)) {
            sleep(0);
        }
    }

    void wait_for_input() {
        waiting_ = true;
        while (queue_.empty()) sleep(pacing::wait_slice_ms);
        waiting_ = false;
        due_ = emscripten_get_now();
    }

    void take_input() {
        PageEvent e;
        while (page_take_event(&e)) {
            switch (e.kind) {
            case PageEvent::Key: {
                const keys::Modifiers m{(e.modifiers & 1) != 0, (e.modifiers & 2) != 0, (e.modifiers & 4) != 0};
                push_key(keys::compose_key(static_cast<std::uint16_t>(e.code), m));
                break;
            }
            case PageEvent::Character:
                // Characters beyond code page 437 are not typed.
                if (auto c = keys::cp437_from_unicode(static_cast<char32_t>(e.code))) push_key(*c);
                break;
            case PageEvent::MouseMove: push_mouse(InputEvent::Kind::MouseMove, e.x, e.y); break;
            case PageEvent::MouseDown: push_mouse(InputEvent::Kind::MouseDown, e.x, e.y); break;
            case PageEvent::MouseUp: push_mouse(InputEvent::Kind::MouseUp, e.x, e.y); break;
            default: break;
            }
        }
    }

    void push_key(std::uint16_t key) { queue_.push_back(key_event(key)); }
    void push_mouse(InputEvent::Kind kind, int x, int y) { queue_input(queue_, mouse_event(kind, x, y)); }

    InputEvent deliver(const InputEvent& e) {
        last_activity_ = emscripten_get_now();
        // A move changes the kit's state only through what it draws.
        if (e.kind != InputEvent::Kind::MouseMove) changed_ = true;
        pointer_.follow(e);
        return e;
    }

    // Takes what changed on the surface into the canvas.
    void flush() {
        if (!surface_) return;
        // The kit owns the surface and hands it over read-only so that the
        // back-end cannot draw on it; taking its damage is the one change
        // the back-end makes.
        const std::vector<Rect> damage = const_cast<Surface*>(surface_)->take_damage_rects();
        for (const Rect& r : damage) {
            const Rect area = intersect(r, surface_->bounds());
            if (area.empty()) continue;
            draw(area);
            last_activity_ = emscripten_get_now();
            changed_ = true;
        }
    }

    void draw(const Rect& r) {
        if (!surface_ || surface_->width() != display_.width || surface_->height() != display_.height) return;
        const auto pixels = surface_->pixels();
        for (int y = r.top; y <= r.bottom; ++y) {
            const std::size_t row = static_cast<std::size_t>(y) * display_.width;
            for (int x = r.left; x <= r.right; ++x) rgba_[row + x] = palette_[pixels[row + x] & 15];
        }
        page_draw(rgba_.data(), display_.width, display_.height, r.left, r.top, r.width(), r.height());
    }

    // The page hears of the kit's state when something changed: at once
    // when the program waits for input, at most every state_interval_ms
    // while it runs (a sweep changes the readout at every step).
    void tell_state() {
        if (!changed_ || !dump_hook_) return;
        const double now = emscripten_get_now();
        if (!waiting_ && now - last_state_ < state_interval_ms) return;
        changed_ = false;
        last_state_ = now;
        page_state(dump_hook_().c_str());
    }

    void report() {
        reported_idle_ = emscripten_get_now() - last_activity_ >= pacing::busy_spell_ms;
        page_report(waiting_ ? 1 : 0, reported_idle_ ? 1 : 0, static_cast<int>(queue_.size()));
    }

    DisplayMode display_;
    bool paced_;
    std::array<std::uint32_t, 16> palette_{};
    std::vector<std::uint32_t> rgba_;  // the canvas's copy of the framebuffer
    const Surface* surface_ = nullptr;
    std::deque<InputEvent> queue_;
    PointerState pointer_;
    double last_activity_;  // the last input delivered or drawing shown, ms
    double last_turn_;      // when the browser last had a turn
    double due_;            // when the next busy pass is due
    bool waiting_ = false;
    bool reported_idle_ = false;
    std::function<std::string()> dump_hook_;
    bool changed_ = true;     // since the page last heard of the kit's state
    double last_state_ = 0;  // when it did, ms
};

}  // namespace

std::string window_start_failure(std::string_view why) { return "endplate: " + std::string(why); }

// The page shows the program's standard error, this line with it, in its
// status line.
void show_start_failure_box(const std::string&) {}

std::unique_ptr<Backend> open_window_backend(const DisplayMode& display, std::string* error,
                                             const StartFailureNotice& notice) {
    if (!page_open(display.width, display.height)) {
        *error = window_start_failure("the page has no canvas with the id 'screen' to draw in");
        if (notice) notice(*error);
        return nullptr;
    }
    return std::make_unique<PageBackend>(display, page_paced() != 0);
}

}  // namespace endplate::platform
