#pragma once

// Folders and files of every kind for the tests of what the platform reads
// and writes: FIFOs with and without a reader, character devices, links.

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace endplate::platform::test {

namespace fs = std::filesystem;

// A fresh folder that the test works in, removed afterwards.
class TempDir {
public:
    TempDir() {
        std::string t = (fs::temp_directory_path() / "endplate-files-XXXXXX").string();
        path_ = ::mkdtemp(t.data());
    }
    ~TempDir() { fs::remove_all(path_); }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const fs::path& path() const { return path_; }
    fs::path operator/(const char* name) const { return path_ / name; }
    std::vector<std::string> files() const {
        std::vector<std::string> names;
        for (auto& e : fs::directory_iterator(path_)) names.push_back(e.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }

private:
    fs::path path_;
};

inline std::string contents(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

inline fs::path make_fifo(const fs::path& path) {
    if (::mkfifo(path.c_str(), 0644) != 0) std::abort();
    return path;
}

// A character device with the numbers of /dev/null (1, 3) or /dev/full
// (1, 7) in the test's folder. Without the right to make one, an
// unprivileged test may use the system's own (it cannot harm it); a
// privileged one that cannot make one gets nullopt and skips.
inline std::optional<fs::path> char_device(const fs::path& folder, bool full) {
    const fs::path path = folder / (full ? "full" : "null");
    if (::mknod(path.c_str(), S_IFCHR | 0666, makedev(1, full ? 7 : 3)) == 0) {
        // A device made where devices may not be opened is no use.
        const int fd = ::open(path.c_str(), O_WRONLY | O_CLOEXEC);
        if (fd >= 0) {
            ::close(fd);
            return path;
        }
        ::unlink(path.c_str());
    }
    if (::geteuid() != 0) return fs::path(full ? "/dev/full" : "/dev/null");
    return std::nullopt;
}

inline bool is_char_device(const fs::path& path) {
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0 && S_ISCHR(st.st_mode);
}

// A thread that reads a FIFO until the writer has finished. The FIFO is
// opened before the thread starts, so that a writer finds a reader at once.
class FifoReader {
public:
    explicit FifoReader(const fs::path& path) : fd_(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC)) {
        thread_ = std::thread([this] {
            char buffer[4096];
            for (;;) {
                pollfd p{fd_, POLLIN, 0};
                ::poll(&p, 1, 20);
                const ssize_t n = ::read(fd_, buffer, sizeof buffer);
                if (n > 0) {
                    text_.append(buffer, static_cast<std::size_t>(n));
                } else if (n == 0 || errno == EAGAIN) {
                    // No writer: not come yet, or gone for good.
                    if (writer_done_) return;
                    std::this_thread::sleep_for(std::chrono::milliseconds(2));
                }
            }
        });
    }
    ~FifoReader() {
        if (thread_.joinable()) take();
        ::close(fd_);
    }
    // Everything that was written, once the writer is done.
    std::string take() {
        writer_done_ = true;
        thread_.join();
        return text_;
    }

private:
    int fd_;
    std::atomic<bool> writer_done_ = false;
    std::string text_;
    std::thread thread_;
};

// The temporary files that a write may leave in `folder`.
inline std::vector<std::string> leftovers(const fs::path& folder) {
    std::vector<std::string> names;
    for (auto& e : fs::directory_iterator(folder)) {
        const std::string name = e.path().filename().string();
        if (name.rfind(".endplate-", 0) == 0) names.push_back(name);
    }
    return names;
}

}  // namespace endplate::platform::test
