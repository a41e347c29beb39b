// The hardcopy profile fuzz target's checks over its seed corpus and the
// profile installed beside the program, and over damaged and shortened
// copies of each, so that every build runs them under the sanitizers.

#include <gtest/gtest.h>

#include "fuzz/profile_fuzz.h"
#include "tests/fuzz_replay.h"

namespace endplate::platform {
namespace {

// Every byte in turn set to one that ends a line, a word or a setting, or
// starts a comment; and every prefix of the seed.
TEST(ProfileFuzzCorpus, SeedsAndTheirDamagedCopiesPassTheFuzzTargetsChecks) {
    auto seeds = endplate::test::seeds_in(PROFILE_FUZZ_CORPUS);
    seeds.push_back(DEFAULT_PROFILE);
    ASSERT_GE(seeds.size(), 5u);
    endplate::test::replay_corpus(fuzz_hardcopy_profile, seeds, endplate::test::Damage{{'\n', ' ', '#', '\r', '9', 0xFF, 0x00}, SIZE_MAX, 1, 1});
}

}  // namespace
}  // namespace endplate::platform
