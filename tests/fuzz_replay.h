#pragma once

// Replays a fuzz target over its seeds and over damaged and shortened
// copies of each, so that every test build runs the target's checks under
// the sanitizers.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <limits>
#include <span>
#include <vector>

namespace endplate::test {

using FuzzTarget = void (*)(const std::uint8_t* data, std::size_t size);

// How the copies of a seed are damaged: one byte at a time set to
// values[at % values.size()], every byte of the first `dense` bytes and then
// every `stride`th (the rest of a file often repeats its first part); and the
// seed cut to every `cut_step`th length (none when 0).
struct Damage {
    std::vector<std::uint8_t> values{0xFF, 0x80, 0x00};
    std::size_t dense = std::numeric_limits<std::size_t>::max();
    std::size_t stride = 1;
    std::size_t cut_step = 0;
};

inline std::vector<std::uint8_t> read_seed(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The files of a corpus folder, in name order.
inline std::vector<std::filesystem::path> seeds_in(const std::filesystem::path& folder) {
    std::vector<std::filesystem::path> paths;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) paths.push_back(entry.path());
    std::sort(paths.begin(), paths.end());
    return paths;
}

inline void replay_damaged(FuzzTarget target, std::span<const std::uint8_t> bytes, const Damage& damage) {
    target(bytes.data(), bytes.size());
    std::vector<std::uint8_t> damaged(bytes.begin(), bytes.end());
    for (std::size_t at = 0; at < bytes.size(); at += at < damage.dense ? 1 : damage.stride) {
        damaged[at] = damage.values[at % damage.values.size()];
        target(damaged.data(), damaged.size());
        damaged[at] = bytes[at];
    }
    if (damage.cut_step > 0)
        for (std::size_t size = 0; size < bytes.size(); size += damage.cut_step) target(bytes.data(), size);
}

// Every seed as it is and damaged; a failure names the seed.
inline void replay_corpus(FuzzTarget target, const std::vector<std::filesystem::path>& seeds, const Damage& damage = {}) {
    for (const auto& path : seeds) {
        SCOPED_TRACE(path.filename().string());
        replay_damaged(target, read_seed(path), damage);
    }
}

}  // namespace endplate::test
