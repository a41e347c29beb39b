// Finding the resource file: the name as given, then the kit home directory.

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "fixtures.h"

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
    // A directory opens but cannot be read.
    fs::create_directories(root_ / "here" / "dir.uir");
    auto d = load_panel_record(state_, "dir.uir", 0);
    ASSERT_FALSE(d.ok());
    EXPECT_EQ(d.error(), LoadError::FileReadFailed);
}

}  // namespace
}  // namespace endplate::uir::test
