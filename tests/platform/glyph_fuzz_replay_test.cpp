// The glyph fuzz target's checks over its seed corpus, and over damaged
// copies of each seed, so that every build runs them under the sanitizers.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "fuzz/glyph_fuzz.h"

namespace endplate::platform {
namespace {

namespace fs = std::filesystem;

std::vector<std::uint8_t> read_file(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::vector<fs::path> seeds() {
    std::vector<fs::path> paths;
    for (const auto& entry : fs::directory_iterator(GLYPH_FUZZ_CORPUS)) paths.push_back(entry.path());
    std::sort(paths.begin(), paths.end());
    return paths;
}

TEST(GlyphFuzzCorpus, SeedsAndTheirDamagedCopiesPassTheFuzzTargetsChecks) {
    const auto paths = seeds();
    ASSERT_GE(paths.size(), 4u);
    for (const auto& path : paths) {
        SCOPED_TRACE(path.filename().string());
        const auto bytes = read_file(path);
        fuzz_glyph_file(bytes.data(), bytes.size());
        // Bytes in turn set to a value that is extreme as a count, a size or
        // an offset; the target reseals the checksum, so each one reaches
        // the fields. Every byte of the first kilobyte (the header, the key,
        // the sets and the first glyphs' fields), then every seventh, which
        // the rest of the file repeats.
        const std::uint8_t values[] = {0xFF, 0x80, 0x00};
        auto damaged = bytes;
        for (std::size_t at = 0; at < bytes.size(); at += at < 1024 ? 1 : 7) {
            damaged[at] = values[at % 3];
            fuzz_glyph_file(damaged.data(), damaged.size());
            damaged[at] = bytes[at];
        }
        // And every length cut short.
        for (std::size_t size = 0; size < bytes.size(); size += 7) fuzz_glyph_file(bytes.data(), size);
    }
}

}  // namespace
}  // namespace endplate::platform
