#pragma once

// Things to undo if the program ends while their owners still hold them
// (a termination signal, or a tool returning from main with a printout
// open): temporary files to remove, programs to stop. An owner adds an item
// when it takes it and removes it when it has undone or kept it itself. The
// list is run at the exit and, through platform/files/termination.h, on a
// termination signal that no loop of the program takes.

#include <algorithm>
#include <cstdlib>
#include <mutex>
#include <optional>
#include <vector>

#include "platform/files/termination.h"

namespace endplate::platform {

template <class T, void (*undo)(const T&)>
class ExitList {
public:
    static void add(const T& item) {
        State& s = state();
        std::lock_guard lock(s.mutex);
        s.items.push_back(item);
    }
    // Makes an item (`make` returns an optional T) and adds it in one step,
    // so that a signal never finds an item made but not yet listed.
    template <class Make>
    static std::optional<T> add_made(Make make) {
        State& s = state();
        std::lock_guard lock(s.mutex);
        std::optional<T> item = make();
        if (item) s.items.push_back(*item);
        return item;
    }
    static void remove(const T& item) {
        State& s = state();
        std::lock_guard lock(s.mutex);
        if (auto it = std::find(s.items.begin(), s.items.end(), item); it != s.items.end()) s.items.erase(it);
    }

private:
    struct State {
        std::mutex mutex;
        std::vector<T> items;
    };
    // Never destroyed, so that it outlives every other static object.
    static State& state() {
        static State* s = [] {
            auto* created = new State;
            std::atexit(run_at_exit);
            detail::register_exit_list(run_for_good);
            return created;
        }();
        catch_termination_signals();
        return *s;
    }
    static void run_at_exit() {
        State& s = state();
        // Another thread stopped while holding the lock leaves the items.
        std::unique_lock lock(s.mutex, std::try_to_lock);
        if (!lock.owns_lock()) return;
        for (const T& item : s.items) undo(item);
        s.items.clear();
    }
    // The process is about to die of a signal: the lock is kept, so that
    // nothing is added after.
    static void run_for_good() {
        State& s = state();
        s.mutex.lock();
        for (const T& item : s.items) undo(item);
        s.items.clear();
    }
};

}  // namespace endplate::platform
