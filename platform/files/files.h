#pragma once

// The files the platform is given by name.
//
// Reading: a file is read only when it is a regular file, and only up to a
// limit that the caller chooses for what it reads; a folder, a FIFO or a
// device is refused before a byte is read, and a file larger than the limit
// is refused whole.
//
// Writing, by the rule of the printer's `file` device:
//  - nothing, or a regular file, at the path: the bytes go to a temporary
//    file beside it that takes the path's name when it is complete, so the
//    old file stays whole until then and a failure leaves no partial file;
//  - a symbolic link: followed to the end of its chain, and the file it
//    points to is treated by this rule; the link stays as it is;
//  - a FIFO, a character device or any other file that is not regular: it is
//    opened and written in place, never removed or renamed over. A FIFO that
//    no program reads cannot be opened.

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>

namespace endplate::platform {

enum class FileFault {
    Missing,     // nothing at the path, or a folder on its way is missing
    NotRegular,  // a folder, a FIFO, a device or a socket
    TooLarge,    // larger than the reader's limit
    Failed,      // refused by the system (permissions, a read or write error)
};

struct FileError {
    FileFault fault = FileFault::Failed;
    // What was wrong, to follow the file's name: "a FIFO, not a regular
    // file", "larger than 1 MiB", or the system's text ("Permission denied").
    std::string reason;
};

// The whole of the regular file at `path`, of at most `limit` bytes.
//
// The file is opened without blocking (a FIFO never waits for a writer),
// checked on the open descriptor (so that what is read is what was checked),
// then read to its end with blocking reads, never more than `limit` + 1 bytes:
// a file that grows past the limit while it is read is refused as well.
std::variant<std::string, FileError> read_regular_file(const std::string& path, std::size_t limit);

// "1 MiB", "64 KiB", "100 bytes": a limit as the reasons above give it.
std::string describe_size(std::size_t bytes);

// The folder that holds `path`: "." for a bare name, "/" for a name at the
// root.
std::string folder_of(const std::string& path);

// How long a device may take none of the bytes offered to it before the
// write counts as failed. A printer device or a spooler that makes no
// progress for this long is surely stuck; the student can halt the printout
// at any moment before that with a key.
inline constexpr std::chrono::milliseconds default_stall_timeout{30'000};

// A file made under a temporary name ("<folder>/<prefix>XXXXXX") that is
// removed unless it is given its final name: when the object goes, and, for
// a program that exits while one is open, at the exit.
class TemporaryFile {
public:
    // Null with the reason when the folder does not take a new file.
    static std::optional<TemporaryFile> create(const std::string& folder, std::string_view prefix,
                                               std::string* reason);
    TemporaryFile(TemporaryFile&& other) noexcept;
    TemporaryFile& operator=(TemporaryFile&& other) noexcept;
    TemporaryFile(const TemporaryFile&) = delete;
    TemporaryFile& operator=(const TemporaryFile&) = delete;
    ~TemporaryFile() { remove(); }

    int fd() const { return fd_; }
    const std::string& path() const { return path_; }
    bool open() const { return fd_ >= 0; }

    // Empties the file for a new content.
    bool truncate();
    // Writes the content to the disk and gives the file `name`, replacing
    // what has that name unless `replace` is false; on failure the file
    // stays as it was, and errno says why (EEXIST: the name is taken).
    bool rename_to(const std::string& name, bool replace = true);
    // The file has its final name, given by the caller (a hard link); the
    // temporary name is removed and the descriptor closed.
    void keep_under_other_name();
    // Closes and removes the file.
    void remove();

private:
    TemporaryFile(int fd, std::string path);
    void forget();

    int fd_ = -1;
    std::string path_;
};

// A file being written by the rule above.
class OutputFile {
public:
    // Opens `path`; nothing changes there before the first write (in place)
    // or before commit (a file replaced). Temporary files are named with
    // `temp_prefix`.
    static std::variant<OutputFile, FileError> open(const std::string& path, std::string_view temp_prefix);
    OutputFile(OutputFile&& other) noexcept;
    OutputFile& operator=(OutputFile&& other) noexcept;
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;
    ~OutputFile() { abandon(); }

    // Hands over the start of `bytes`, waiting at most `wait` for the file
    // to take some: the number of bytes taken, 0 when it took none in that
    // time, -1 when the write failed (see reason()).
    std::ptrdiff_t write_some(std::span<const std::uint8_t> bytes, std::chrono::milliseconds wait);
    // Starts the content again. A file replaced is emptied; what went into a
    // FIFO or a device cannot be taken back, and the next writes follow it.
    bool restart();
    // A file replaced takes its name; a FIFO or a device is closed.
    bool commit();
    // Drops the content: the temporary file is removed, a device closed.
    void abandon();

    const std::string& reason() const { return reason_; }

private:
    OutputFile() = default;

    std::string target_;                 // the path after its links
    std::optional<TemporaryFile> temp_;  // a file replaced
    int in_place_fd_ = -1;               // a FIFO or a device, until commit
    bool in_place_ = false;              // the bytes go straight into it
    std::string reason_;
};

// Writes the whole of `bytes` to `path` by the rule above; a FIFO or a
// device that takes nothing for `stall` fails the write. On failure returns
// false with the reason.
bool write_file(const std::string& path, std::span<const std::uint8_t> bytes, std::string* reason,
                std::chrono::milliseconds stall = default_stall_timeout);

// Writes what the descriptor takes of `bytes` within `wait`: the count, 0
// when it took nothing in that time, -1 with errno set when the write
// failed. A reader that went away gives EPIPE, never SIGPIPE.
std::ptrdiff_t write_within(int fd, std::span<const std::uint8_t> bytes, std::chrono::milliseconds wait);

// The same for a descriptor known to be a regular file, such as a
// TemporaryFile's: such a file never needs waiting for and raises no
// SIGPIPE, so the write goes straight to the file.
std::ptrdiff_t write_to_regular_file(int fd, std::span<const std::uint8_t> bytes);

}  // namespace endplate::platform
