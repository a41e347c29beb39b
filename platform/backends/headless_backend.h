#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/backends/backend.h"
#include "platform/backends/script.h"
#include "platform/files/termination.h"

namespace endplate::platform {

// The back-end without a window: input comes from a script, the clock is
// virtual and nothing is paced. The clock advances 1 ms with every poll and
// by the length of every pause. Screenshots and dumps are written when the
// script reaches them, in order with its input.
class HeadlessBackend final : public Backend {
public:
    // `script_name` names the script in the messages of its lines.
    HeadlessBackend(const DisplayMode& display, std::vector<ScriptCommand> script, std::string script_name = "script");

    void attach(const Surface* surface) override { surface_ = surface; }
    InputEvent poll(bool wait) override;
    void present() override {}
    PointerState pointer() const override { return pointer_; }
    std::uint64_t now_ms() const override { return now_ms_; }
    void pause_ms(int ms) override;
    bool headless() const override { return true; }
    void set_dump_hook(std::function<std::string()> hook) override { dump_hook_ = std::move(hook); }
    void set_script_end_hook(std::function<void()> hook) override { script_end_hook_ = std::move(hook); }
    // A termination signal ends the input as well, unless it ended before.
    InputEnd input_end() const override;

    // Called with a one-line message when a screenshot or a dump cannot be
    // written; the script then goes on. Without a hook the failure ends the
    // input (input_end() tells it), and every later poll returns Quit.
    void set_failure_hook(std::function<void(const std::string&)> hook) { failure_hook_ = std::move(hook); }

private:
    InputEvent deliver(InputEvent event);
    void take_screenshot(const ScriptCommand& command);
    void write_dump(const ScriptCommand& command);
    void fail(const std::string& message);

    DisplayMode display_;
    std::vector<ScriptCommand> script_;
    std::string script_name_;
    std::size_t next_ = 0;        // the next command to run
    long long passes_left_ = 0;   // of the last `passes` command
    std::deque<InputEvent> pending_;  // the rest of a `text` or `click`
    const Surface* surface_ = nullptr;
    PointerState pointer_;
    std::uint64_t now_ms_ = 0;
    std::function<std::string()> dump_hook_;
    std::function<void()> script_end_hook_;
    std::function<void(const std::string&)> failure_hook_;
    InputEnd end_;
    TerminationLoop takes_signals_;
};

// The largest script read, about a hundred thousand commands; the scripts
// people and tests write are a few hundred bytes.
inline constexpr std::size_t script_size_limit = 1024 * 1024;

// Reads and checks the script at `path`, which must be a regular file of at
// most script_size_limit bytes. On failure returns null with a
// one-line message in `error` and the status the program should exit with
// in `exit_status`: 1 when the file cannot be read, 2 when one of its lines
// cannot.
std::unique_ptr<HeadlessBackend> open_headless_backend(const DisplayMode& display, const std::string& path,
                                                       std::string* error, int* exit_status);

}  // namespace endplate::platform
