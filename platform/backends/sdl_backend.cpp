#include "platform/backends/sdl_backend.h"

#include <SDL.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <span>
#include <thread>
#include <vector>

#include "platform/backends/keys.h"
#include "platform/backends/pacing.h"
#include "platform/backends/scaler.h"
#include "platform/backends/sdl_keys.h"
#include "platform/backends/viewport.h"
#include "platform/drawing/png.h"
#include "platform/files/paths.h"
#include "platform/files/termination.h"

namespace endplate::platform {

namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

constexpr auto busy_pass = std::chrono::milliseconds(pacing::busy_pass_ms);
constexpr auto busy_spell = std::chrono::milliseconds(pacing::busy_spell_ms);
constexpr auto quiet_spell = std::chrono::milliseconds(pacing::quiet_spell_ms);
// Room left on the desktop for the window's title bar and frame.
constexpr int frame_allowance_width = 16;
constexpr int frame_allowance_height = 64;
// Parts of the surface waiting to be shown, merged into one when there are
// more; a sweep leaves a few small ones between two frames.
constexpr std::size_t max_pending_rects = 16;
constexpr std::uint32_t bar_colour = 0xFF000000u;  // around the picture

SDL_Rect to_sdl(const Rect& r) { return {r.left, r.top, r.width(), r.height()}; }

// Adds r to `rects`, united with those it overlaps or touches; more than
// max_pending_rects become their bounding box.
void add_merged(std::vector<Rect>& rects, Rect r) {
    for (auto it = rects.begin(); it != rects.end();) {
        if (!intersect(it->grown(1), r).empty()) {
            r = unite(*it, r);
            rects.erase(it);
            it = rects.begin();
        } else {
            ++it;
        }
    }
    rects.push_back(r);
    if (rects.size() > max_pending_rects) {
        Rect all;
        for (const Rect& p : rects) all = unite(all, p);
        rects.assign(1, all);
    }
}

// Where the window's pixels go. The picture is scaled into a canvas the size
// of the window's pixels (0xAARRGGBB); an output shows parts of it.
class Output {
public:
    virtual ~Output() = default;
    // Takes the window's size in pixels again, after a change; false when
    // the window can no longer be drawn in.
    virtual bool resize() = 0;
    // Shows `rects` of the canvas, which is width() x height().
    virtual void show(std::span<const SDL_Rect> rects, const std::uint32_t* canvas) = 0;
    int width() const { return width_; }
    int height() const { return height_; }

protected:
    int width_ = 0;
    int height_ = 0;
};

// The window's own surface: on X11 a shared-memory image, of which only the
// parts that changed are sent to the display server. Nothing is drawn that
// did not change, so a sweep costs little even without a GPU.
class SurfaceOutput final : public Output {
public:
    explicit SurfaceOutput(SDL_Window* window) : window_(window) {}

    bool resize() override {
        surface_ = SDL_GetWindowSurface(window_);
        if (!surface_) return false;
        width_ = surface_->w;
        height_ = surface_->h;
        return true;
    }

    void show(std::span<const SDL_Rect> rects, const std::uint32_t* canvas) override {
        if (!surface_ || rects.empty()) return;
        if (SDL_MUSTLOCK(surface_) && SDL_LockSurface(surface_) != 0) return;
        const Uint32 format = surface_->format->format;
        // X11's 24-bit visual is XRGB8888: the canvas's rows as they are.
        const bool same = format == SDL_PIXELFORMAT_ARGB8888 || format == SDL_PIXELFORMAT_RGB888;
        const int bytes = surface_->format->BytesPerPixel;
        const std::ptrdiff_t pitch = surface_->pitch;
        for (const SDL_Rect& r : rects) {
            const std::uint32_t* from = canvas + static_cast<std::ptrdiff_t>(r.y) * width_ + r.x;
            auto* to = static_cast<std::uint8_t*>(surface_->pixels) + r.y * pitch + static_cast<std::ptrdiff_t>(r.x) * bytes;
            if (same) {
                for (int y = 0; y < r.h; ++y)
                    std::memcpy(to + y * pitch, from + static_cast<std::ptrdiff_t>(y) * width_,
                                static_cast<std::size_t>(r.w) * sizeof(std::uint32_t));
            } else {
                SDL_ConvertPixels(r.w, r.h, SDL_PIXELFORMAT_ARGB8888, from, width_ * 4, format, to, surface_->pitch);
            }
        }
        if (SDL_MUSTLOCK(surface_)) SDL_UnlockSurface(surface_);
        SDL_UpdateWindowSurfaceRects(window_, rects.data(), static_cast<int>(rects.size()));
    }

private:
    SDL_Window* window_;
    SDL_Surface* surface_ = nullptr;  // owned by the window; replaced when it is resized
};

// A renderer, where the window has no surface of its own (Wayland): the
// canvas goes into a texture of the window's size, which is copied whole,
// unscaled, at every frame. Only the changed parts are uploaded.
class RendererOutput final : public Output {
public:
    explicit RendererOutput(SDL_Renderer* renderer) : renderer_(renderer) {}
    ~RendererOutput() override {
        if (texture_) SDL_DestroyTexture(texture_);
        SDL_DestroyRenderer(renderer_);
    }
    RendererOutput(const RendererOutput&) = delete;
    RendererOutput& operator=(const RendererOutput&) = delete;

    bool resize() override {
        int w = 0, h = 0;
        if (SDL_GetRendererOutputSize(renderer_, &w, &h) != 0 || w <= 0 || h <= 0) return false;
        if (texture_ && w == width_ && h == height_) return true;
        if (texture_) SDL_DestroyTexture(texture_);
        texture_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING, w, h);
        width_ = w;
        height_ = h;
        return texture_ != nullptr;
    }

    void show(std::span<const SDL_Rect> rects, const std::uint32_t* canvas) override {
        if (!texture_) return;
        for (const SDL_Rect& r : rects)
            SDL_UpdateTexture(texture_, &r, canvas + static_cast<std::ptrdiff_t>(r.y) * width_ + r.x, width_ * 4);
        SDL_RenderCopy(renderer_, texture_, nullptr, nullptr);
        SDL_RenderPresent(renderer_);
    }

private:
    SDL_Renderer* renderer_;
    SDL_Texture* texture_ = nullptr;
};

class WindowBackend final : public Backend {
public:
    WindowBackend(const DisplayMode& display, SDL_Window* window, std::unique_ptr<Output> output,
                  int frame_interval_ms)
        : display_(display), window_(window), output_(std::move(output)), frame_interval_ms_(frame_interval_ms) {
        for (int i = 0; i < 16; ++i) palette_[i] = 0xFF000000u | palette_rgb(i, display);
        last_pass_ = last_activity_ = Clock::now();
        update_viewport();
        SDL_StartTextInput();
    }

    ~WindowBackend() override {
        output_.reset();
        SDL_DestroyWindow(window_);
        SDL_Quit();
    }

    WindowBackend(const WindowBackend&) = delete;
    WindowBackend& operator=(const WindowBackend&) = delete;

    void attach(const Surface* surface) override {
        surface_ = surface;
        redraw();
    }

    InputEvent poll(bool wait) override {
        // A termination signal ends the input as a Quit that input_end() tells.
        if (terminated_input()) return quit_event();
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
    InputEnd input_end() const override { return terminated_input().value_or(InputEnd{}); }

private:
    // Waits for the pass's share of time: about a millisecond while things
    // happen, longer (returning early for input) when idle.
    void pace() {
        const auto quiet = Clock::now() - last_activity_;
        if (quiet < busy_spell) {
            std::this_thread::sleep_until(last_pass_ + busy_pass);
            return;
        }
        flush(false);
        int timeout = quiet < quiet_spell ? pacing::idle_pass_ms : pacing::quiet_pass_ms;
        if (frame_pending()) timeout = std::clamp(ms_until_frame_due(), 1, timeout);
        SDL_Event event;
        if (SDL_WaitEventTimeout(&event, timeout)) handle(event);
    }

    void wait_for_input() {
        while (queue_.empty() && !terminated_input()) {
            flush(false);
            const int timeout = frame_pending() ? std::max(1, ms_until_frame_due()) : pacing::wait_slice_ms;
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

    void push_key(std::uint16_t key) { queue_.push_back(key_event(key)); }

    FramebufferPoint framebuffer_point(int window_x, int window_y) const {
        return to_framebuffer(scaler_.viewport(), display_.width, display_.height,
                              window_to_output(window_x, window_width_, output_->width()),
                              window_to_output(window_y, window_height_, output_->height()));
    }

    void push_mouse(InputEvent::Kind kind, int window_x, int window_y) {
        const FramebufferPoint p = framebuffer_point(window_x, window_y);
        queue_input(queue_, mouse_event(kind, p.x, p.y));
    }

    void handle(const SDL_Event& event) {
        switch (event.type) {
        case SDL_QUIT:
            queue_.push_back(quit_event());
            break;
        case SDL_KEYDOWN: {
            const KeyDown k = translate_key_down(event.key.keysym.sym, event.key.keysym.mod);
            drop_text_ = k.action == KeyDown::Action::Key || k.action == KeyDown::Action::Quit;
            if (k.action == KeyDown::Action::Key) push_key(k.key);
            if (k.action == KeyDown::Action::Quit) queue_.push_back(quit_event(k.key));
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
        case SDL_MOUSEWHEEL: {
            // SDL counts a turn away from the user as positive, unless the
            // system flips the direction ("natural" scrolling).
            const int away = event.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -event.wheel.y : event.wheel.y;
            if (away == 0) break;
            const FramebufferPoint p = framebuffer_point(event.wheel.mouseX, event.wheel.mouseY);
            queue_.push_back(wheel_event(-away, p.x, p.y));
            break;
        }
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
                break;
            case SDL_WINDOWEVENT_EXPOSED:
            case SDL_WINDOWEVENT_RESTORED:
                show_everything();
                break;
            default:
                break;
            }
            break;
        case SDL_RENDER_TARGETS_RESET:
        case SDL_RENDER_DEVICE_RESET:
            // The texture's pixels are lost; the canvas still holds them.
            show_everything();
            break;
        default:
            break;
        }
    }

    // The window's size changed (or it was just made): the canvas takes the
    // new size and the picture is fitted into it again.
    void update_viewport() {
        SDL_GetWindowSize(window_, &window_width_, &window_height_);
        const int old_width = output_->width();
        const int old_height = output_->height();
        if (!output_->resize()) {
            canvas_.clear();
            damage_.clear();
            show_all_ = false;
            return;
        }
        // SDL reports one resize twice (size changed, resized): the second
        // finds the canvas as it should be, and only shows it again.
        if (!canvas_.empty() && output_->width() == old_width && output_->height() == old_height) {
            show_everything();
            return;
        }
        scaler_.configure(display_.width, display_.height,
                          fit_viewport(display_.width, output_->width(), output_->height()));
        redraw();
    }

    // The whole canvas to be drawn again and shown.
    void redraw() {
        canvas_.assign(static_cast<std::size_t>(output_->width()) * output_->height(), bar_colour);
        damage_.clear();
        if (surface_) damage_.push_back(surface_->bounds());
        show_everything();
    }

    void show_everything() { show_all_ = !canvas_.empty(); }
    bool frame_pending() const { return show_all_ || !damage_.empty(); }

    int ms_until_frame_due() const {
        const std::uint64_t since = SDL_GetTicks64() - last_present_ms_;
        return since >= static_cast<std::uint64_t>(frame_interval_ms_)
                   ? 0
                   : frame_interval_ms_ - static_cast<int>(since);
    }

    // Takes what changed on the surface and, at most once per display
    // refresh unless `now`, draws it into the canvas and shows it. A sweep
    // redraws the readout at every step: drawn once per frame, not once per
    // step.
    void flush(bool now) {
        if (surface_) {
            // The kit owns the surface and hands it over read-only so that the
            // back-end cannot draw on it; taking its damage is the one change
            // the back-end makes.
            const std::vector<Rect> damage = const_cast<Surface*>(surface_)->take_damage_rects();
            for (const Rect& d : damage) add_merged(damage_, d);
            if (!damage.empty()) last_activity_ = Clock::now();
        }
        if (!frame_pending() || !(now || ms_until_frame_due() == 0)) return;
        rects_.clear();
        const bool drawable = surface_ && !canvas_.empty() && surface_->width() == display_.width &&
                              surface_->height() == display_.height;
        for (const Rect& d : damage_) {
            const Rect area = scaler_.output_area(d);
            if (!drawable || area.empty()) continue;
            scaler_.draw(surface_->pixels(), palette_, area, canvas_.data(), output_->width());
            if (!show_all_) rects_.push_back(to_sdl(area));
        }
        damage_.clear();
        if (show_all_) rects_.assign(1, SDL_Rect{0, 0, output_->width(), output_->height()});
        show_all_ = false;
        if (!rects_.empty()) output_->show(rects_, canvas_.data());
        last_present_ms_ = SDL_GetTicks64();
    }

    DisplayMode display_;
    SDL_Window* window_;
    std::unique_ptr<Output> output_;
    int frame_interval_ms_;
    std::array<std::uint32_t, 16> palette_{};
    const Surface* surface_ = nullptr;
    Scaler scaler_;
    std::vector<std::uint32_t> canvas_;  // the window's pixels, output_ size
    std::vector<Rect> damage_;           // parts of the surface not yet drawn into the canvas
    bool show_all_ = false;              // the whole canvas is to be shown
    std::vector<SDL_Rect> rects_;
    std::uint64_t last_present_ms_ = 0;
    int window_width_ = 0;  // in screen units; the output may have more pixels
    int window_height_ = 0;
    std::deque<InputEvent> queue_;
    PointerState pointer_;
    bool drop_text_ = false;
    Clock::time_point last_pass_;
    Clock::time_point last_activity_;
    TerminationLoop takes_signals_;
};

// The window's icon, from the first of its places that holds a PNG; a
// window without one keeps the desktop's default.
void set_icon(SDL_Window* window) {
    for (const std::string& place : window_icon_places(data_folders())) {
        std::optional<RgbaImage> image = read_png_rgba(place, nullptr);
        if (!image) continue;
        SDL_Surface* icon = SDL_CreateRGBSurfaceWithFormatFrom(image->pixels.data(), image->width, image->height, 32,
                                                               image->width * 4, SDL_PIXELFORMAT_RGBA32);
        if (icon) {
            SDL_SetWindowIcon(window, icon);
            SDL_FreeSurface(icon);
        }
        return;
    }
}

// SDL's reason for the last failure, in parentheses. SDL 2.26 leaves
// garbage there when no video driver starts, so only printable text is
// taken.
std::string sdl_reason() {
    const std::string error = SDL_GetError();
    const bool printable =
        !error.empty() && std::all_of(error.begin(), error.end(), [](char c) { return c >= 0x20 && c < 0x7F; });
    return printable ? " (" + error + ")" : "";
}

// Opens the window, or gives null and why not.
std::unique_ptr<Backend> open_window(const DisplayMode& display, std::string* why) {
    const char* x11 = std::getenv("DISPLAY");
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    const bool has_x11 = x11 && *x11;
    if (!has_x11 && (!wayland || !*wayland)) {
        *why = "no display found (DISPLAY is not set)";
        return nullptr;
    }
    // Only a display on the desktop: when neither can be reached SDL would
    // otherwise start its offscreen driver, and the program would run with
    // a window nobody sees. SDL_VIDEODRIVER still chooses another.
    SDL_SetHint(SDL_HINT_VIDEODRIVER, "x11,wayland");
    // The window's own surface, not a texture of a renderer behind it: on
    // X11 without a GPU that is a shared-memory image of which only the
    // changed parts travel, where a renderer would draw and send the whole
    // window at every frame. The SDL_FRAMEBUFFER_ACCELERATION variable still
    // overrides this.
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    // SIGINT and SIGTERM are the platform's (platform/files/termination.h),
    // not SDL's, which would make them a Quit like the close button's.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    catch_termination_signals();
    if (SDL_Init(SDL_INIT_VIDEO) != 0) {
        *why = "cannot open the display " + std::string(has_x11 ? x11 : wayland) + sdl_reason();
        return nullptr;
    }
    SDL_EnableScreenSaver();

    SDL_Rect usable{0, 0, 1024, 768};
    SDL_GetDisplayUsableBounds(0, &usable);
    const Viewport size =
        fit_viewport(display.width, usable.w - frame_allowance_width, usable.h - frame_allowance_height);
    SDL_Window* window = SDL_CreateWindow("Endplate", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, size.width,
                                          size.height, SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
    if (!window) {
        *why = "cannot open a window" + sdl_reason();
        SDL_Quit();
        return nullptr;
    }
    SDL_SetWindowMinimumSize(window, display.width / 2, display.width * 3 / 8);
    set_icon(window);

    std::unique_ptr<Output> output;
    if (auto own = std::make_unique<SurfaceOutput>(window); own->resize()) {
        output = std::move(own);
    } else if (SDL_Renderer* renderer = SDL_CreateRenderer(window, -1, 0)) {
        auto rendered = std::make_unique<RendererOutput>(renderer);
        if (rendered->resize()) output = std::move(rendered);
    }
    if (!output) {
        *why = "cannot draw in a window" + sdl_reason();
        SDL_DestroyWindow(window);
        SDL_Quit();
        return nullptr;
    }
    SDL_DisplayMode mode;
    int refresh_hz = 60;
    if (SDL_GetDesktopDisplayMode(0, &mode) == 0 && mode.refresh_rate > 0) refresh_hz = mode.refresh_rate;
    return std::make_unique<WindowBackend>(display, window, std::move(output), std::max(1, 1000 / refresh_hz));
}

}  // namespace

std::string window_start_failure(std::string_view why) {
    return "endplate: " + std::string(why) + "; set ENDPLATE_DISPLAY=headless to run without a window";
}

void show_start_failure_box(const std::string& line) {
    // SDL shows a message box without a window or a renderer, and before
    // SDL_Init; where no display can be reached it shows nothing.
    SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_ERROR, "Endplate", line.c_str(), nullptr);
}

std::vector<std::string> window_icon_places(const DataFolders& folders) {
    std::vector<std::string> places;
    if (!folders.program.empty()) places.push_back(folders.program + "/endplate.png");
    // The installed data folder is PREFIX/share/endplate; the desktop's
    // icons are in PREFIX/share/icons.
    const std::string suffix = "/endplate";
    const std::string& installed = folders.installed;
    if (installed.size() > suffix.size() && installed.ends_with(suffix)) {
        places.push_back(installed.substr(0, installed.size() - suffix.size()) +
                         "/icons/hicolor/48x48/apps/endplate.png");
    }
    return places;
}

std::unique_ptr<Backend> open_window_backend(const DisplayMode& display, std::string* error,
                                             const StartFailureNotice& notice) {
    std::string why;
    auto backend = open_window(display, &why);
    if (!backend) {
        *error = window_start_failure(why);
        if (notice) notice(*error);
    }
    return backend;
}

}  // namespace endplate::platform
