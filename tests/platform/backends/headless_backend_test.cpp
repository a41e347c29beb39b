#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <variant>
#include <vector>

#include "platform/backends/backend.h"
#include "platform/backends/headless_backend.h"
#include "platform/backends/open_backend.h"
#include "platform/backends/script.h"

#include "tests/platform/backends/environment.h"

namespace endplate::platform {
namespace {

namespace fs = std::filesystem;
using Kind = InputEvent::Kind;

std::vector<ScriptCommand> script(const std::string& text) {
    auto parsed = parse_script(text);
    if (auto* e = std::get_if<ScriptError>(&parsed)) {
        ADD_FAILURE() << e->describe();
        return {};
    }
    return std::get<std::vector<ScriptCommand>>(parsed);
}

std::string read_file(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// A folder of its own for every test, removed afterwards.
class HeadlessBackendTest : public ::testing::Test {
protected:
    void SetUp() override {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        dir_ = fs::path(::testing::TempDir()) / (std::string("endplate_headless_") + info->name());
        fs::remove_all(dir_);
        fs::create_directories(dir_);
    }
    void TearDown() override { fs::remove_all(dir_); }

    // A back-end whose script end is recorded instead of ending the process.
    HeadlessBackend open(const std::string& text) {
        HeadlessBackend backend(display_, script(text));
        backend.set_script_end_hook([this] { ++script_ends_; });
        backend.set_failure_hook([this](const std::string& message) { failures_.push_back(message); });
        return backend;
    }

    std::string path(const char* name) const { return (dir_ / name).string(); }

    DisplayMode display_ = display_modes()[0];
    fs::path dir_;
    int script_ends_ = 0;
    std::vector<std::string> failures_;
};

struct Expected {
    Kind kind;
    std::uint16_t key = 0;
    int x = 0;
    int y = 0;
    bool left_down = false;  // the pointer after the event
};

TEST_F(HeadlessBackendTest, DeliversTheScriptsInputInOrder) {
    HeadlessBackend backend = open(
        "key Alt+S\n"
        "text a \xC2\xB5\n"
        "move 10 20\n"
        "press 11 21\n"
        "move 12 22\n"
        "release 13 23\n"
        "click 5 6\n"
        "quit\n"
        "key Ctrl+Q\n"
        "key Esc\n");
    const Expected expected[] = {
        {Kind::Key, 0x091F},
        {Kind::Key, 'a'},
        {Kind::Key, ' '},
        {Kind::Key, 0xE6},
        {Kind::MouseMove, 0, 10, 20, false},
        {Kind::MouseDown, 0, 11, 21, true},
        {Kind::MouseMove, 0, 12, 22, true},
        {Kind::MouseUp, 0, 13, 23, false},
        {Kind::MouseDown, 0, 5, 6, true},
        {Kind::MouseUp, 0, 5, 6, false},
        {Kind::Quit},
        {Kind::Quit, 0x0211},  // Ctrl+Q is a Quit that names its key
        {Kind::Key, 0x001B},
    };
    for (std::size_t i = 0; i < std::size(expected); ++i) {
        SCOPED_TRACE("event " + std::to_string(i));
        const Expected& want = expected[i];
        const InputEvent e = backend.poll(i % 2 == 0);
        EXPECT_EQ(e.kind, want.kind);
        if (want.kind == Kind::Key || want.kind == Kind::Quit) {
            EXPECT_EQ(e.key, want.key);
        }
        if (want.kind == Kind::MouseMove || want.kind == Kind::MouseDown || want.kind == Kind::MouseUp) {
            EXPECT_EQ(e.x, want.x);
            EXPECT_EQ(e.y, want.y);
            EXPECT_EQ(backend.pointer().x, want.x);
            EXPECT_EQ(backend.pointer().y, want.y);
            EXPECT_EQ(backend.pointer().left_down, want.left_down);
        }
    }
    EXPECT_EQ(script_ends_, 0);
    EXPECT_EQ(backend.poll(false).kind, Kind::Quit);
    EXPECT_EQ(script_ends_, 1);
}

TEST_F(HeadlessBackendTest, PassesHoldBackInputFromPollsThatDoNotWait) {
    HeadlessBackend backend = open(
        "passes 3\n"
        "key Enter\n"
        "passes 5\n"
        "key Esc\n"
        "passes 0\n"
        "key Tab\n");
    for (int i = 0; i < 3; ++i) EXPECT_EQ(backend.poll(false).kind, Kind::None) << "pass " << i;
    EXPECT_EQ(backend.poll(false).key, 0x000D);
    EXPECT_EQ(backend.poll(false).kind, Kind::None);
    // A poll that waits for input skips what is left of the passes.
    EXPECT_EQ(backend.poll(true).key, 0x001B);
    EXPECT_EQ(backend.poll(false).key, 0x0009);
    EXPECT_EQ(script_ends_, 0);
}

TEST_F(HeadlessBackendTest, KeepsAVirtualClock) {
    HeadlessBackend backend = open("passes 10\n");
    const std::uint64_t start = backend.now_ms();
    backend.poll(false);
    backend.poll(false);
    EXPECT_EQ(backend.now_ms(), start + 2);
    backend.pause_ms(100);
    EXPECT_EQ(backend.now_ms(), start + 102);
    backend.pause_ms(-5);
    EXPECT_EQ(backend.now_ms(), start + 102);
}

// The PNG's signature and the size in its header.
struct PngSize {
    unsigned width;
    unsigned height;
};

std::optional<PngSize> png_size(const std::string& bytes) {
    if (bytes.size() < 24 || bytes.compare(0, 8, "\x89PNG\r\n\x1a\n") != 0 || bytes.compare(12, 4, "IHDR") != 0) {
        return std::nullopt;
    }
    auto u32 = [&](std::size_t at) {
        unsigned v = 0;
        for (std::size_t i = 0; i < 4; ++i) v = (v << 8) | static_cast<unsigned char>(bytes[at + i]);
        return v;
    };
    return PngSize{u32(16), u32(20)};
}

TEST_F(HeadlessBackendTest, WritesScreenshotsAndDumpsWhenTheScriptReachesThem) {
    Surface surface(8, 4);
    HeadlessBackend backend = open(
        "screenshot " + path("before.png") + "\n"
        "dump " + path("plain.json") + "\n"
        "key Enter\n"
        "screenshot " + path("after.png") + "\n"
        "dump " + path("hooked.json") + "\n"
        "key Esc\n");
    backend.attach(&surface);

    EXPECT_EQ(backend.poll(false).key, 0x000D);
    EXPECT_TRUE(fs::exists(path("before.png")));
    EXPECT_FALSE(fs::exists(path("after.png")));
    EXPECT_EQ(read_file(path("plain.json")), "{}");

    surface.fill_rect({0, 0, 7, 3}, 15);
    backend.set_dump_hook([] { return std::string("{\"sweep\": 3}\n"); });
    EXPECT_EQ(backend.poll(false).key, 0x001B);
    EXPECT_EQ(read_file(path("hooked.json")), "{\"sweep\": 3}\n");

    for (const char* name : {"before.png", "after.png"}) {
        SCOPED_TRACE(name);
        const auto size = png_size(read_file(path(name)));
        ASSERT_TRUE(size.has_value());
        EXPECT_EQ(size->width, 8u);
        EXPECT_EQ(size->height, 4u);
    }
    EXPECT_NE(read_file(path("before.png")), read_file(path("after.png")));
    EXPECT_TRUE(failures_.empty());
}

TEST_F(HeadlessBackendTest, ReportsFilesItCannotWriteWithTheScriptLine) {
    Surface surface(8, 4);
    HeadlessBackend backend = open(
        "key Enter\n"
        "screenshot " + path("missing/shot.png") + "\n"
        "dump " + path("missing/state.json") + "\n"
        "key Esc\n");
    backend.attach(&surface);
    backend.poll(false);
    EXPECT_EQ(backend.poll(false).key, 0x001B);
    ASSERT_EQ(failures_.size(), 2u);
    EXPECT_EQ(failures_[0].rfind("endplate: script:2: ", 0), 0u) << failures_[0];
    EXPECT_NE(failures_[0].find("missing/shot.png"), std::string::npos) << failures_[0];
    EXPECT_EQ(failures_[1].rfind("endplate: script:3: cannot write \"", 0), 0u) << failures_[1];
}

TEST_F(HeadlessBackendTest, ScreenshotWithoutASurfaceIsAFailure) {
    HeadlessBackend backend = open("screenshot " + path("shot.png") + "\n");
    backend.poll(false);
    ASSERT_EQ(failures_.size(), 1u);
    EXPECT_EQ(failures_[0], "endplate: script:1: there is no screen to take a screenshot of");
}

// Without hooks the back-end ends the input itself and says why; the
// program decides how it exits.
TEST(HeadlessBackendInputEnd, TheScriptsEndAndAFailureEndTheInput) {
    const DisplayMode display = display_modes()[0];
    HeadlessBackend ended(display, script("key Enter\n"));
    EXPECT_EQ(ended.poll(true).key, 0x000D);
    EXPECT_EQ(ended.input_end().reason, InputEnd::Reason::None);
    for (bool wait : {false, true}) {
        SCOPED_TRACE(wait ? "waiting" : "not waiting");
        EXPECT_EQ(ended.poll(wait).kind, Kind::Quit);
        EXPECT_EQ(ended.input_end().reason, InputEnd::Reason::ScriptEnded);
    }

    HeadlessBackend failed(display, script("screenshot shot.png\nkey Enter\n"));
    EXPECT_EQ(failed.poll(false).kind, Kind::Quit) << "the failure ends the input before the next key";
    EXPECT_EQ(failed.input_end().reason, InputEnd::Reason::Failed);
    EXPECT_EQ(failed.input_end().message, "endplate: script:1: there is no screen to take a screenshot of");
    EXPECT_EQ(failed.poll(true).kind, Kind::Quit);
    EXPECT_EQ(failed.input_end().reason, InputEnd::Reason::Failed) << "the first reason stays";
}

using test::Environment;

TEST_F(HeadlessBackendTest, OpenBackendChoosesByTheEnvironment) {
    {
        std::ofstream(path("good.txt")) << "# nothing but a comment\n";
    }
    struct Case {
        const char* name;
        const char* display;
        const char* script;
        bool opens;
        const char* message;
    };
    const std::string good = path("good.txt");
    const std::string missing = path("missing.txt");
    const Case cases[] = {
        {"headless with a script", "headless", good.c_str(), true, ""},
        {"headless without a script", "headless", nullptr, false,
         "endplate: ENDPLATE_DISPLAY=headless needs ENDPLATE_SCRIPT, the name of a script file"},
        {"a script that is missing", "headless", missing.c_str(), false,
         "endplate: cannot read the script '"},
        {"an unknown choice", "vga", nullptr, false,
         "endplate: ENDPLATE_DISPLAY is 'vga'; use 'headless', or 'window' (the default)"},
        {"a window without a display", nullptr, nullptr, false,
         "endplate: no display found (DISPLAY is not set); set ENDPLATE_DISPLAY=headless to run without a window"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Environment env;
        env.set("ENDPLATE_DISPLAY", c.display);
        env.set("ENDPLATE_SCRIPT", c.script);
        env.set("DISPLAY", nullptr);
        env.set("WAYLAND_DISPLAY", nullptr);
        std::string error;
        auto backend = open_backend(display_, &error);
        EXPECT_EQ(backend != nullptr, c.opens) << error;
        if (backend) {
            EXPECT_TRUE(backend->headless());
        }
        EXPECT_EQ(error.rfind(c.message, 0), 0u) << error;
    }
}

TEST_F(HeadlessBackendTest, OpenBackendAsksForStatus2OnABadScript) {
    {
        std::ofstream(path("bad.txt")) << "key Enter\nclick 5\n";
    }
    Environment env;
    env.set("ENDPLATE_DISPLAY", "headless");
    std::string error;
    int status = 0;
    env.set("ENDPLATE_SCRIPT", path("bad.txt").c_str());
    EXPECT_EQ(open_backend(display_, &error, &status), nullptr);
    EXPECT_EQ(error, "endplate: " + path("bad.txt") + ":2: 'click' needs two coordinates X Y");
    EXPECT_EQ(status, 2);
    env.set("ENDPLATE_SCRIPT", path("absent.txt").c_str());
    EXPECT_EQ(open_backend(display_, &error, &status), nullptr);
    EXPECT_EQ(status, 1) << "a script that cannot be opened is not a bad script";
}

TEST_F(HeadlessBackendTest, ABadScriptIsRejectedBeforeAnythingRuns) {
    {
        std::ofstream(path("bad.txt")) << "key Enter\n# fine so far\nkye Esc\n";
    }
    std::string error;
    int status = 0;
    EXPECT_EQ(open_headless_backend(display_, path("bad.txt"), &error, &status), nullptr);
    EXPECT_EQ(error, "endplate: " + path("bad.txt") + ":3: unknown command \"kye\"");
    EXPECT_EQ(status, 2);

    EXPECT_EQ(open_headless_backend(display_, path("absent.txt"), &error, &status), nullptr);
    EXPECT_EQ(error, "endplate: cannot read the script '" + path("absent.txt") +
                         "' (ENDPLATE_SCRIPT): No such file or directory");
    EXPECT_EQ(status, 1);
}

}  // namespace
}  // namespace endplate::platform
