#include "platform/files/termination.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <cerrno>
#include <mutex>
#include <thread>
#include <vector>

namespace endplate::platform {

namespace {

// Lock-free, so that the handler may touch them.
std::atomic<int> received{0};
std::atomic<pid_t> installed_in{0};  // the process that installed the handlers
std::atomic<int> loops{0};
static_assert(std::atomic<int>::is_always_lock_free && std::atomic<pid_t>::is_always_lock_free);

struct Lists {
    std::mutex mutex;
    std::vector<void (*)()> undo;
};
Lists& lists() {
    static auto* l = new Lists;
    return *l;
}

#ifndef __EMSCRIPTEN__
constexpr std::array<int, 3> termination_signals{SIGTERM, SIGINT, SIGHUP};

std::atomic<int> wake_fd{-1};   // the pipe's write end
std::atomic<int> watch_fd{-1};  // and its read end, the watcher's

std::mutex& install_mutex() {
    static auto* m = new std::mutex;
    return *m;
}

void on_signal(int signal) {
    const int saved = errno;
    if (::getpid() != installed_in.load()) {
        // A child made by fork that has not installed its own: as if the
        // handler were not there.
        ::signal(signal, SIG_DFL);
        ::raise(signal);
        errno = saved;
        return;
    }
    int none = 0;
    received.compare_exchange_strong(none, signal);
    const unsigned char byte = static_cast<unsigned char>(signal);
    const int fd = wake_fd.load();
    if (fd >= 0) {
        const ssize_t written = ::write(fd, &byte, 1);
        static_cast<void>(written);
    }
    errno = saved;
}

// Runs every clean-up list and dies of `signal`.
[[noreturn]] void end_now(int signal) {
    {
        Lists& l = lists();
        std::lock_guard lock(l.mutex);
        for (auto* undo : l.undo) undo();
    }
    ::signal(signal, SIG_DFL);
    sigset_t only;
    sigemptyset(&only);
    sigaddset(&only, signal);
    ::pthread_sigmask(SIG_UNBLOCK, &only, nullptr);
    ::raise(signal);
    ::_exit(128 + signal);
}

int read_signal(int fd, int timeout_ms) {
    for (;;) {
        pollfd p{fd, POLLIN, 0};
        const int ready = ::poll(&p, 1, timeout_ms);
        if (ready < 0 && errno == EINTR) continue;
        if (ready <= 0) return 0;
        unsigned char byte = 0;
        const ssize_t n = ::read(fd, &byte, 1);
        if (n < 0 && errno == EINTR) continue;
        return n == 1 ? byte : 0;
    }
}

void watch(int fd) {
    for (;;) {
        const int signal = read_signal(fd, -1);
        if (signal == 0) continue;
        if (loops.load() > 0) {
            // A loop takes it: the program ends by itself, unless a second
            // signal comes or it takes too long.
            const int again = read_signal(fd, static_cast<int>(termination_grace.count()));
            end_now(again != 0 ? again : signal);
        }
        end_now(signal);
    }
}
#endif

}  // namespace

void catch_termination_signals() {
#ifndef __EMSCRIPTEN__
    const pid_t self = ::getpid();
    if (installed_in.load() == self) return;
    std::lock_guard lock(install_mutex());
    if (installed_in.load() == self) return;
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0) return;
    // The handler never waits: a full pipe already holds a signal.
    ::fcntl(fds[1], F_SETFL, ::fcntl(fds[1], F_GETFL) | O_NONBLOCK);
    received.store(0);
    // A fork's child comes here without its parent's watcher: it keeps the
    // lists it inherited, which are its own copies, and closes the copies
    // of the parent's pipe, which nothing in it reads or writes (until
    // installed_in names it, its handler does not touch wake_fd).
    for (const int inherited : {wake_fd.exchange(fds[1]), watch_fd.exchange(fds[0])})
        if (inherited >= 0) ::close(inherited);
    installed_in.store(self);
    std::thread([fd = fds[0]] { watch(fd); }).detach();
    for (int signal : termination_signals) {
        struct sigaction previous {};
        if (::sigaction(signal, nullptr, &previous) != 0 || previous.sa_handler == SIG_IGN) continue;
        struct sigaction action {};
        action.sa_handler = on_signal;
        sigemptyset(&action.sa_mask);
        action.sa_flags = SA_RESTART;
        ::sigaction(signal, &action, nullptr);
    }
#endif
}

int termination_signal() { return installed_in.load() == ::getpid() ? received.load() : 0; }

std::string signal_name(int signal) {
    switch (signal) {
        case SIGTERM: return "SIGTERM";
        case SIGINT: return "SIGINT";
        case SIGHUP: return "SIGHUP";
        default: return "signal " + std::to_string(signal);
    }
}

TerminationLoop::TerminationLoop() {
    catch_termination_signals();
    ++loops;
}

TerminationLoop::~TerminationLoop() { --loops; }

namespace detail {

void register_exit_list(void (*undo_for_good)()) {
    Lists& l = lists();
    std::lock_guard lock(l.mutex);
    l.undo.push_back(undo_for_good);
}

}  // namespace detail

}  // namespace endplate::platform
