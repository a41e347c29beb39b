#include "platform/files/paths.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

namespace endplate::platform {
namespace {

namespace fs = std::filesystem;

// A fresh folder with the named subfolders, removed afterwards.
class TempTree {
public:
    TempTree() {
        std::string t = (fs::temp_directory_path() / "endplate-paths-XXXXXX").string();
        root_ = ::mkdtemp(t.data());
    }
    ~TempTree() {
        std::error_code ec;
        for (auto& e : fs::recursive_directory_iterator(root_, ec)) fs::permissions(e.path(), fs::perms::owner_all, ec);
        fs::remove_all(root_, ec);
    }
    std::string folder(const std::string& name) const {
        fs::create_directories(root_ / name);
        return (root_ / name).string();
    }
    std::string file(const std::string& folder_name, const std::string& name) const {
        const std::string path = folder(folder_name) + "/" + name;
        std::ofstream(path) << folder_name;
        return path;
    }

private:
    fs::path root_;
};

// Sets an environment variable (or removes it, for nullopt) for the life of
// the object.
class ScopedEnv {
public:
    ScopedEnv(const char* name, std::optional<std::string> value) : name_(name) {
        if (const char* old = std::getenv(name)) old_ = old;
        if (value)
            ::setenv(name, value->c_str(), 1);
        else
            ::unsetenv(name);
    }
    ~ScopedEnv() {
        if (old_)
            ::setenv(name_, old_->c_str(), 1);
        else
            ::unsetenv(name_);
    }

private:
    const char* name_;
    std::optional<std::string> old_;
};

TEST(DataFiles, AreLookedForInTheCurrentDirectoryThenBesideTheProgramThenInTheInstalledFolder) {
    struct Case {
        const char* name;
        std::vector<std::string> holders;  // the folders that hold zel.uir
        std::optional<std::string> found;
    };
    const Case cases[] = {
        {"everywhere", {"current", "program", "installed"}, "current"},
        {"beside the program and installed", {"program", "installed"}, "program"},
        {"installed only", {"installed"}, "installed"},
        {"current and installed", {"current", "installed"}, "current"},
        {"nowhere", {}, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempTree tree;
        DataFolders folders{tree.folder("current"), tree.folder("program"), tree.folder("installed"), tree.folder("config")};
        for (const auto& holder : c.holders) tree.file(holder, "zel.uir");
        tree.file("config", "zel.uir");  // the settings folder is not a data folder
        const auto places = data_file_places("zel.uir", folders);
        ASSERT_EQ(places, (std::vector<std::string>{folders.current + "/zel.uir", folders.program + "/zel.uir",
                                                     folders.installed + "/zel.uir"}));
        const auto found = first_readable(places);
        if (!c.found) {
            EXPECT_FALSE(found) << *found;
            continue;
        }
        ASSERT_TRUE(found);
        std::ifstream in(*found);
        std::string holder;
        in >> holder;
        EXPECT_EQ(holder, *c.found);
    }
}

TEST(DataFiles, AMissingFileIsReportedWithEveryPlaceLookedAt) {
    TempTree tree;
    DataFolders folders{tree.folder("here"), tree.folder("bin"), "/usr/share/endplate", ""};
    // A folder of the file's name is not the file.
    fs::create_directories(folders.current + "/zel.uir");
    const auto places = data_file_places("zel.uir", folders);
    EXPECT_FALSE(first_readable(places));
    const std::string looked_for = " (looked for " + folders.current + "/zel.uir, " + folders.program +
                                   "/zel.uir, /usr/share/endplate/zel.uir)";
    EXPECT_EQ(not_found_message("zel.uir", places),
              "cannot read zel.uir: " + folders.current + "/zel.uir: a folder" + looked_for);
    // Something there that cannot be opened says why; nothing there is not found.
    fs::create_symlink("zel.uir", folders.program + "/zel.uir");
    EXPECT_EQ(not_found_message("zel.uir", places), "cannot read zel.uir: " + folders.current + "/zel.uir: a folder; " +
                                                        folders.program + "/zel.uir: Too many levels of symbolic links" +
                                                        looked_for);
    fs::remove_all(folders.current + "/zel.uir");
    fs::remove(folders.program + "/zel.uir");
    EXPECT_EQ(not_found_message("zel.uir", places), "cannot find zel.uir" + looked_for);

    // Started from its own folder, the program looks there once; an unknown
    // folder is not looked in.
    folders.program = folders.current;
    folders.installed.clear();
    EXPECT_EQ(data_file_places("zel.uir", folders), std::vector<std::string>{folders.current + "/zel.uir"});
}

TEST(DataFiles, TheHardcopyProfileIsAlsoLookedForInTheUsersSettings) {
    struct Case {
        const char* name;
        std::vector<std::string> holders;
        const char* found;
    };
    const Case cases[] = {
        {"current directory first", {"current", "config", "program", "installed"}, "current"},
        {"then the settings folder", {"config", "program", "installed"}, "config"},
        {"then beside the program", {"program", "installed"}, "program"},
        {"then the installed folder", {"installed"}, "installed"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempTree tree;
        DataFolders folders{tree.folder("current"), tree.folder("program"), tree.folder("installed"), tree.folder("config")};
        for (const auto& holder : c.holders) tree.file(holder, "hardcopy.pro");
        const auto found = first_readable(profile_places("hardcopy.pro", folders));
        ASSERT_TRUE(found);
        EXPECT_EQ(fs::path(*found).parent_path().filename(), c.found);
    }
}

TEST(DataFiles, TheFoldersOfThisProcess) {
    TempTree tree;
    const std::string config = tree.folder("config");
    {
        ScopedEnv xdg("XDG_CONFIG_HOME", config);
        const DataFolders folders = data_folders();
        EXPECT_EQ(fs::path(folders.current), fs::current_path());
        EXPECT_EQ(fs::path(folders.program), fs::canonical("/proc/self/exe").parent_path());
        EXPECT_EQ(folders.installed, std::string(installed_data_folder()));
        EXPECT_EQ(folders.installed.front(), '/');
        EXPECT_TRUE(folders.installed.ends_with("/endplate")) << folders.installed;
        EXPECT_EQ(folders.config, config + "/endplate");
    }
    // Without XDG_CONFIG_HOME (or with a relative one) the settings live in ~/.config.
    for (std::optional<std::string> xdg_value : {std::optional<std::string>{}, std::optional<std::string>{"rel/ative"}}) {
        ScopedEnv xdg("XDG_CONFIG_HOME", xdg_value);
        ScopedEnv home("HOME", tree.folder("home"));
        EXPECT_EQ(data_folders().config, tree.folder("home") + "/.config/endplate");
    }
}

// A current directory that takes no file even for root: a folder that does
// not exist, /proc, and (for other users) a folder without write permission.
std::vector<std::string> unwritable_folders(const TempTree& tree) {
    std::vector<std::string> folders{tree.folder("gone") + "/missing", "/proc"};
    if (::geteuid() != 0) {
        const std::string locked = tree.folder("locked");
        ::chmod(locked.c_str(), 0555);
        folders.push_back(locked);
    }
    return folders;
}

TEST(OutputFolder, IsTheCurrentDirectoryWhenItTakesFiles) {
    TempTree tree;
    const std::string here = tree.folder("here");
    ScopedEnv documents("XDG_DOCUMENTS_DIR", tree.folder("documents"));
    EXPECT_EQ(output_folder(here), here);
    EXPECT_TRUE(fs::is_empty(here)) << "the probe file is removed";
    EXPECT_TRUE(folder_takes_files(here));
    for (const auto& folder : unwritable_folders(tree)) {
        SCOPED_TRACE(folder);
        EXPECT_FALSE(folder_takes_files(folder));
    }
}

TEST(OutputFolder, FallsBackToTheDocumentsFolderThenToHome) {
    TempTree tree;
    const std::string home = tree.folder("home");
    const std::string documents = tree.folder("documents");
    const std::string listed = tree.folder("home/Dokumente");
    const std::string config = tree.folder("config");
    std::ofstream(config + "/user-dirs.dirs") << "# written by xdg-user-dirs-update\n"
                                                 "XDG_DESKTOP_DIR=\"$HOME/Desktop\"\n"
                                                 "XDG_DOCUMENTS_DIR=\"$HOME/Dokumente\"\n";
    // Read as every file is: neither waits for a writer or reads for ever.
    const std::string fifo_config = tree.folder("fifo-config");
    ::mkfifo((fifo_config + "/user-dirs.dirs").c_str(), 0600);
    const std::string zero_config = tree.folder("zero-config");
    fs::create_symlink("/dev/zero", zero_config + "/user-dirs.dirs");
    struct Case {
        const char* name;
        std::optional<std::string> documents_variable;
        std::optional<std::string> config_home;
        std::string expected;
    };
    const Case cases[] = {
        {"XDG_DOCUMENTS_DIR", documents, config, documents},
        {"the user-dirs.dirs line", std::nullopt, config, listed},
        {"a missing documents folder gives home", home + "/nothing", std::nullopt, home},
        {"no documents folder at all gives home", std::nullopt, tree.folder("empty-config"), home},
        {"a FIFO as user-dirs.dirs gives home", std::nullopt, fifo_config, home},
        {"a link to /dev/zero as user-dirs.dirs gives home", std::nullopt, zero_config, home},
    };
    // The home folder as the current directory counts as not chosen, also
    // when named through a link: a program started from a desktop menu.
    std::vector<std::string> not_chosen = unwritable_folders(tree);
    fs::create_directory_symlink(home, tree.folder("links") + "/home");
    not_chosen.push_back(home);
    not_chosen.push_back(tree.folder("links") + "/home");
    for (const auto& here : not_chosen) {
        for (const auto& c : cases) {
            SCOPED_TRACE(here + ": " + c.name);
            ScopedEnv home_variable("HOME", home);
            ScopedEnv documents_variable("XDG_DOCUMENTS_DIR", c.documents_variable);
            ScopedEnv config_variable("XDG_CONFIG_HOME", c.config_home);
            EXPECT_EQ(output_folder(here), c.expected);
        }
    }
    // When no folder takes a file, the current directory stays, and the write
    // fails there as it would have.
    ScopedEnv home_variable("HOME", "/proc");
    ScopedEnv documents_variable("XDG_DOCUMENTS_DIR", std::nullopt);
    EXPECT_EQ(output_folder("/proc"), "/proc");
}

TEST(ShownPath, NamesAPathFromTheHomeFolderElseWhole) {
    TempTree tree;
    const std::string here = tree.folder("here");
    struct Case {
        const char* name;
        std::optional<std::string> home;
        std::string path;
        std::string shown;
    };
    const Case cases[] = {
        {"in the home folder", "/home/ann", "/home/ann/Documents/endplate-sweeps-001.csv",
         "~/Documents/endplate-sweeps-001.csv"},
        {"the home folder itself", "/home/ann/", "/home/ann", "~"},
        {"a folder whose name begins as home's", "/home/ann", "/home/annex/a.csv", "/home/annex/a.csv"},
        {"elsewhere", "/home/ann", "/srv/class/a.csv", "/srv/class/a.csv"},
        {"a home of /", "/", "/srv/a.csv", "/srv/a.csv"},
        {"no home", std::nullopt, "/home/ann/a.csv", "/home/ann/a.csv"},
        {"relative, from the current directory", "/home/ann", "a.csv", here + "/a.csv"},
    };
    const fs::path before = fs::current_path();
    fs::current_path(here);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScopedEnv home("HOME", c.home);
        EXPECT_EQ(shown_path(c.path), c.shown);
    }
    fs::current_path(before);
}

}  // namespace
}  // namespace endplate::platform
