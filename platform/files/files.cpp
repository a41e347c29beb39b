#include "platform/files/files.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <utility>

#include "compat/posix_compat.h"
#include "platform/files/exit_list.h"

namespace endplate::platform {

namespace {

// A descriptor closed on every way out.
class Descriptor {
public:
    explicit Descriptor(int fd) : fd_(fd) {}
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    ~Descriptor() {
        if (fd_ >= 0) ::close(fd_);
    }
    int get() const { return fd_; }
    int release() { return std::exchange(fd_, -1); }

private:
    int fd_;
};

std::string system_reason(int error) { return std::strerror(error); }

const char* kind_of(mode_t mode) {
    if (S_ISDIR(mode)) return "a folder";
    if (S_ISFIFO(mode)) return "a FIFO";
    if (S_ISCHR(mode)) return "a character device";
    if (S_ISBLK(mode)) return "a block device";
    if (S_ISSOCK(mode)) return "a socket";
    return "a special file";
}

void unlink_path(const std::string& path) { ::unlink(path.c_str()); }

// The temporary files open in this process, removed at its exit when their
// owners have not run.
using OpenTemporaryFiles = ExitList<std::string, unlink_path>;

// A write that cannot raise SIGPIPE: the signal is blocked in this thread
// for the call, and one raised by it is taken before it is unblocked.
ssize_t write_without_sigpipe(int fd, const void* data, std::size_t size) {
    sigset_t pipe_only;
    sigemptyset(&pipe_only);
    sigaddset(&pipe_only, SIGPIPE);
    sigset_t pending;
    sigemptyset(&pending);
    ::sigpending(&pending);
    const bool already_pending = sigismember(&pending, SIGPIPE) == 1;
    sigset_t previous;
    ::pthread_sigmask(SIG_BLOCK, &pipe_only, &previous);
    const ssize_t n = ::write(fd, data, size);
    const int saved = errno;
    if (n < 0 && saved == EPIPE && !already_pending) {
        const timespec no_wait{};
        while (::sigtimedwait(&pipe_only, nullptr, &no_wait) < 0 && errno == EINTR) {
        }
    }
    ::pthread_sigmask(SIG_SETMASK, &previous, nullptr);
    errno = saved;
    return n;
}

}  // namespace

std::string describe_size(std::size_t bytes) {
    constexpr std::size_t kib = 1024, mib = 1024 * 1024;
    if (bytes >= mib && bytes % mib == 0) return std::to_string(bytes / mib) + " MiB";
    if (bytes >= kib && bytes % kib == 0) return std::to_string(bytes / kib) + " KiB";
    return std::to_string(bytes) + (bytes == 1 ? " byte" : " bytes");
}

std::string folder_of(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

std::variant<std::string, FileError> read_regular_file(const std::string& path, std::size_t limit) {
    Descriptor fd(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY));
    if (fd.get() < 0) {
        const int e = errno;
        return FileError{e == ENOENT || e == ENOTDIR ? FileFault::Missing : FileFault::Failed, system_reason(e)};
    }
    struct stat st {};
    if (::fstat(fd.get(), &st) != 0) return FileError{FileFault::Failed, system_reason(errno)};
    if (!S_ISREG(st.st_mode))
        return FileError{FileFault::NotRegular, std::string(kind_of(st.st_mode)) + ", not a regular file"};
    const auto too_large = [&] { return FileError{FileFault::TooLarge, "larger than " + describe_size(limit)}; };
    if (static_cast<std::uintmax_t>(st.st_size) > limit) return too_large();
    const int flags = ::fcntl(fd.get(), F_GETFL);
    if (flags < 0 || ::fcntl(fd.get(), F_SETFL, flags & ~O_NONBLOCK) != 0)
        return FileError{FileFault::Failed, system_reason(errno)};

    std::string text;
    text.reserve(static_cast<std::size_t>(st.st_size));
    std::array<char, 65536> buffer;
    for (;;) {
        // One byte beyond the limit tells a file that grew past it.
        const std::size_t room = std::min(buffer.size(), limit + 1 - text.size());
        const ssize_t n = ::read(fd.get(), buffer.data(), room);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return FileError{FileFault::Failed, system_reason(errno)};
        if (n == 0) break;
        text.append(buffer.data(), static_cast<std::size_t>(n));
        if (text.size() > limit) return too_large();
    }
    return text;
}

std::ptrdiff_t write_within(int fd, std::span<const std::uint8_t> bytes, std::chrono::milliseconds wait) {
    if (bytes.empty()) return 0;
    // A regular file always takes bytes; a FIFO or a device is waited for.
    // (Node's file system under WebAssembly polls nothing but sockets.)
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        pollfd p{fd, POLLOUT, 0};
        const int timeout = static_cast<int>(std::clamp<long long>(wait.count(), 0, INT_MAX));
        const int ready = ::poll(&p, 1, timeout);
        if (ready < 0) return errno == EINTR ? 0 : -1;
        if (ready == 0) return 0;
    }
    // An error or a hang-up on the descriptor is reported by the write.
    const ssize_t n = write_without_sigpipe(fd, bytes.data(), bytes.size());
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)) return 0;
    return n;
}

std::ptrdiff_t write_to_regular_file(int fd, std::span<const std::uint8_t> bytes) {
    if (bytes.empty()) return 0;
    const ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)) return 0;
    return n;
}

// --- TemporaryFile -------------------------------------------------------------

TemporaryFile::TemporaryFile(int fd, std::string path) : fd_(fd), path_(std::move(path)) {}

TemporaryFile::TemporaryFile(TemporaryFile&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)), path_(std::exchange(other.path_, {})) {}

TemporaryFile& TemporaryFile::operator=(TemporaryFile&& other) noexcept {
    if (this != &other) {
        remove();
        fd_ = std::exchange(other.fd_, -1);
        path_ = std::exchange(other.path_, {});
    }
    return *this;
}

std::optional<TemporaryFile> TemporaryFile::create(const std::string& folder, std::string_view prefix,
                                                   std::string* reason) {
    std::string path = folder + "/" + std::string(prefix) + "XXXXXX";
    int fd = -1;
    const auto listed = OpenTemporaryFiles::add_made([&]() -> std::optional<std::string> {
        fd = ::mkostemp(path.data(), O_CLOEXEC);
        if (fd < 0) return std::nullopt;
        return path;
    });
    if (!listed) {
        if (reason != nullptr) *reason = "cannot make a file in " + folder + ": " + system_reason(errno);
        return std::nullopt;
    }
    return TemporaryFile(fd, std::move(path));
}

bool TemporaryFile::truncate() { return fd_ >= 0 && ::ftruncate(fd_, 0) == 0 && ::lseek(fd_, 0, SEEK_SET) == 0; }

bool TemporaryFile::rename_to(const std::string& name, bool replace) {
    if (fd_ < 0 || ::fsync(fd_) != 0) return false;
    const int renamed = replace ? ::rename(path_.c_str(), name.c_str())
                                : compat::rename_no_replace(path_.c_str(), name.c_str());
    if (renamed != 0) return false;
    OpenTemporaryFiles::remove(path_);
    forget();
    return true;
}

void TemporaryFile::keep_under_other_name() {
    if (fd_ < 0) return;
    ::unlink(path_.c_str());
    OpenTemporaryFiles::remove(path_);
    forget();
}

void TemporaryFile::remove() {
    if (path_.empty()) return;
    ::unlink(path_.c_str());
    OpenTemporaryFiles::remove(path_);
    forget();
}

void TemporaryFile::forget() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
    path_.clear();
}

// --- OutputFile ----------------------------------------------------------------

OutputFile::OutputFile(OutputFile&& other) noexcept
    : target_(std::move(other.target_)),
      temp_(std::exchange(other.temp_, std::nullopt)),
      in_place_fd_(std::exchange(other.in_place_fd_, -1)),
      in_place_(other.in_place_),
      reason_(std::move(other.reason_)) {}

OutputFile& OutputFile::operator=(OutputFile&& other) noexcept {
    if (this != &other) {
        abandon();
        target_ = std::move(other.target_);
        temp_ = std::exchange(other.temp_, std::nullopt);
        in_place_fd_ = std::exchange(other.in_place_fd_, -1);
        in_place_ = other.in_place_;
        reason_ = std::move(other.reason_);
    }
    return *this;
}

std::variant<OutputFile, FileError> OutputFile::open(const std::string& path, std::string_view temp_prefix) {
    // Symbolic links are followed here rather than by the kernel, so that
    // the file replaced is the one at the end of the chain, not the link.
    constexpr int max_links = 40;
    std::string target = path;
    mode_t replaced_mode = 0644;
    for (int links = 0;; ++links) {
        struct stat st {};
        if (::lstat(target.c_str(), &st) != 0) {
            if (errno == ENOENT) break;  // a new file
            const int e = errno;
            return FileError{e == ENOTDIR ? FileFault::Missing : FileFault::Failed, system_reason(e)};
        }
        if (S_ISLNK(st.st_mode)) {
            if (links == max_links) return FileError{FileFault::Failed, system_reason(ELOOP)};
            std::array<char, PATH_MAX> buffer;
            const ssize_t n = ::readlink(target.c_str(), buffer.data(), buffer.size());
            if (n <= 0 || static_cast<std::size_t>(n) == buffer.size())
                return FileError{FileFault::Failed, system_reason(n < 0 ? errno : n == 0 ? ENOENT : ENAMETOOLONG)};
            std::string next(buffer.data(), static_cast<std::size_t>(n));
            target = next.front() == '/' ? next : folder_of(target) + "/" + next;
            continue;
        }
        // A folder takes the route of a file replaced: the rename at commit
        // refuses it, and a retry after the folder was moved away succeeds.
        if (S_ISREG(st.st_mode) || S_ISDIR(st.st_mode)) {
            if (S_ISREG(st.st_mode)) replaced_mode = st.st_mode & 07777;
            break;
        }
        // A FIFO or a device: written in place. Opening without blocking
        // makes a FIFO without a reader an error instead of a wait.
        const int fd = ::open(target.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
        if (fd < 0) {
            const int e = errno;
            if (e == ENXIO && S_ISFIFO(st.st_mode))
                return FileError{FileFault::Failed, "a FIFO that no program reads"};
            return FileError{FileFault::Failed, system_reason(e)};
        }
        struct stat opened {};
        if (::fstat(fd, &opened) == 0 && S_ISREG(opened.st_mode)) {
            // It became a regular file in the meantime: replaced after all.
            ::close(fd);
            replaced_mode = opened.st_mode & 07777;
            break;
        }
        OutputFile file;
        file.target_ = target;
        file.in_place_fd_ = fd;
        file.in_place_ = true;
        return file;
    }
    std::string reason;
    auto temp = TemporaryFile::create(folder_of(target), temp_prefix, &reason);
    if (!temp) return FileError{FileFault::Failed, reason};
    ::fchmod(temp->fd(), replaced_mode);
    OutputFile file;
    file.target_ = std::move(target);
    file.temp_ = std::move(temp);
    return file;
}

std::ptrdiff_t OutputFile::write_some(std::span<const std::uint8_t> bytes, std::chrono::milliseconds wait) {
    const int fd = in_place_ ? in_place_fd_ : (temp_ ? temp_->fd() : -1);
    if (fd < 0) {
        reason_ = "the file is closed";
        return -1;
    }
    // The temporary file is regular; what is written in place is not.
    const std::ptrdiff_t n = in_place_ ? write_within(fd, bytes, wait) : write_to_regular_file(fd, bytes);
    if (n < 0) reason_ = system_reason(errno);
    return n;
}

bool OutputFile::restart() {
    if (in_place_) return in_place_fd_ >= 0;
    if (temp_ && temp_->truncate()) return true;
    reason_ = system_reason(errno);
    return false;
}

bool OutputFile::commit() {
    if (in_place_) {
        if (in_place_fd_ < 0) return false;
        const int fd = std::exchange(in_place_fd_, -1);
        if (::close(fd) == 0) return true;
        reason_ = system_reason(errno);
        return false;
    }
    // On failure the content stays in the temporary file, for a retry.
    if (temp_ && temp_->rename_to(target_)) {
        temp_.reset();
        return true;
    }
    reason_ = system_reason(errno);
    return false;
}

void OutputFile::abandon() {
    if (in_place_fd_ >= 0) ::close(std::exchange(in_place_fd_, -1));
    temp_.reset();
}

bool write_file(const std::string& path, std::span<const std::uint8_t> bytes, std::string* reason,
                std::chrono::milliseconds stall) {
    auto opened = OutputFile::open(path, ".endplate-part-");
    if (auto* error = std::get_if<FileError>(&opened)) {
        if (reason != nullptr) *reason = error->reason;
        return false;
    }
    OutputFile& file = std::get<OutputFile>(opened);
    using Clock = std::chrono::steady_clock;
    auto last_progress = Clock::now();
    for (std::size_t done = 0; done < bytes.size();) {
        const std::ptrdiff_t n = file.write_some(bytes.subspan(done), std::chrono::milliseconds(100));
        if (n < 0) {
            if (reason != nullptr) *reason = file.reason();
            return false;
        }
        if (n > 0) {
            done += static_cast<std::size_t>(n);
            last_progress = Clock::now();
        } else if (Clock::now() - last_progress >= stall) {
            if (reason != nullptr)
                *reason = "timed out: nothing was taken for " +
                          std::to_string(std::chrono::duration_cast<std::chrono::seconds>(stall).count()) + " s";
            return false;
        }
    }
    if (!file.commit()) {
        if (reason != nullptr) *reason = file.reason();
        return false;
    }
    return true;
}

}  // namespace endplate::platform
