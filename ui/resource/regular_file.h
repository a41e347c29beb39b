#pragma once

// Reading the files the kit is given by name: resource files, and the part
// of one that holds a picture.
//
// The rule is that of the platform's reader (platform/files/files.h), kept here in
// a small reader of its own because this library depends on no other part
// of the system: a file is opened without blocking (a FIFO never waits for
// a writer), checked on the open descriptor (so that what is read is what
// was checked), and read only when it is a regular file; a file larger than
// the reader's limit is refused whole, and never more than the limit and
// one byte are read, so a file that grows while it is read is refused too.

#include <cstddef>
#include <cstdint>
#include <string>
#include <variant>
#include <vector>

namespace endplate::uir {

enum class FileFault {
    NotOpened,   // missing, or the system refused to open it
    NotRegular,  // a folder, a FIFO, a device or a socket
    TooLarge,    // larger than the reader's limit
    ReadFailed,  // a read error after it was opened
};

struct FileProblem {
    FileFault fault = FileFault::ReadFailed;
    // What was wrong, to follow the file's name: "a FIFO, not a regular
    // file", "larger than 16 MiB", or the system's text ("Permission denied").
    std::string reason;
};

using FileBytes = std::variant<std::vector<std::uint8_t>, FileProblem>;

// The whole of the regular file at `path`, of at most `limit` bytes.
FileBytes read_regular_file(const std::string& path, std::size_t limit);

// At most `length` bytes of the regular file at `path` from byte `offset`:
// fewer when the file ends before, none when it ends before `offset`.
FileBytes read_regular_file_part(const std::string& path, std::uint64_t offset, std::size_t length);

// The largest resource file the kit reads: far above any set of screens
// (the simulator's file is under 64 KiB, and a full-screen 16-colour
// picture takes about 150 KiB), and small enough that every load may read
// the file whole.
inline constexpr std::size_t resource_file_limit = 16u << 20;

}  // namespace endplate::uir
