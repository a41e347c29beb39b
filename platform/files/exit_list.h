#pragma once

// Things to undo if the program ends while their owners still hold them
// (a test or a tool returning from main with a printout open, say):
// temporary files to remove, programs to stop. An owner adds an item when
// it takes it and removes it when it has undone or kept it itself.

#include <algorithm>
#include <cstdlib>
#include <mutex>
#include <vector>

namespace endplate::platform {

template <class T, void (*undo)(const T&)>
class ExitList {
public:
    static void add(const T& item) {
        State& s = state();
        std::lock_guard lock(s.mutex);
        s.items.push_back(item);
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
            std::atexit(run);
            return created;
        }();
        return *s;
    }
    static void run() {
        State& s = state();
        // Another thread stopped while holding the lock leaves the items.
        std::unique_lock lock(s.mutex, std::try_to_lock);
        if (!lock.owns_lock()) return;
        for (const T& item : s.items) undo(item);
        s.items.clear();
    }
};

}  // namespace endplate::platform
