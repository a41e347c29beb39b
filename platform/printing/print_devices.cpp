// The hardcopy facility's devices on a POSIX system: files, numbered files
// and spooler programs.

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "platform/files/exit_list.h"
#include "platform/files/files.h"
#include "platform/printing/hardcopy.h"

extern char** environ;

namespace endplate::platform {

namespace {

constexpr std::string_view print_temp_prefix = ".endplate-print-";
constexpr std::string_view save_temp_prefix = ".endplate-save-";

// The `file` device: the rule of platform/files/files.h.
class FileSink : public OutputSink {
public:
    explicit FileSink(OutputFile file) : file_(std::move(file)) {}

    std::ptrdiff_t write(std::span<const std::uint8_t> bytes, std::chrono::milliseconds wait) override {
        return file_.write_some(bytes, wait);
    }
    bool restart() override { return file_.restart(); }
    Finish finish(std::chrono::milliseconds) override { return file_.commit() ? Finish::Done : Finish::Failed; }
    void abort() override { file_.abandon(); }

private:
    OutputFile file_;
};

// The `numbered` device: the page is written under a temporary name in the
// pattern's folder and takes the first number free when it is complete, so
// that a failed or halted printout leaves nothing behind and none replaces
// another.
class NumberedSink : public OutputSink {
public:
    NumberedSink(std::string pattern, TemporaryFile temp) : pattern_(std::move(pattern)), temp_(std::move(temp)) {}

    std::ptrdiff_t write(std::span<const std::uint8_t> bytes, std::chrono::milliseconds) override {
        if (!temp_.open()) return failed(EBADF);
        const std::ptrdiff_t n = write_to_regular_file(temp_.fd(), bytes);
        return n < 0 ? failed(errno) : n;
    }
    bool restart() override { return temp_.truncate(); }

    // On failure the page stays in the temporary file, open, so that a retry
    // can write it again and a halt can remove it.
    Finish finish(std::chrono::milliseconds) override {
        if (!temp_.open()) return failed_finish(EBADF);
        if (::fsync(temp_.fd()) != 0) return failed_finish(errno);
        // Neither link() nor a non-replacing rename takes a name that is in
        // use. Where the file system has no hard links, the rename does the
        // work.
        for (int n = 1; n < 1000000; ++n) {
            const std::string name = numbered_name(pattern_, n);
            if (::link(temp_.path().c_str(), name.c_str()) == 0) {
                temp_.keep_under_other_name();
                name_ = name;
                return Finish::Done;
            }
            if (errno == EEXIST) continue;
            if (temp_.rename_to(name, /*replace=*/false)) {
                name_ = name;
                return Finish::Done;
            }
            if (errno != EEXIST) return failed_finish(errno);
        }
        return failed_finish(EEXIST);
    }
    void abort() override { temp_.remove(); }

    const std::string& pattern() const { return pattern_; }
    // The name the page took when it was finished.
    const std::string& name() const { return name_; }
    // Why the last write or finish failed.
    const std::string& reason() const { return reason_; }

private:
    std::ptrdiff_t failed(int error) {
        reason_ = std::strerror(error);
        return -1;
    }
    Finish failed_finish(int error) {
        failed(error);
        return Finish::Failed;
    }

    std::string pattern_;
    TemporaryFile temp_;
    std::string name_;
    std::string reason_;
};

// The folder that the files of a numbered pattern go into.
std::string folder_of_numbered(const std::string& pattern) { return folder_of(numbered_name(pattern, 1)); }

// The sink of a numbered pattern: a relative pattern is placed into the
// output folder, where the student finds the files. Null with the reason
// when that folder takes no file.
std::unique_ptr<NumberedSink> open_numbered(const std::string& device, std::string_view temp_prefix,
                                            std::string* reason) {
    const std::string pattern = numbered_pattern_in_output_folder(device);
    auto temp = TemporaryFile::create(folder_of_numbered(pattern), temp_prefix, reason);
    if (!temp) return nullptr;
    ::fchmod(temp->fd(), 0644);
    return std::make_unique<NumberedSink>(pattern, std::move(*temp));
}

// A spooler runs in a process group of its own, so that what it started
// stops with it.
void kill_spooler(const pid_t& pid) {
    ::kill(-pid, SIGKILL);
    ::kill(pid, SIGKILL);
}

// Spoolers still running when the program ends (at the exit, or killed by a
// termination signal) are killed then, before the end of their input can
// reach them, so that none prints a page cut short.
using RunningSpoolers = ExitList<pid_t, kill_spooler>;

// Waits at most `wait` for the child to end; true with its status when it
// has. A child that another part of the program reaped (SIGCHLD ignored)
// counts as a success, as the status is lost.
bool wait_for_exit(pid_t pid, std::chrono::milliseconds wait, int* status) {
    using Clock = std::chrono::steady_clock;
    const auto until = Clock::now() + wait;
    for (;;) {
        const pid_t r = ::waitpid(pid, status, WNOHANG);
        if (r == pid) return true;
        if (r < 0 && errno != EINTR) {
            *status = 0;
            return true;
        }
        const auto now = Clock::now();
        if (now >= until) return false;
        std::this_thread::sleep_for(std::min<Clock::duration>(until - now, std::chrono::milliseconds(5)));
    }
}

// The `spooler` device: a program started for each page, the page written
// to its standard input through a pipe that never blocks the program. A page
// that is halted, dropped or retried stops the spooler before it sees the
// end of its input, so that it prints nothing.
class SpoolerSink : public OutputSink {
public:
    explicit SpoolerSink(std::vector<std::string> argv) : argv_(std::move(argv)) {}
    ~SpoolerSink() override { stop(); }

    bool start() {
        int pipe_fds[2];
        if (::pipe2(pipe_fds, O_CLOEXEC) != 0) return false;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, pipe_fds[0], STDIN_FILENO);
        // The spooler starts with the signals as a program started from a
        // shell has them, whatever this program blocks or ignores.
        posix_spawnattr_t attributes;
        posix_spawnattr_init(&attributes);
        sigset_t none, defaults;
        sigemptyset(&none);
        sigemptyset(&defaults);
        sigaddset(&defaults, SIGPIPE);
        posix_spawnattr_setsigmask(&attributes, &none);
        posix_spawnattr_setsigdefault(&attributes, &defaults);
        // A group of its own: a Ctrl+C in the terminal reaches this program,
        // which stops the spooler itself.
        posix_spawnattr_setpgroup(&attributes, 0);
        posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETPGROUP);
        std::vector<char*> args;
        for (auto& a : argv_) args.push_back(a.data());
        args.push_back(nullptr);
        pid_t pid = 0;
        int spawned = 0;
        RunningSpoolers::add_made([&]() -> std::optional<pid_t> {
            spawned = ::posix_spawnp(&pid, args[0], &actions, &attributes, args.data(), environ);
            if (spawned != 0) return std::nullopt;
            return pid;
        });
        posix_spawnattr_destroy(&attributes);
        posix_spawn_file_actions_destroy(&actions);
        ::close(pipe_fds[0]);
        if (spawned != 0) {
            ::close(pipe_fds[1]);
            return false;
        }
        pid_ = pid;
        fd_ = pipe_fds[1];
        const int flags = ::fcntl(fd_, F_GETFL);
        if (flags < 0 || ::fcntl(fd_, F_SETFL, flags | O_NONBLOCK) != 0) {
            stop();
            return false;
        }
        return true;
    }

    std::ptrdiff_t write(std::span<const std::uint8_t> bytes, std::chrono::milliseconds wait) override {
        return fd_ >= 0 ? write_within(fd_, bytes, wait) : -1;
    }

    bool restart() override {
        stop();
        return start();
    }

    Finish finish(std::chrono::milliseconds wait) override {
        if (pid_ <= 0) return Finish::Failed;
        // The end of its input tells the spooler that the page is complete.
        if (fd_ >= 0) ::close(std::exchange(fd_, -1));
        int status = 0;
        if (!wait_for_exit(pid_, wait, &status)) return Finish::Waiting;
        forget(std::exchange(pid_, -1));
        return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? Finish::Done : Finish::Failed;
    }

    void abort() override { stop(); }

private:
    // Stops a running spooler before closing its input, asking first and
    // insisting when it does not end within a second.
    void stop() {
        if (pid_ > 0) {
            ::kill(-pid_, SIGTERM);
            ::kill(pid_, SIGTERM);
            int status = 0;
            if (!wait_for_exit(pid_, std::chrono::seconds(1), &status)) {
                kill_spooler(pid_);
                while (::waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
                }
            }
            forget(std::exchange(pid_, -1));
        }
        if (fd_ >= 0) ::close(std::exchange(fd_, -1));
    }

    static void forget(pid_t pid) { RunningSpoolers::remove(pid); }

    std::vector<std::string> argv_;
    pid_t pid_ = -1;
    int fd_ = -1;
};

}  // namespace

std::unique_ptr<OutputSink> open_device(const HardcopyProfile& profile) {
    switch (profile.device_kind) {
        case DeviceKind::Spooler: {
            if (profile.spooler.empty()) return nullptr;
            auto sink = std::make_unique<SpoolerSink>(profile.spooler);
            if (!sink->start()) return nullptr;
            return sink;
        }
        case DeviceKind::File: {
            if (profile.device.empty()) return nullptr;
            auto opened = OutputFile::open(profile.device, print_temp_prefix);
            if (!std::holds_alternative<OutputFile>(opened)) return nullptr;
            return std::make_unique<FileSink>(std::get<OutputFile>(std::move(opened)));
        }
        case DeviceKind::Numbered:
            if (profile.device.empty()) return nullptr;
            return open_numbered(profile.device, print_temp_prefix, nullptr);
    }
    return nullptr;
}

std::optional<std::string> write_numbered_file(std::string_view pattern, std::span<const std::uint8_t> bytes,
                                               std::string* reason) {
    if (pattern.empty()) {
        if (reason != nullptr) *reason = "no file name";
        return std::nullopt;
    }
    auto sink = open_numbered(std::string(pattern), save_temp_prefix, reason);
    if (!sink) return std::nullopt;
    if (write_page(*sink, bytes, PrintDialog{}) != PrintOutcome::Printed) {
        if (reason != nullptr) {
            *reason = "cannot write a file in " + folder_of_numbered(sink->pattern()) + ": " +
                      (sink->reason().empty() ? std::string("timed out") : sink->reason());
        }
        return std::nullopt;
    }
    return sink->name();
}

std::optional<std::string> write_new_file(const std::string& path, std::span<const std::uint8_t> bytes,
                                          std::string* reason, bool* taken) {
    if (taken != nullptr) *taken = false;
    const std::string name = numbered_pattern_in_output_folder(path);
    const std::string folder = folder_of(name);
    auto temp = TemporaryFile::create(folder, save_temp_prefix, reason);
    if (!temp) return std::nullopt;
    ::fchmod(temp->fd(), 0644);
    for (std::size_t done = 0; done < bytes.size();) {
        const std::ptrdiff_t n = write_to_regular_file(temp->fd(), bytes.subspan(done));
        if (n <= 0) {
            if (reason != nullptr) {
                *reason = "cannot write a file in " + folder + ": " + std::strerror(n < 0 ? errno : EAGAIN);
            }
            return std::nullopt;
        }
        done += static_cast<std::size_t>(n);
    }
    if (!temp->rename_to(name, /*replace=*/false)) {
        if (taken != nullptr) *taken = errno == EEXIST;
        if (reason != nullptr) *reason = "cannot name a file in " + folder + ": " + std::strerror(errno);
        return std::nullopt;
    }
    return name;
}

}  // namespace endplate::platform
