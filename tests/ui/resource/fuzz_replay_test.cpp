// The resource and PCX fuzz targets' checks over their seed corpora and
// damaged copies of each seed.

#include <gtest/gtest.h>

#include "fuzz/pcx_fuzz.h"
#include "fuzz/resource_fuzz.h"
#include "tests/fuzz_replay.h"

namespace endplate::uir::test {
namespace {

using endplate::test::Damage;
using endplate::test::replay_corpus;
using endplate::test::seeds_in;

// Every byte in turn set to a value that is extreme as a count or a length.
TEST(FuzzCorpus, SeedsAndTheirDamagedCopiesPassTheFuzzTargetsChecks) {
    const auto seeds = seeds_in(UIR_FUZZ_CORPUS);
    ASSERT_GE(seeds.size(), 5u);
    replay_corpus(fuzz_resource_file, seeds);
}

// Pieces of the picture in every layout, and the picture the program
// installs; bytes set to a run's mark (0xC1, 0xFF), to 0x80 and to 0, the
// header and the first rows byte by byte, then the data now and then (a
// run's mark there shifts the rows after it), and every length cut short.
TEST(PcxFuzzCorpus, SeedsAndTheirDamagedCopiesPassTheFuzzTargetsChecks) {
    auto seeds = seeds_in(PCX_FUZZ_CORPUS);
    ASSERT_GE(seeds.size(), 8u);
    seeds.push_back(JUNCTION_PICTURE);
    replay_corpus(fuzz_pcx_image, seeds, Damage{{0xFF, 0xC1, 0x80, 0x00}, 512, 37, 29});
}

}  // namespace
}  // namespace endplate::uir::test
