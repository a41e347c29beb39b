#include "compat/posix_compat.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace endplate::compat {
namespace {

std::string read(const std::filesystem::path& path) {
    std::ifstream in(path);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Both ways of renaming without replacing: the system's where it has one,
// and the check that stands in for it where it has not.
TEST(RenameNoReplace, TakesAFreeNameAndLeavesATakenOne) {
    for (auto rename : {rename_no_replace, rename_by_checking}) {
        const auto folder = std::filesystem::path(testing::TempDir()) / "endplate-rename";
        std::filesystem::remove_all(folder);
        std::filesystem::create_directories(folder);
        const auto from = folder / "from", to = folder / "to", taken = folder / "taken";
        std::ofstream(from) << "page";
        std::ofstream(taken) << "other";

        errno = 0;
        EXPECT_EQ(rename(from.c_str(), taken.c_str()), -1);
        EXPECT_EQ(errno, EEXIST);
        EXPECT_EQ(read(taken), "other");
        EXPECT_EQ(read(from), "page");

        EXPECT_EQ(rename(from.c_str(), to.c_str()), 0);
        EXPECT_EQ(read(to), "page");
        EXPECT_FALSE(std::filesystem::exists(from));
        std::filesystem::remove_all(folder);
    }
}

}  // namespace
}  // namespace endplate::compat
