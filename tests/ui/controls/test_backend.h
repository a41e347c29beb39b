#pragma once

// The back-end of every kit test: input the test queues, a pointer, a
// virtual clock, and a record of what the kit asked of it.

#include <gtest/gtest.h>

#include <cstdint>
#include <deque>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/backends/backend.h"

namespace endplate::ui::test {

// Input is given step by step: events, and actions that run when a poll
// reaches them (while a menu or popup is still open, say). A poll that does
// not wait finds nothing pending in an empty queue. A poll that waits on an
// empty queue, or a long run of polls that find nothing (a drag whose button
// is never released), means the code wanted input the test did not give:
// the test fails, and a Quit ends the wait. A Quit is otherwise only ever
// delivered when the test queues one.
class TestBackend final : public platform::Backend {
public:
    using Kind = platform::InputEvent::Kind;

    void push(const platform::InputEvent& e) { steps_.push_back({e, {}}); }
    void push(std::function<void()> action) { steps_.push_back({{}, std::move(action)}); }
    void key(std::uint16_t code) {
        platform::InputEvent e;
        e.kind = Kind::Key;
        e.key = code;
        push(e);
    }
    void text(std::string_view s) {
        for (char c : s) key(static_cast<unsigned char>(c));
    }
    void mouse(Kind kind, int x, int y) {
        platform::InputEvent e;
        e.kind = kind;
        e.x = x;
        e.y = y;
        push(e);
    }
    void click(int x, int y) {
        mouse(Kind::MouseDown, x, y);
        mouse(Kind::MouseUp, x, y);
    }
    // A poll that finds nothing pending (a pass with the button still held).
    void idle() { push(platform::InputEvent{}); }
    // The window closed.
    void quit() {
        platform::InputEvent e;
        e.kind = Kind::Quit;
        push(e);
    }
    std::size_t remaining() const { return steps_.size(); }

    void attach(const platform::Surface* surface) override { surface_ = surface; }
    platform::InputEvent poll(bool wait) override {
        ++clock_ms;
        if (before_poll) before_poll();
        while (!steps_.empty()) {
            Step step = std::move(steps_.front());
            steps_.pop_front();
            if (step.action) {
                step.action();
                continue;
            }
            dry_polls_ = 0;
            pointer_state.follow(step.event);
            return step.event;
        }
        if (wait || ++dry_polls_ > max_dry_polls) {
            if (!ran_out_) {
                ADD_FAILURE() << "the kit " << (wait ? "waited for" : "kept polling for")
                              << " input after the test's last step";
            }
            ran_out_ = true;
            platform::InputEvent e;
            e.kind = Kind::Quit;
            return e;
        }
        return {};
    }
    void present() override { ++presents; }
    platform::PointerState pointer() const override { return pointer_state; }
    std::uint64_t now_ms() const override { return clock_ms; }
    void pause_ms(int ms) override {
        pauses.push_back(ms);
        clock_ms += static_cast<std::uint64_t>(ms > 0 ? ms : 0);
    }
    bool headless() const override { return true; }
    void set_dump_hook(std::function<std::string()> hook) override { dump_hook = std::move(hook); }
    void set_script_end_hook(std::function<void()>) override {}

    std::function<void()> before_poll;  // runs at every poll, before input is taken
    std::function<std::string()> dump_hook;
    platform::PointerState pointer_state;
    std::uint64_t clock_ms = 0;
    std::vector<int> pauses;
    int presents = 0;

private:
    struct Step {
        platform::InputEvent event;
        std::function<void()> action;  // when set, the step is this action
    };
    // More polls than this in a row that find nothing is input running out.
    static constexpr int max_dry_polls = 1000;

    std::deque<Step> steps_;
    const platform::Surface* surface_ = nullptr;
    int dry_polls_ = 0;
    bool ran_out_ = false;
};

}  // namespace endplate::ui::test
