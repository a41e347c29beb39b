// The glyph fuzz target's checks over its seed corpus, and over damaged
// copies of each seed, so that every build runs them under the sanitizers.

#include <gtest/gtest.h>

#include "fuzz/glyph_fuzz.h"
#include "tests/fuzz_replay.h"

namespace endplate::platform {
namespace {

// Bytes in turn set to a value that is extreme as a count, a size or an
// offset; the target reseals the checksum, so each one reaches the fields.
// Every byte of the first kilobyte (the header, the key, the sets and the
// first glyphs' fields), then every seventh, which the rest of the file
// repeats; and every seventh length cut short.
TEST(GlyphFuzzCorpus, SeedsAndTheirDamagedCopiesPassTheFuzzTargetsChecks) {
    const auto seeds = endplate::test::seeds_in(GLYPH_FUZZ_CORPUS);
    ASSERT_GE(seeds.size(), 4u);
    endplate::test::replay_corpus(fuzz_glyph_file, seeds, endplate::test::Damage{{0xFF, 0x80, 0x00}, 1024, 7, 7});
}

}  // namespace
}  // namespace endplate::platform
