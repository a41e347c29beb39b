#include "platform/backends/sdl_backend.h"

#include <SDL2/SDL.h>
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "platform/backends/viewport.h"
#include "platform/drawing/display.h"

#include "tests/platform/backends/environment.h"

// The window back-end on SDL's dummy video driver, which keeps a window's
// surface in memory and needs no display server: what the window shows,
// its keys and mouse, and how it reports that it cannot start. One test
// opens it on a virtual X display when Xvfb is installed.
namespace endplate::platform {
namespace {

// The colour a window's surface shows at a framebuffer pixel's centre.
std::uint32_t shown_at(SDL_Window* window, const DisplayMode& display, int x, int y) {
    SDL_Surface* s = SDL_GetWindowSurface(window);
    const Viewport v = fit_viewport(display.width, s->w, s->h);
    const int wx = v.x + (2 * x + 1) * v.width / (2 * display.width);
    const int wy = v.y + (2 * y + 1) * v.height / (2 * display.height);
    const auto* row = static_cast<const std::uint8_t*>(s->pixels) + static_cast<std::ptrdiff_t>(wy) * s->pitch;
    std::uint32_t pixel = 0;
    std::memcpy(&pixel, row + static_cast<std::ptrdiff_t>(wx) * s->format->BytesPerPixel, s->format->BytesPerPixel);
    Uint8 r = 0, g = 0, b = 0;
    SDL_GetRGB(pixel, s->format, &r, &g, &b);
    return static_cast<std::uint32_t>(r) << 16 | static_cast<std::uint32_t>(g) << 8 | b;
}

class WindowBackendTest : public testing::Test {
protected:
    void SetUp() override {
        env_.set("SDL_VIDEODRIVER", "dummy");
        // Only the check that some display is named looks at this.
        env_.set("DISPLAY", ":endplate-test");
        env_.set("WAYLAND_DISPLAY", nullptr);
        env_.set("SDL_FRAMEBUFFER_ACCELERATION", nullptr);
        std::string error;
        backend_ = open_window_backend(display_, &error, [this](const std::string& line) { notices_.push_back(line); });
        if (!backend_) GTEST_SKIP() << "SDL has no dummy video driver here: " << error;
        // A fresh start of SDL numbers its first window 1.
        window_ = SDL_GetWindowFromID(1);
        ASSERT_NE(window_, nullptr);
        backend_->attach(&screen_);
    }
    void TearDown() override { backend_.reset(); }

    std::uint32_t shown_at(int x, int y) { return platform::shown_at(window_, display_, x, y); }

    InputEvent next_event() { return backend_->poll(false); }
    // A pause shows what was drawn at once; present() waits for the
    // display's next refresh.
    void show_now() { backend_->pause_ms(0); }

    static void push_key(SDL_Keycode key, Uint16 modifiers) {
        SDL_Event e{};
        e.type = SDL_KEYDOWN;
        e.key.keysym.sym = key;
        e.key.keysym.mod = modifiers;
        SDL_PushEvent(&e);
    }
    static void push_text(const char* text) {
        SDL_Event e{};
        e.type = SDL_TEXTINPUT;
        SDL_strlcpy(e.text.text, text, sizeof e.text.text);
        SDL_PushEvent(&e);
    }

    test::Environment env_;
    DisplayMode display_ = display_modes()[0];
    Surface screen_{display_.width, display_.height};
    std::vector<std::string> notices_;
    std::unique_ptr<Backend> backend_;
    SDL_Window* window_ = nullptr;
};

TEST_F(WindowBackendTest, ShowsTheSurfaceAndThenOnlyWhatChanged) {
    // The dummy display is 1024 x 768: too small for twice 640 x 480, so the
    // picture is fitted.
    int w = 0, h = 0;
    SDL_GetWindowSize(window_, &w, &h);
    EXPECT_GT(w, display_.width);
    EXPECT_LT(w, 2 * display_.width);

    screen_.fill_rect(screen_.bounds(), 1);
    show_now();
    EXPECT_EQ(shown_at(0, 0), palette_rgb(1, display_));
    EXPECT_EQ(shown_at(639, 479), palette_rgb(1, display_));

    EXPECT_TRUE(notices_.empty());

    // A change drawn on the surface reaches the window (at a fitted scale
    // the pixels on its edges are mixed with their neighbours).
    screen_.fill_rect({100, 50, 109, 59}, 14);
    show_now();
    EXPECT_EQ(shown_at(104, 54), palette_rgb(14, display_));
    EXPECT_EQ(shown_at(97, 54), palette_rgb(1, display_));
    EXPECT_EQ(shown_at(112, 54), palette_rgb(1, display_));

    // A larger window keeps the picture fitted: at twice the size it is
    // drawn again whole.
    SDL_SetWindowSize(window_, 2 * display_.width, 2 * display_.height);
    while (next_event().kind != InputEvent::Kind::None) {
    }
    show_now();
    SDL_Surface* s = SDL_GetWindowSurface(window_);
    ASSERT_EQ(s->w, 2 * display_.width);
    EXPECT_EQ(shown_at(105, 55), palette_rgb(14, display_));
    EXPECT_EQ(shown_at(300, 300), palette_rgb(1, display_));
}

TEST_F(WindowBackendTest, MousePositionsBecomeFramebufferPixels) {
    struct Case {
        const char* name;
        int window_width;
        int window_height;
        int x;
        int y;
        int framebuffer_x;
        int framebuffer_y;
    };
    const Case cases[] = {
        {"twice", 1280, 960, 641, 481, 320, 240},
        {"twice, last pixel", 1280, 960, 1279, 959, 639, 479},
        {"fitted: 933 x 699 from (33, 0)", 1000, 700, 499, 349, 319, 239},
        {"fitted, on the bar", 1000, 700, 10, 10, 0, 6},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SDL_SetWindowSize(window_, c.window_width, c.window_height);
        SDL_Event e{};
        e.type = SDL_MOUSEMOTION;
        e.motion.x = c.x;
        e.motion.y = c.y;
        SDL_PushEvent(&e);
        InputEvent got;
        do {
            got = next_event();
        } while (got.kind != InputEvent::Kind::MouseMove && got.kind != InputEvent::Kind::None);
        ASSERT_EQ(got.kind, InputEvent::Kind::MouseMove);
        EXPECT_EQ(got.x, c.framebuffer_x);
        EXPECT_EQ(got.y, c.framebuffer_y);
    }
}

TEST_F(WindowBackendTest, TheWheelGivesNotchesTowardsTheUserWhereThePointerIs) {
    struct Case {
        const char* name;
        int y;  // as SDL counts: positive away from the user
        Uint32 direction;
        int notches;
    };
    const Case cases[] = {
        {"towards the user", -2, SDL_MOUSEWHEEL_NORMAL, 2},
        {"away from the user", 1, SDL_MOUSEWHEEL_NORMAL, -1},
        {"flipped by the system", 1, SDL_MOUSEWHEEL_FLIPPED, 1},
    };
    SDL_SetWindowSize(window_, 2 * display_.width, 2 * display_.height);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SDL_Event e{};
        e.type = SDL_MOUSEWHEEL;
        e.wheel.y = c.y;
        e.wheel.direction = c.direction;
        e.wheel.mouseX = 641;
        e.wheel.mouseY = 481;
        SDL_PushEvent(&e);
        InputEvent got;
        do {
            got = next_event();
        } while (got.kind != InputEvent::Kind::Wheel && got.kind != InputEvent::Kind::None);
        ASSERT_EQ(got.kind, InputEvent::Kind::Wheel);
        EXPECT_EQ(got.notches, c.notches);
        EXPECT_EQ(got.x, 320);
        EXPECT_EQ(got.y, 240);
    }
    // A sideways turn scrolls nothing here.
    SDL_Event sideways{};
    sideways.type = SDL_MOUSEWHEEL;
    sideways.wheel.x = 1;
    SDL_PushEvent(&sideways);
    InputEvent got;
    do {
        got = next_event();
    } while (got.kind != InputEvent::Kind::Wheel && got.kind != InputEvent::Kind::None);
    EXPECT_EQ(got.kind, InputEvent::Kind::None);
}

TEST_F(WindowBackendTest, MotionNotYetPolledGivesWayToNewerMotionButNotAcrossAPress) {
    SDL_SetWindowSize(window_, 2 * display_.width, 2 * display_.height);
    while (next_event().kind != InputEvent::Kind::None) {
    }
    const auto move = [](int x, int y) {
        SDL_Event e{};
        e.type = SDL_MOUSEMOTION;
        e.motion.x = x;
        e.motion.y = y;
        SDL_PushEvent(&e);
    };
    move(20, 20);
    move(40, 60);
    SDL_Event press{};
    press.type = SDL_MOUSEBUTTONDOWN;
    press.button.button = SDL_BUTTON_LEFT;
    press.button.x = 40;
    press.button.y = 60;
    SDL_PushEvent(&press);
    move(80, 100);
    move(120, 140);

    struct Expected {
        InputEvent::Kind kind;
        int x;
        int y;
    };
    const Expected expected[] = {
        {InputEvent::Kind::MouseMove, 20, 30},
        {InputEvent::Kind::MouseDown, 20, 30},
        {InputEvent::Kind::MouseMove, 60, 70},
    };
    for (const Expected& want : expected) {
        const InputEvent got = next_event();
        EXPECT_EQ(got.kind, want.kind);
        EXPECT_EQ(got.x, want.x);
        EXPECT_EQ(got.y, want.y);
    }
    EXPECT_EQ(next_event().kind, InputEvent::Kind::None);
}

TEST_F(WindowBackendTest, CtrlQAndTheCloseButtonAreQuit) {
    // Ctrl+Q, and the text that may follow it, are one Quit that names the key.
    push_key(SDLK_q, KMOD_LCTRL);
    push_text("q");
    const InputEvent quit = next_event();
    EXPECT_EQ(quit.kind, InputEvent::Kind::Quit);
    EXPECT_EQ(quit.key, 0x0211);
    EXPECT_EQ(next_event().kind, InputEvent::Kind::None);

    // Q alone is typed; Ctrl+W is a key.
    push_key(SDLK_q, KMOD_NONE);
    push_text("q");
    InputEvent typed = next_event();
    EXPECT_EQ(typed.kind, InputEvent::Kind::Key);
    EXPECT_EQ(typed.key, 'q');
    push_key(SDLK_w, KMOD_RCTRL);
    typed = next_event();
    EXPECT_EQ(typed.kind, InputEvent::Kind::Key);
    EXPECT_EQ(typed.key, 0x0217);

    SDL_Event close{};
    close.type = SDL_QUIT;
    SDL_PushEvent(&close);
    const InputEvent closed = next_event();
    EXPECT_EQ(closed.kind, InputEvent::Kind::Quit);
    EXPECT_EQ(closed.key, 0) << "the close button is no key";
}

// A virtual X display for one test, or none when Xvfb is not installed.
class VirtualDisplay {
public:
    VirtualDisplay() {
        int fds[2];
        if (pipe(fds) != 0) return;
        // Xvfb picks a free display and writes its number to this descriptor.
        const std::string fd = std::to_string(fds[1]);
        pid_ = fork();
        if (pid_ == 0) {
            close(fds[0]);
            const int null = open("/dev/null", O_WRONLY);
            dup2(null, 1);
            dup2(null, 2);
            execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "1600x1200x24", "-nolisten", "tcp",
                   static_cast<char*>(nullptr));
            _exit(127);
        }
        close(fds[1]);
        std::string number;
        pollfd p{fds[0], POLLIN, 0};
        char c = 0;
        while (pid_ > 0 && poll(&p, 1, 10000) == 1 && read(fds[0], &c, 1) == 1 && c != '\n') number += c;
        close(fds[0]);
        if (!number.empty() && c == '\n') name_ = ":" + number;
    }
    ~VirtualDisplay() {
        if (pid_ <= 0) return;
        kill(pid_, SIGTERM);
        waitpid(pid_, nullptr, 0);
    }
    VirtualDisplay(const VirtualDisplay&) = delete;
    VirtualDisplay& operator=(const VirtualDisplay&) = delete;

    const std::string& name() const { return name_; }

private:
    pid_t pid_ = -1;
    std::string name_;
};

// On X11 the picture goes into the window's own surface, with no renderer
// (and so no OpenGL) behind it, at twice its size on a 1600 x 1200 screen.
TEST(WindowOnX11, DrawsIntoTheWindowsOwnSurface) {
    VirtualDisplay x;
    if (x.name().empty()) GTEST_SKIP() << "Xvfb is not installed";
    test::Environment env;
    env.set("DISPLAY", x.name().c_str());
    for (const char* name : {"WAYLAND_DISPLAY", "SDL_VIDEODRIVER", "SDL_FRAMEBUFFER_ACCELERATION", "SDL_RENDER_DRIVER"})
        env.set(name, nullptr);
    const DisplayMode display = display_modes()[0];
    std::string error;
    auto backend = open_window_backend(display, &error, [](const std::string& line) { ADD_FAILURE() << line; });
    ASSERT_NE(backend, nullptr) << error;
    SDL_Window* window = SDL_GetWindowFromID(1);
    ASSERT_NE(window, nullptr);
    int w = 0, h = 0;
    SDL_GetWindowSize(window, &w, &h);
    EXPECT_EQ(w, 2 * display.width);
    EXPECT_EQ(h, 2 * display.height);
    EXPECT_EQ(SDL_GetRenderer(window), nullptr);

    Surface screen(display.width, display.height);
    backend->attach(&screen);
    screen.fill_rect(screen.bounds(), 2);
    screen.fill_rect({300, 200, 301, 201}, 12);
    backend->pause_ms(0);
    EXPECT_EQ(shown_at(window, display, 0, 0), palette_rgb(2, display));
    EXPECT_EQ(shown_at(window, display, 300, 201), palette_rgb(12, display));
    EXPECT_EQ(shown_at(window, display, 302, 201), palette_rgb(2, display));
    backend.reset();
}

// Every way the window can fail to start is reported by one line, which
// goes both to the caller (for standard error) and to the message box.
TEST(WindowStartFailure, OneLineForStandardErrorAndTheMessageBox) {
    struct Case {
        const char* name;
        const char* x11;
        const char* video_driver;
        const char* reason;
    };
    const Case cases[] = {
        {"no display", nullptr, nullptr, "endplate: no display found (DISPLAY is not set); "},
        // SDL would run its offscreen driver, showing nothing.
        {"a display that cannot be reached", ":endplate-test", nullptr,
         "endplate: cannot open the display :endplate-test"},
        {"SDL cannot start", ":endplate-test", "no-such-driver", "endplate: cannot open the display :endplate-test"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        test::Environment env;
        env.set("DISPLAY", c.x11);
        env.set("WAYLAND_DISPLAY", nullptr);
        // No Wayland compositor is found in a folder of its own.
        env.set("XDG_RUNTIME_DIR", testing::TempDir().c_str());
        env.set("SDL_VIDEODRIVER", c.video_driver);
        std::vector<std::string> notices;
        std::string error;
        const auto backend = open_window_backend(display_modes()[0], &error,
                                                 [&](const std::string& line) { notices.push_back(line); });
        EXPECT_EQ(backend, nullptr);
        EXPECT_EQ(error.rfind(c.reason, 0), 0u) << error;
        EXPECT_NE(error.find("; set ENDPLATE_DISPLAY=headless to run without a window"), std::string::npos) << error;
        EXPECT_TRUE(std::all_of(error.begin(), error.end(), [](char ch) { return ch >= 0x20 && ch < 0x7F; }))
            << error;
        EXPECT_EQ(notices, std::vector<std::string>{error});
    }
}

TEST(WindowIcon, IsLookedForBesideTheProgramThenAmongTheDesktopsIcons) {
    struct Case {
        const char* name;
        DataFolders folders;
        std::vector<std::string> places;
    };
    const Case cases[] = {
        {"installed", {"/home/ann", "/usr/bin", "/usr/share/endplate", ""},
         {"/usr/bin/endplate.png", "/usr/share/icons/hicolor/48x48/apps/endplate.png"}},
        {"a build", {"/home/ann", "/src/build/bin", "/usr/local/share/endplate", ""},
         {"/src/build/bin/endplate.png", "/usr/local/share/icons/hicolor/48x48/apps/endplate.png"}},
        {"a data folder of another name", {"", "", "/opt/data", ""}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(window_icon_places(c.folders), c.places);
    }
}

}  // namespace
}  // namespace endplate::platform
