#include "platform/files/files.h"

#include <gtest/gtest.h>
#include <sys/resource.h>

#include <csignal>
#include <functional>
#include <string>
#include <variant>

#include "platform/backends/headless_backend.h"
#include "platform/drawing/png.h"
#include "platform/printing/hardcopy.h"
#include "tests/platform/file_kinds.h"

namespace endplate::platform {
namespace {

using test::TempDir;
namespace fs = std::filesystem;

// Every reader of a named file refuses what is not a regular file, and a
// file above its limit, with one line naming the file, before reading a
// byte: none waits for a FIFO's writer or reads a device without end.
TEST(HostileFiles, EveryReaderRefusesThemWithALineNamingTheFile) {
    struct Reader {
        const char* name;
        std::size_t limit;
        // The one-line error for the file at `path`; empty if it was read.
        std::function<std::string(const fs::path& path)> read;
    };
    const Reader readers[] = {
        {"the headless script", script_size_limit,
         [](const fs::path& path) {
             std::string error;
             int status = 0;
             if (open_headless_backend(display_modes()[0], path.string(), &error, &status)) return std::string();
             EXPECT_EQ(status, 1) << "a file that cannot be read, not a bad line";
             EXPECT_EQ(error.rfind("endplate: cannot read the script '" + path.string() + "' (ENDPLATE_SCRIPT): ", 0), 0u)
                 << error;
             return error;
         }},
        {"the hardcopy profile", 64 * 1024,
         [](const fs::path& path) {
             auto loaded = load_profile({path.string()});
             auto* error = std::get_if<ProfileError>(&loaded);
             return error != nullptr ? error->describe() : std::string();
         }},
        {"a PNG image", png_file_limit,
         [](const fs::path& path) {
             std::string error;
             return read_png(path.string(), &error) ? std::string() : error;
         }},
    };
    struct Hostile {
        const char* name;
        std::function<void(const fs::path& path, std::size_t limit)> make;
        const char* reason;
    };
    const Hostile files[] = {
        {"/dev/zero", [](const fs::path& path, std::size_t) { fs::create_symlink("/dev/zero", path); },
         "a character device, not a regular file"},
        {"a FIFO that never ends", [](const fs::path& path, std::size_t) { test::make_fifo(path); },
         "a FIFO, not a regular file"},
        {"a folder", [](const fs::path& path, std::size_t) { fs::create_directory(path); },
         "a folder, not a regular file"},
        {"a file one byte over the limit",
         [](const fs::path& path, std::size_t limit) {
             std::ofstream(path) << "";
             fs::resize_file(path, limit + 1);  // sparse: no disk is used
         },
         "larger than "},
    };
    // The profile is looked for in the current folder first.
    TempDir empty;
    const fs::path cwd = fs::current_path();
    fs::current_path(empty.path());
    for (const Reader& reader : readers) {
        for (const Hostile& file : files) {
            SCOPED_TRACE(std::string(reader.name) + ": " + file.name);
            TempDir dir;
            const fs::path path = dir / "hardcopy.pro";
            file.make(path, reader.limit);
            const std::string error = reader.read(path);
            EXPECT_NE(error.find(path.string()), std::string::npos) << error;
            EXPECT_NE(error.find(file.reason), std::string::npos) << error;
            EXPECT_EQ(error.find('\n'), std::string::npos) << error;
        }
    }
    fs::current_path(cwd);
}

TEST(ReadRegularFile, ReadsUpToTheLimitAndNoFurther) {
    TempDir dir;
    std::ofstream(dir / "ten") << "0123456789";
    fs::create_symlink("ten", dir / "link");
    struct Case {
        const char* name;
        fs::path path;
        std::size_t limit;
        std::optional<FileFault> fault;
    };
    const Case cases[] = {
        {"exactly the limit", dir / "ten", 10, std::nullopt},
        {"through a symbolic link", dir / "link", 10, std::nullopt},
        {"one byte over", dir / "ten", 9, FileFault::TooLarge},
        {"missing", dir / "absent", 10, FileFault::Missing},
        {"a folder on the way is a file", dir / "ten" / "x", 10, FileFault::Missing},
        // The system gives its files a size of 0: only reading finds the end.
        {"a file whose size is not known before it is read", "/proc/self/status", 16, FileFault::TooLarge},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto read = read_regular_file(c.path.string(), c.limit);
        if (!c.fault) {
            ASSERT_TRUE(std::holds_alternative<std::string>(read)) << std::get<FileError>(read).reason;
            EXPECT_EQ(std::get<std::string>(read), "0123456789");
        } else {
            ASSERT_TRUE(std::holds_alternative<FileError>(read));
            EXPECT_EQ(std::get<FileError>(read).fault, *c.fault) << std::get<FileError>(read).reason;
        }
    }
    EXPECT_EQ(describe_size(1024 * 1024), "1 MiB");
    EXPECT_EQ(describe_size(64 * 1024), "64 KiB");
    EXPECT_EQ(describe_size(1000), "1000 bytes");
}

// Where the temporary file of a replaced file and the files of a numbered
// pattern are made.
TEST(FolderOf, ABareNameIsInTheCurrentDirectoryAndTheRootKeepsItsSlash) {
    EXPECT_EQ(folder_of("print.ps"), ".");
    EXPECT_EQ(folder_of("/print.ps"), "/");
    EXPECT_EQ(folder_of("/tmp/out/print.ps"), "/tmp/out");
    EXPECT_EQ(folder_of("out/print.ps"), "out");
}

TEST(WriteWithin, AReaderThatWentAwayIsAnErrorNotASignal) {
    int fds[2];
    ASSERT_EQ(::pipe(fds), 0);
    ::close(fds[0]);
    const std::uint8_t byte = 'x';
    // SIGPIPE would end the test program.
    EXPECT_EQ(write_within(fds[1], std::span(&byte, 1), std::chrono::milliseconds(10)), -1);
    EXPECT_EQ(errno, EPIPE);
    sigset_t pending;
    sigemptyset(&pending);
    ::sigpending(&pending);
    EXPECT_EQ(sigismember(&pending, SIGPIPE), 0) << "no signal is left waiting";
    ::close(fds[1]);
}

}  // namespace
}  // namespace endplate::platform
