#include "ui/resource/regular_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <limits>
#include <optional>

namespace endplate::uir {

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

private:
    int fd_;
};

const char* kind_of(mode_t mode) {
    if (S_ISDIR(mode)) return "a folder";
    if (S_ISFIFO(mode)) return "a FIFO";
    if (S_ISCHR(mode)) return "a character device";
    if (S_ISBLK(mode)) return "a block device";
    if (S_ISSOCK(mode)) return "a socket";
    return "a special file";
}

FileProblem system_problem(FileFault fault) { return FileProblem{fault, std::strerror(errno)}; }

// Checks the open descriptor: a regular file, made blocking for the reads
// that follow. Its size goes to `size`.
std::optional<FileProblem> check_regular(int fd, std::uint64_t& size) {
    struct stat st {};
    if (::fstat(fd, &st) != 0) return system_problem(FileFault::ReadFailed);
    if (!S_ISREG(st.st_mode))
        return FileProblem{FileFault::NotRegular, std::string(kind_of(st.st_mode)) + ", not a regular file"};
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags < 0 || ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0) return system_problem(FileFault::ReadFailed);
    size = static_cast<std::uint64_t>(st.st_size);
    return std::nullopt;
}

int open_for_reading(const std::string& path) {
    return ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
}

// Reads into `bytes` from `offset` until the file ends or `bytes` holds `most`.
std::optional<FileProblem> read_into(int fd, std::uint64_t offset, std::size_t most, std::vector<std::uint8_t>& bytes) {
    constexpr std::size_t chunk = 65536;
    while (bytes.size() < most) {
        const std::size_t at = bytes.size();
        const std::size_t room = std::min(chunk, most - at);
        bytes.resize(at + room);
        const ssize_t n = ::pread(fd, bytes.data() + at, room, static_cast<off_t>(offset + at));
        if (n < 0 && errno == EINTR) {
            bytes.resize(at);
            continue;
        }
        if (n < 0) return system_problem(FileFault::ReadFailed);
        bytes.resize(at + static_cast<std::size_t>(n));
        if (n == 0) break;
    }
    return std::nullopt;
}

// "16 MiB", "64 KiB", "100 bytes": a limit as the reasons give it.
std::string describe_size(std::size_t bytes) {
    constexpr std::size_t kib = 1024, mib = 1024 * 1024;
    if (bytes >= mib && bytes % mib == 0) return std::to_string(bytes / mib) + " MiB";
    if (bytes >= kib && bytes % kib == 0) return std::to_string(bytes / kib) + " KiB";
    return std::to_string(bytes) + (bytes == 1 ? " byte" : " bytes");
}

}  // namespace

FileBytes read_regular_file(const std::string& path, std::size_t limit) {
    Descriptor fd(open_for_reading(path));
    if (fd.get() < 0) return system_problem(FileFault::NotOpened);
    std::uint64_t size = 0;
    if (auto problem = check_regular(fd.get(), size)) return *problem;
    const auto too_large = [&] { return FileProblem{FileFault::TooLarge, "larger than " + describe_size(limit)}; };
    if (size > limit) return too_large();
    std::vector<std::uint8_t> bytes;
    bytes.reserve(static_cast<std::size_t>(size));
    // One byte beyond the limit tells a file that grew past it.
    const std::size_t most = limit == std::numeric_limits<std::size_t>::max() ? limit : limit + 1;
    if (auto problem = read_into(fd.get(), 0, most, bytes)) return *problem;
    if (bytes.size() > limit) return too_large();
    return bytes;
}

FileBytes read_regular_file_part(const std::string& path, std::uint64_t offset, std::size_t length) {
    Descriptor fd(open_for_reading(path));
    if (fd.get() < 0) return system_problem(FileFault::NotOpened);
    std::uint64_t size = 0;
    if (auto problem = check_regular(fd.get(), size)) return *problem;
    std::vector<std::uint8_t> bytes;
    // The size fits an off_t, so every offset the reads use does too.
    if (offset >= size) return bytes;
    const std::size_t most = static_cast<std::size_t>(std::min<std::uint64_t>(length, size - offset));
    bytes.reserve(most);
    if (auto problem = read_into(fd.get(), offset, most, bytes)) return *problem;
    return bytes;
}

}  // namespace endplate::uir
