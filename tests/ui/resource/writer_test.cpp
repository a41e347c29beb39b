/*
 * Checks that what the resource file writer stores can be read back, and that both sides refuse
 * what they must. Files are built in memory from records, written, then read whole with
 * read_resource_file or one panel at a time with decode_panel. Results are compared as bytes, as
 * decoded fields or as raw values at known offsets. Record sizes and units differ between versions
 * 2 to 5, so several tests write the same records under more than one version.
 */
#include <gtest/gtest.h>

#include "fixtures.h"

namespace endplate::uir::test {
namespace {

// Compares bytes with bytes rather than with the sample records, because an older version may drop
// fields on the first write. After that loss, a read and a second write must change nothing more.
TEST(WriterRoundTrip, WriteReadWriteIsByteIdenticalForEveryVersion) {
    for (std::uint16_t version = 2; version <= 5; ++version) {
        SCOPED_TRACE("version " + std::to_string(version));
        const Bytes first = written(sample_file(version));
        auto read = read_resource_file(first, "zel.uir");
        ASSERT_TRUE(read.ok()) << load_error_name(read.error());
        const Bytes second = written(read.value());
        EXPECT_EQ(first, second);
    }
}

TEST(WriterRoundTrip, EveryLoadOfTheKitMatchesTheWholeFileReader) {
    const Bytes file = written(sample_file(5));
    auto whole = read_resource_file(file, "x.uir");
    ASSERT_TRUE(whole.ok());
    for (int id = 0; id < 2; ++id) {
        // A new state for each panel, so that a load cannot depend on what an earlier one left
        // behind.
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
        // Both files keep the same default version, so any difference comes from the panel. Only
        // what the writer stores is compared: a field it leaves out could differ unnoticed.
        EXPECT_EQ(written(a), written(b)) << "panel " << id;
    }
}

TEST(Writer, StoresAttributeRecordsWithTheSizesOfTheirVersion) {
    struct Case {
        ControlType type;
        std::uint16_t version;
        std::size_t bytes;  // after the control record and its two blocks
    };
    // Pairs of versions show where a record grew: EntryControl from 50 to 54 bytes and ListBox
    // from 74 to 78 at version 4, Graph from 172 to 524 at version 5, before the 6 bytes that
    // follow in both.
    const Case cases[] = {
        {ControlType::EntryControl, 3, 50},  {ControlType::EntryControl, 4, 54},
        {ControlType::BinarySwitch, 5, 62 + 4},  {ControlType::Slide, 5, 26},
        {ControlType::Ring, 5, 42},          {ControlType::CommandButton, 2, 10},
        {ControlType::Led, 5, 8},            {ControlType::NumericBar, 5, 84 + 4},
        {ControlType::TextMessage, 5, 10 + 2}, {ControlType::ToggleButton, 5, 8},
        {ControlType::ListBox, 3, 74},       {ControlType::ListBox, 4, 78},
        {ControlType::Picture, 5, 16},       {ControlType::TextBox, 5, 24},
        {ControlType::Decoration, 5, 0},     {ControlType::Graph, 4, 172 + 6},
        {ControlType::Graph, 5, 524 + 6},    {ControlType::StripChart, 2, 172 + 6 + 72},
        {ControlType::StripChart, 5, 524 + 6 + 72},
    };
    PanelRecord empty;
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(static_cast<int>(c.type)) + " in version " + std::to_string(c.version));
        PanelRecord one;
        one.controls.push_back(make_control(c.type, {}, BlockText{}));
        // The two files differ by one control, so the subtraction cancels everything else. An
        // EntryControl in version 4 must add 46 bytes for the control record, 4 for its two blocks
        // and 54 for its attributes, 104 in all.
        const std::size_t grown = file_with_panel(one, c.version).size() - file_with_panel(empty, c.version).size();
        EXPECT_EQ(grown, 46 + 4 + c.bytes);
    }
}

// Panel values are stored divided by 100 and control values divided by 2: left 2500 becomes 25,
// control_x 1250 becomes 625. The inputs are multiples of those units, so reading them back loses
// nothing. A top of -1 is the exception and passes through unscaled both ways.
TEST(Writer, VersionTwoStoresCoarserUnits) {
    PanelRecord p;
    p.left = 2500;
    p.top = -1;
    p.width = 5000;
    p.height = 4000;
    p.controls.push_back(make_control(ControlType::Decoration, {}, BlockText{}));
    p.controls[0].control_x = 1250;
    p.controls[0].label_x = -600;
    const Bytes file = file_with_panel(p, 2);
    const std::size_t at = panel_offset(file, 0);
    EXPECT_EQ(static_cast<std::int16_t>(get16(file, at + 4)), 25);
    // The cast takes the 16 bits as signed; as an unsigned value a stored -1 would be 65535.
    EXPECT_EQ(static_cast<std::int16_t>(get16(file, at + 6)), -1);
    EXPECT_EQ(static_cast<std::int16_t>(get16(file, at + 8)), 50);
    EXPECT_EQ(static_cast<std::int16_t>(get16(file, at + 10)), 40);
    // The first control starts 62 bytes into the panel: 58 of panel record and two empty items of
    // 2 bytes each. A title would push it further along.
    const std::size_t control = at + 58 + 2 + 2;  // no title, empty skipped block
    EXPECT_EQ(static_cast<std::int16_t>(get16(file, control + 2)), -300);
    EXPECT_EQ(static_cast<std::int16_t>(get16(file, control + 6)), 625);

    ReaderState state;
    auto back = decode_panel(state, file, 0);
    ASSERT_TRUE(back.ok());
    EXPECT_EQ(back->panel.left, 2500);
    EXPECT_EQ(back->panel.top, -1);
    EXPECT_EQ(back->panel.width, 5000);
    EXPECT_EQ(back->panel.controls[0].control_x, 1250);
    EXPECT_EQ(back->panel.controls[0].label_x, -600);
}

TEST(Writer, OlderVersionsDropWhatTheyCannotStore) {
    const PanelRecord p = every_control_panel();
    ReaderState state;
    auto v4 = decode_panel(state, file_with_panel(p, 4), 0);
    auto v3 = decode_panel(state, file_with_panel(p, 3), 0);
    ASSERT_TRUE(v4.ok() && v3.ok());
    // Indices 15 and 11 rely on the order of controls in every_control_panel. If that order
    // changes, std::get throws on the wrong attribute type instead of comparing unrelated fields.
    const auto& graph = std::get<GraphAttributes>(v4->panel.controls[15].attributes);
    EXPECT_EQ(graph.cursor_count, 0);
    EXPECT_EQ(graph.graph_flags, 0);
    EXPECT_EQ(graph.cursors[1].x_value, 0.0);
    // This 32-bit field accounts for the 4 bytes by which the version 4 list box record is longer,
    // so version 3 reads it back as 0.
    EXPECT_EQ(std::get<ListBoxAttributes>(v4->panel.controls[11].attributes).reserved_74, 0x01020304u);
    EXPECT_EQ(std::get<ListBoxAttributes>(v3->panel.controls[11].attributes).reserved_74, 0u);
}

TEST(WholeFileReader, RecordsSharedByManyIndexEntriesAreNotDecodedWithoutBound) {
    ResourceFile f;
    f.panels.assign(64, PanelRecord{});
    f.panels[0] = every_control_panel();
    Bytes file = written(f);
    const std::uint32_t first = panel_offset(file, 0);
    // The word at offset 8 holds where the panel index starts, with 4 bytes for each entry.
    // Entries 1 to 63 are pointed at panel 0, the large one, so a small file claims 64 full
    // panels.
    for (int id = 1; id < 64; ++id) set32(file, get32(file, 8) + 4 * std::size_t(id), first);
    // Each load of the kit reads one panel: all of them load.
    ReaderState state;
    EXPECT_TRUE(decode_panel(state, file, 63).ok());
    // Reading every panel of the file would decode the same bytes 64 times.
    auto whole = read_resource_file(file);
    ASSERT_FALSE(whole.ok());
    EXPECT_EQ(whole.error(), LoadError::OutOfMemory);
    // The unchanged records, written afresh, still load: 64 panels are not too many in themselves,
    // it is the repeated decoding of the large one that is refused.
    EXPECT_TRUE(read_resource_file(written(f)).ok());
}

TEST(Writer, RefusesWhatTheFormatCannotHoldNamingIt) {
    struct Case {
        const char* name;
        ResourceFile file;
        const char* message;  // empty: written
    };
    const auto with_panel = [](PanelRecord panel) {
        ResourceFile f;
        f.panels.push_back(std::move(panel));
        return f;
    };
    ResourceFile bad_version;
    bad_version.version = 6;
    PanelRecord crowded;
    // One more than the 255 controls a panel may hold.
    crowded.controls.assign(256, make_control(ControlType::Decoration));
    PanelRecord long_title, longest_title;
    // The two titles straddle the limit: 65534 bytes must be written and 65535 refused, so a limit
    // that is off by one either way fails a row.
    long_title.title = std::string(65535, 'x');
    longest_title.title = std::string(65534, 'x');
    ResourceFile big_font;
    big_font.fonts.emplace_back(std::vector<std::uint8_t>(65536));
    const Case cases[] = {
        {"version 6", bad_version, "version 6 is not 2 to 5"},
        {"256 controls", with_panel(crowded), "more than 255 controls in a panel"},
        {"a title of 65535 bytes", with_panel(long_title), "a text of more than 65534 bytes"},
        {"a title of 65534 bytes", with_panel(longest_title), ""},
        {"a font of 65536 bytes", big_font, "a font of more than 65535 bytes"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto result = write_resource_file(c.file);
        if (*c.message == '\0') {
            EXPECT_TRUE(std::holds_alternative<Bytes>(result));
            continue;
        }
        // The result holds either the bytes or a WriteError, so a null pointer here means that the
        // writer accepted the file.
        const auto* error = std::get_if<WriteError>(&result);
        ASSERT_NE(error, nullptr);
        EXPECT_EQ(error->message, c.message);
    }
}

}  // namespace
}  // namespace endplate::uir::test
