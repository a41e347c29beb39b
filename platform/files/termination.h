#pragma once

// The signals that ask a program to end: SIGTERM (kill, a logout), SIGINT
// (Ctrl+C in the terminal) and SIGHUP (the terminal closed).
//
// Their handler only notes the signal and writes a byte to a pipe. What
// follows is done outside it:
//  - where an input loop runs (a TerminationLoop is alive: the window and
//    headless back-ends hold one), the loop sees termination_signal() and
//    ends the program its own way, as a Quit whose cause is told apart; a
//    second signal, or a program that has not ended within
//    termination_grace, is ended as below;
//  - else a watcher thread reading the pipe runs the clean-up lists at once
//    (platform/files/exit_list.h: temporary files removed, spoolers killed
//    before they see the end of their input) and ends the process by the
//    signal's default action, so that its parent sees how it ended.
// A signal that was ignored when the program started (nohup) stays ignored.
// In the page there are no signals, and nothing here does anything.

#include <chrono>
#include <string>

namespace endplate::platform {

// Installs the handlers and starts the watcher; once per process (a child
// made by fork installs its own at its first call). Every clean-up list
// calls it when it takes its first item.
void catch_termination_signals();

// The signal that asked the program to end, or 0 while none came.
int termination_signal();

// "SIGTERM", "SIGINT", "SIGHUP"; the number for any other.
std::string signal_name(int signal);

// How long a program whose loop took the signal has to end by itself.
inline constexpr std::chrono::milliseconds termination_grace{5000};

// While one is alive, a termination signal is left to the program's loops.
class TerminationLoop {
public:
    TerminationLoop();
    ~TerminationLoop();
    // A copy is one loop more, so that its owner may be moved or copied.
    TerminationLoop(const TerminationLoop&) : TerminationLoop() {}
    TerminationLoop& operator=(const TerminationLoop&) { return *this; }
};

namespace detail {
// A clean-up list's undo for a process about to die of a signal: it keeps
// its lock, so that nothing is added after.
void register_exit_list(void (*undo_for_good)());
}  // namespace detail

}  // namespace endplate::platform
