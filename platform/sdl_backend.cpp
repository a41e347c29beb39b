#include "platform/sdl_backend.h"

#include <SDL.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdlib>
#include <deque>
#include <thread>
#include <vector>

#include "platform/keys.h"
#include "platform/sdl_keys.h"
#include "platform/viewport.h"

namespace endplate::platform {

namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

// While the surface changes or input arrives, a pass that does not wait
// takes about a millisecond, so a sweep of 799 steps is drawn over about a
// second. After this long without either, passes wait longer and the idle
// program hardly uses the processor.
constexpr auto busy_pass = 1ms;
constexpr auto busy_spell = 500ms;
constexpr int idle_pass_ms = 10;
// A waiting poll wakes up this often even without events, to present.
constexpr int wait_slice_ms = 250;
// Room left on the desktop for the window's title bar and frame.
constexpr int frame_allowance_width = 16;
constexpr int frame_allowance_height = 64;

class WindowBackend final : public Backend {
public:
    WindowBackend(const DisplayMode& display, SDL_Window* window, SDL_Renderer* renderer, SDL_Texture* texture,
                  int frame_interval_ms)
        : display_(display),
          window_(window),
          renderer_(renderer),
          texture_(texture),
          frame_interval_ms_(frame_interval_ms),
          staging_(static_cast<std::size_t>(display.width) * display.height) {
        for (int i = 0; i < 16; ++i) palette_[i] = 0xFF000000u | palette_rgb(i, display);
        last_pass_ = last_activity_ = Clock::now();
        update_viewport();
        SDL_StartTextInput();
    }

    ~WindowBackend() override {
        SDL_DestroyTexture(texture_);
        SDL_DestroyRenderer(renderer_);
        SDL_DestroyWindow(window_);
        SDL_Quit();
    }

    WindowBackend(const WindowBackend&) = delete;
    WindowBackend& operator=(const WindowBackend&) = delete;

    void attach(const Surface* surface) override {
        surface_ = surface;
        if (surface_) pending_ = surface_->bounds();
        frame_pending_ = true;
    }

    InputEvent poll(bool wait) override {
        if (queue_.empty()) {
            if (wait) {
                wait_for_input();
            } else {
                pace();
                pump();
                flush(false);
            }
        }
        last_pass_ = Clock::now();
        if (queue_.empty()) return {};
        InputEvent e = queue_.front();
        queue_.pop_front();
        return deliver(e);
    }

    void present() override { flush(false); }
    PointerState pointer() const override { return pointer_; }
    std::uint64_t now_ms() const override { return SDL_GetTicks64(); }

    void pause_ms(int ms) override {
        // Whatever the program drew before pausing (a button flashing, say)
        // is meant to be seen during the pause.
        flush(true);
        if (ms > 0) SDL_Delay(static_cast<Uint32>(ms));
        last_pass_ = Clock::now();
    }

    bool headless() const override { return false; }
    void set_dump_hook(std::function<std::string()>) override {}
    void set_script_end_hook(std::function<void()>) override {}

private:
    // Waits for the pass's share of time: about a millisecond while things
    // happen, up to idle_pass_ms (returning early for input) when idle.
    void pace() {
        const auto now = Clock::now();
        if (now - last_activity_ < busy_spell) {
            std::this_thread::sleep_until(last_pass_ + busy_pass);
            return;
        }
        flush(false);
        int timeout = idle_pass_ms;
        if (frame_pending_) timeout = std::clamp(ms_until_frame_due(), 1, idle_pass_ms);
        SDL_Event event;
        if (SDL_WaitEventTimeout(&event, timeout)) handle(event);
    }

    void wait_for_input() {
        while (queue_.empty()) {
            flush(false);
            const int timeout = frame_pending_ ? std::max(1, ms_until_frame_due()) : wait_slice_ms;
            SDL_Event event;
            if (SDL_WaitEventTimeout(&event, timeout)) {
                handle(event);
                pump();
            }
        }
    }

    void pump() {
        SDL_Event event;
        while (SDL_PollEvent(&event)) handle(event);
    }

    InputEvent deliver(const InputEvent& e) {
        last_activity_ = Clock::now();
        pointer_.follow(e);
        return e;
    }

    void push_key(std::uint16_t key) {
        InputEvent e;
        e.kind = InputEvent::Kind::Key;
        e.key = key;
        queue_.push_back(e);
    }

    void push_mouse(InputEvent::Kind kind, int window_x, int window_y) {
        const FramebufferPoint p = to_framebuffer(viewport_, display_.width, display_.height,
                                                  window_x * output_per_window_x_,
                                                  window_y * output_per_window_y_);
        InputEvent e;
        e.kind = kind;
        e.x = p.x;
        e.y = p.y;
        // Motion the program has not seen yet is replaced by newer motion.
        if (kind == InputEvent::Kind::MouseMove && !queue_.empty() &&
            queue_.back().kind == InputEvent::Kind::MouseMove) {
            queue_.back() = e;
            return;
        }
        queue_.push_back(e);
    }

    void handle(const SDL_Event& event) {
        switch (event.type) {
        case SDL_QUIT: {
            InputEvent e;
            e.kind = InputEvent::Kind::Quit;
            queue_.push_back(e);
            break;
        }
        case SDL_KEYDOWN: {
            const KeyDown k = translate_key_down(event.key.keysym.sym, event.key.keysym.mod);
            drop_text_ = k.action == KeyDown::Action::Key;
            if (k.action == KeyDown::Action::Key) push_key(k.key);
            break;
        }
        case SDL_TEXTINPUT: {
            if (drop_text_) {
                drop_text_ = false;
                break;
            }
            std::string text;
            keys::utf8_to_cp437(event.text.text, &text);
            for (char c : text) push_key(static_cast<unsigned char>(c));
            break;
        }
        case SDL_MOUSEMOTION:
            push_mouse(InputEvent::Kind::MouseMove, event.motion.x, event.motion.y);
            break;
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP:
            if (event.button.button == SDL_BUTTON_LEFT) {
                push_mouse(event.type == SDL_MOUSEBUTTONDOWN ? InputEvent::Kind::MouseDown
                                                             : InputEvent::Kind::MouseUp,
                           event.button.x, event.button.y);
            }
            break;
        case SDL_WINDOWEVENT:
            switch (event.window.event) {
            case SDL_WINDOWEVENT_SIZE_CHANGED:
            case SDL_WINDOWEVENT_RESIZED:
                update_viewport();
                frame_pending_ = true;
                break;
            case SDL_WINDOWEVENT_EXPOSED:
            case SDL_WINDOWEVENT_RESTORED:
                frame_pending_ = true;
                break;
            default:
                break;
            }
            break;
        case SDL_RENDER_TARGETS_RESET:
        case SDL_RENDER_DEVICE_RESET:
            if (surface_) pending_ = surface_->bounds();
            frame_pending_ = true;
            break;
        default:
            break;
        }
    }

    void update_viewport() {
        int output_w = 0, output_h = 0, window_w = 0, window_h = 0;
        SDL_GetRendererOutputSize(renderer_, &output_w, &output_h);
        SDL_GetWindowSize(window_, &window_w, &window_h);
        output_per_window_x_ = window_w > 0 ? std::max(1, output_w / window_w) : 1;
        output_per_window_y_ = window_h > 0 ? std::max(1, output_h / window_h) : 1;
        viewport_ = fit_viewport(display_.width, output_w, output_h);
    }

    int ms_until_frame_due() const {
        const std::uint64_t since = SDL_GetTicks64() - last_present_ms_;
        return since >= static_cast<std::uint64_t>(frame_interval_ms_)
                   ? 0
                   : frame_interval_ms_ - static_cast<int>(since);
    }

    // Takes what changed on the surface into the texture and shows it, at
    // most once per display refresh unless `now`.
    void flush(bool now) {
        if (surface_) {
            // The kit owns the surface and hands it over read-only so that the
            // back-end cannot draw on it; taking its damage is the one change
            // the back-end makes.
            const Rect damage = const_cast<Surface*>(surface_)->take_damage();
            if (!damage.empty()) {
                pending_ = unite(pending_, intersect(damage, surface_->bounds()));
                last_activity_ = Clock::now();
            }
        }
        if (!pending_.empty()) {
            upload(pending_);
            pending_ = {};
            frame_pending_ = true;
        }
        if (frame_pending_ && (now || ms_until_frame_due() == 0)) {
            SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
            SDL_RenderClear(renderer_);
            const SDL_Rect dest{viewport_.x, viewport_.y, viewport_.width, viewport_.height};
            SDL_RenderCopy(renderer_, texture_, nullptr, &dest);
            SDL_RenderPresent(renderer_);
            last_present_ms_ = SDL_GetTicks64();
            frame_pending_ = false;
        }
    }

    void upload(const Rect& r) {
        if (!surface_ || surface_->width() != display_.width || surface_->height() != display_.height) return;
        const int w = r.width();
        const auto pixels = surface_->pixels();
        for (int y = r.top; y <= r.bottom; ++y) {
            const std::size_t row = static_cast<std::size_t>(y) * display_.width;
            std::uint32_t* out = &staging_[static_cast<std::size_t>(y - r.top) * w];
            for (int x = r.left; x <= r.right; ++x) *out++ = palette_[pixels[row + x] & 15];
        }
        const SDL_Rect area{r.left, r.top, w, r.height()};
        SDL_UpdateTexture(texture_, &area, staging_.data(), w * static_cast<int>(sizeof(std::uint32_t)));
    }

    DisplayMode display_;
    SDL_Window* window_;
    SDL_Renderer* renderer_;
    SDL_Texture* texture_;
    int frame_interval_ms_;
    std::array<std::uint32_t, 16> palette_{};
    std::vector<std::uint32_t> staging_;
    const Surface* surface_ = nullptr;
    Rect pending_;                 // damage not yet in the texture
    bool frame_pending_ = true;    // the texture holds something not yet shown
    std::uint64_t last_present_ms_ = 0;
    Viewport viewport_;
    int output_per_window_x_ = 1;
    int output_per_window_y_ = 1;
    std::deque<InputEvent> queue_;
    PointerState pointer_;
    bool drop_text_ = false;
    Clock::time_point last_pass_;
    Clock::time_point last_activity_;
};

std::string no_window(const std::string& why) {
    return "endplate: " + why + "; set ENDPLATE_DISPLAY=headless to run without a window";
}

}  // namespace

std::unique_ptr<Backend> open_window_backend(const DisplayMode& display, std::string* error) {
    const char* x11 = std::getenv("DISPLAY");
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    if ((!x11 || !*x11) && (!wayland || !*wayland)) {
        *error = no_window("no display found (DISPLAY is not set)");
        return nullptr;
    }
    SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "nearest");
    if (SDL_Init(SDL_INIT_VIDEO) != 0) {
        *error = no_window(std::string("cannot open the display (") + SDL_GetError() + ")");
        return nullptr;
    }
    SDL_EnableScreenSaver();

    SDL_Rect usable{0, 0, 1024, 768};
    SDL_GetDisplayUsableBounds(0, &usable);
    const int k = window_scale(display.width, usable.w - frame_allowance_width, usable.h - frame_allowance_height);
    const int width = k * display.width;
    const int height = width * 3 / 4;
    SDL_Window* window = SDL_CreateWindow("Endplate", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, width,
                                          height, SDL_WINDOW_RESIZABLE);
    if (!window) {
        *error = no_window(std::string("cannot open a window (") + SDL_GetError() + ")");
        SDL_Quit();
        return nullptr;
    }
    SDL_SetWindowMinimumSize(window, display.width / 2, display.width * 3 / 8);
    SDL_Renderer* renderer = SDL_CreateRenderer(window, -1, SDL_RENDERER_ACCELERATED);
    if (!renderer) renderer = SDL_CreateRenderer(window, -1, SDL_RENDERER_SOFTWARE);
    SDL_Texture* texture = renderer ? SDL_CreateTexture(renderer, SDL_PIXELFORMAT_ARGB8888,
                                                        SDL_TEXTUREACCESS_STREAMING, display.width, display.height)
                                    : nullptr;
    if (!texture) {
        *error = no_window(std::string("cannot draw in a window (") + SDL_GetError() + ")");
        if (renderer) SDL_DestroyRenderer(renderer);
        SDL_DestroyWindow(window);
        SDL_Quit();
        return nullptr;
    }
    SDL_DisplayMode mode;
    int refresh_hz = 60;
    if (SDL_GetDesktopDisplayMode(0, &mode) == 0 && mode.refresh_rate > 0) refresh_hz = mode.refresh_rate;
    return std::make_unique<WindowBackend>(display, window, renderer, texture, std::max(1, 1000 / refresh_hz));
}

}  // namespace endplate::platform
