// The hardcopy profile fuzz target's checks over its seed corpus, and over
// damaged and shortened copies of each seed, so that every build runs them
// under the sanitizers.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

#include "fuzz/profile_fuzz.h"

namespace endplate::platform {
namespace {

namespace fs = std::filesystem;

std::vector<std::uint8_t> read_seed(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The seeds, and the profile installed beside the program.
std::vector<fs::path> seeds() {
    std::vector<fs::path> paths;
    for (const auto& entry : fs::directory_iterator(PROFILE_FUZZ_CORPUS)) paths.push_back(entry.path());
    std::sort(paths.begin(), paths.end());
    paths.push_back(DEFAULT_PROFILE);
    return paths;
}

TEST(ProfileFuzzCorpus, SeedsPassTheFuzzTargetsChecks) {
    const auto paths = seeds();
    ASSERT_GE(paths.size(), 5u);
    for (const auto& path : paths) {
        SCOPED_TRACE(path.filename().string());
        const auto bytes = read_seed(path);
        fuzz_hardcopy_profile(bytes.data(), bytes.size());
    }
}

TEST(ProfileFuzzCorpus, DamagedSeedsPassTheFuzzTargetsChecks) {
    for (const auto& path : seeds()) {
        SCOPED_TRACE(path.filename().string());
        const auto bytes = read_seed(path);
        // Every byte in turn set to one that ends a line, a word or a
        // setting, or starts a comment; and every prefix of the seed.
        const std::uint8_t values[] = {'\n', ' ', '#', '\r', '9', 0xFF, 0x00};
        auto damaged = bytes;
        for (std::size_t at = 0; at < bytes.size(); ++at) {
            damaged[at] = values[at % std::size(values)];
            fuzz_hardcopy_profile(damaged.data(), damaged.size());
            damaged[at] = bytes[at];
            fuzz_hardcopy_profile(bytes.data(), at);
        }
    }
}

}  // namespace
}  // namespace endplate::platform
