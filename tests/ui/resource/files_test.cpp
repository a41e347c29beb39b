// Finding the resource file: the name as given, then the kit home directory.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>

#include "fixtures.h"
#include "ui/resource/regular_file.h"

namespace endplate::uir::test {
namespace {

namespace fs = std::filesystem;

TEST(ResourceFileSearch, OnlyBareShortNamesAreAlsoLookedForInTheHomeDirectory) {
    struct Case {
        const char* name;
        const char* home;
        std::vector<std::string> expected;
    };
    const Case cases[] = {
        {"zel.uir", "/opt/endplate", {"zel.uir", "/opt/endplate/zel.uir"}},
        {"abcdefgh.uir", "/h", {"abcdefgh.uir", "/h/abcdefgh.uir"}},  // 12 characters
        {"abcdefghi.uir", "/h", {"abcdefghi.uir"}},                    // 13 characters
        {"res/zel.uir", "/h", {"res/zel.uir"}},
        {"res\\zel.uir", "/h", {"res\\zel.uir"}},
        {"a:zel.uir", "/h", {"a:zel.uir"}},
        {"Zel.UIR", "/", {"Zel.UIR", "/Zel.UIR"}},  // case is kept
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(resource_file_candidates(c.name, c.home), c.expected);
    }
}

TEST(ResourceFileSearch, HomeDirectoryIsTheProgramsDirectoryOrTheCurrentOne) {
    struct Case {
        const char* program;
        const char* expected;
    };
    const Case cases[] = {
        {"/usr/local/bin/endplate", "/usr/local/bin"},
        {"/a/./b/../c/endplate", "/a/c"},
        {"/endplate", "/"},
        {"/../endplate", "/"},
        {"bin/endplate", "bin"},
        {"./endplate", "."},
        {"../x/endplate", "../x"},
        {"endplate", "/current"},  // no directory part: the current directory
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.program);
        EXPECT_EQ(home_directory_of(c.program, "/current"), c.expected);
    }
    EXPECT_EQ(fs::path(find_kit_home_directory()), fs::canonical("/proc/self/exe").parent_path());
}

// Runs a test inside a fresh directory that holds a "here" and a "home"
// directory, with the current directory set to "here".
class ResourceFiles : public ::testing::Test {
protected:
    void SetUp() override {
        root_ = fs::temp_directory_path() / ("uir_files_" + std::to_string(::getpid()));
        fs::remove_all(root_);
        fs::create_directories(root_ / "here");
        fs::create_directories(root_ / "home");
        previous_ = fs::current_path();
        fs::current_path(root_ / "here");
        state_.home_directory = (root_ / "home").string();
    }
    void TearDown() override {
        fs::current_path(previous_);
        fs::remove_all(root_);
    }
    void write(const fs::path& path, const Bytes& bytes) {
        std::ofstream out(path, std::ios::binary);
        out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    }

    fs::path root_;
    fs::path previous_;
    ReaderState state_;
};

TEST_F(ResourceFiles, TheCurrentDirectoryComesFirstThenTheHomeDirectory) {
    ResourceFile home_file = sample_file();
    home_file.panels[1].title = "from home";
    write(root_ / "home" / "zel.uir", written(home_file));

    auto p = load_panel_record(state_, "zel.uir", 1);
    ASSERT_TRUE(p.ok()) << load_error_name(p.error());
    EXPECT_EQ(p->panel.title, "from home");
    EXPECT_EQ(p->path, (root_ / "home" / "zel.uir").string());
    // Pictures record the path that opened.
    auto with_picture = load_panel_record(state_, "zel.uir", 0);
    ASSERT_TRUE(with_picture.ok());
    EXPECT_EQ(std::get<PictureAttributes>(with_picture->panel.controls[12].attributes).image_path, p->path);
    EXPECT_TRUE(load_menu_bar_record(state_, "zel.uir", 0).ok());

    ResourceFile here_file = sample_file();
    here_file.panels[1].title = "from here";
    write(root_ / "here" / "zel.uir", written(here_file));
    p = load_panel_record(state_, "zel.uir", 1);
    ASSERT_TRUE(p.ok());
    EXPECT_EQ(p->panel.title, "from here");
    EXPECT_EQ(p->path, "zel.uir");
}

TEST_F(ResourceFiles, NamesWithADirectoryOrLongerThanTwelveAreOnlyLookedForWhereGiven) {
    const Bytes file = written(sample_file());
    fs::create_directories(root_ / "home" / "sub");
    write(root_ / "home" / "sub" / "zel.uir", file);
    write(root_ / "home" / "abcdefghi.uir", file);
    write(root_ / "home" / "Zel.uir", file);
    for (const char* name : {"sub/zel.uir", "abcdefghi.uir", "zel.uir", "missing.uir"}) {
        SCOPED_TRACE(name);
        auto p = load_panel_record(state_, name, 0);
        ASSERT_FALSE(p.ok());
        EXPECT_EQ(p.error(), LoadError::FileOpenFailed);
        auto m = load_menu_bar_record(state_, name, 0);
        ASSERT_FALSE(m.ok());
        EXPECT_EQ(m.error(), LoadError::FileOpenFailed);
    }
}

// A file that is there but is no resource file the kit can read ends the
// search at once, with the reason in the state: nothing waits for a FIFO's
// writer or reads a device or a huge file, and the home directory's file
// is not taken instead of the one the name gives.
TEST_F(ResourceFiles, WhatIsNotARegularFileOfAtMostTheLimitIsRefusedBeforeItIsRead) {
    write(root_ / "home" / "zel.uir", written(sample_file()));
    struct Case {
        const char* name;
        std::function<void(const fs::path&)> make;
        LoadError error;
        const char* reason;
    };
    const Case cases[] = {
        {"a folder", [](const fs::path& p) { fs::create_directory(p); }, LoadError::FileReadFailed,
         "a folder, not a regular file"},
        {"a FIFO without a writer", [](const fs::path& p) { ASSERT_EQ(::mkfifo(p.c_str(), 0600), 0); },
         LoadError::FileReadFailed, "a FIFO, not a regular file"},
        {"/dev/zero", [](const fs::path& p) { fs::create_symlink("/dev/zero", p); }, LoadError::FileReadFailed,
         "a character device, not a regular file"},
        {"one byte over the limit",
         [](const fs::path& p) {
             std::ofstream(p) << "";
             fs::resize_file(p, resource_file_limit + 1);
         },
         LoadError::OutOfMemory, "larger than 16 MiB"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(root_ / "here" / "zel.uir");
        c.make(root_ / "here" / "zel.uir");
        auto p = load_panel_record(state_, "zel.uir", 0);
        ASSERT_FALSE(p.ok());
        EXPECT_EQ(p.error(), c.error);
        EXPECT_EQ(describe(p.fault()), std::string("zel.uir: ") + c.reason + " (" +
                                           std::string(load_error_name(c.error)) + ", " +
                                           std::to_string(static_cast<int>(c.error)) + ")");
        auto m = load_menu_bar_record(state_, "zel.uir", 0);
        ASSERT_FALSE(m.ok());
        EXPECT_EQ(m.error(), c.error);
    }
    fs::remove_all(root_ / "here" / "zel.uir");
    ASSERT_TRUE(load_menu_bar_record(state_, "zel.uir", 0).ok());
}

// Pictures are read again at every drawing, from the file they were loaded
// from: never more than their stored length, and never from a FIFO or a
// device that has taken the file's place.
TEST_F(ResourceFiles, APictureReadsItsPartOfARegularFileOnly) {
    write(root_ / "here" / "file", Bytes{0, 1, 2, 3, 4, 5, 6, 7, 8, 9});
    ASSERT_EQ(::mkfifo((root_ / "here" / "fifo").c_str(), 0600), 0);
    struct Case {
        const char* name;
        const char* path;
        std::uint64_t offset;
        std::size_t length;
        Bytes expected;
        const char* reason;  // empty: read
    };
    const Case cases[] = {
        {"inside", "file", 2, 3, {2, 3, 4}, ""},
        {"to the end", "file", 7, 3, {7, 8, 9}, ""},
        {"beyond the end", "file", 8, 100, {8, 9}, ""},
        {"after the end", "file", 10, 4, {}, ""},
        {"a FIFO", "fifo", 0, 4, {}, "a FIFO, not a regular file"},
        {"a device", "/dev/zero", 0, 4, {}, "a character device, not a regular file"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto read = read_regular_file_part(c.path, c.offset, c.length);
        if (*c.reason != '\0') {
            ASSERT_TRUE(std::holds_alternative<FileProblem>(read));
            EXPECT_EQ(std::get<FileProblem>(read).reason, c.reason);
            continue;
        }
        ASSERT_TRUE(std::holds_alternative<Bytes>(read)) << std::get<FileProblem>(read).reason;
        EXPECT_EQ(std::get<Bytes>(read), c.expected);
    }
}

}  // namespace
}  // namespace endplate::uir::test
