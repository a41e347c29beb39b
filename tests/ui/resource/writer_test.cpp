#include <gtest/gtest.h>

#include "fixtures.h"

namespace endplate::uir::test {
namespace {

TEST(WriterRoundTrip, WriteReadWriteIsByteIdenticalForEveryVersion) {
    for (std::uint16_t version = 2; version <= 5; ++version) {
        SCOPED_TRACE("version " + std::to_string(version));
        const Bytes first = write_resource_file(sample_file(version));
        auto read = read_resource_file(first, "zel.uir");
        ASSERT_TRUE(read.ok()) << load_error_name(read.error());
        const Bytes second = write_resource_file(read.value());
        EXPECT_EQ(first, second);
    }
}

TEST(WriterRoundTrip, EveryLoadOfTheKitMatchesTheWholeFileReader) {
    const Bytes file = write_resource_file(sample_file(5));
    auto whole = read_resource_file(file, "x.uir");
    ASSERT_TRUE(whole.ok());
    for (int id = 0; id < 2; ++id) {
        ReaderState state;
        auto loaded = decode_panel(state, file, id, "x.uir");
        ASSERT_TRUE(loaded.ok()) << load_error_name(loaded.error());
        // The same panel, written alone, gives the same bytes as the panel read with the whole file.
        ResourceFile a, b;
        a.panels.push_back(loaded->panel);
        b.panels.push_back(whole->panels[static_cast<std::size_t>(id)]);
        // Pictures carry their data only through the whole-file reader.
        for (auto& c : b.panels[0].controls)
            if (auto* p = std::get_if<PictureAttributes>(&c.attributes)) p->image_data.clear();
        EXPECT_EQ(write_resource_file(a), write_resource_file(b)) << "panel " << id;
    }
}

}  // namespace
}  // namespace endplate::uir::test
