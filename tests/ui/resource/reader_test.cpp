// The container: header checks, shared tables, locating records, and the
// failures of damaged files.

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>

#include "fixtures.h"
#include "ui/resource/record_fields.h"

namespace endplate::uir::test {
namespace {

LoadError panel_error(const Bytes& file, int id = 0, ReaderState state = {}) {
    auto r = decode_panel(state, file, id);
    return r.ok() ? LoadError{0} : r.error();
}

LoadError menu_bar_error(const Bytes& file, int id = 0, ReaderState state = {}) {
    auto r = decode_menu_bar(state, file, id);
    return r.ok() ? LoadError{0} : r.error();
}

Bytes small_file() {
    ResourceFile f;
    f.panels.push_back(every_control_panel());
    f.menu_bars.push_back(sample_menu_bar());
    return written(f);
}

TEST(ResourceHeader, ChecksShortReadThenMagicThenVersion) {
    struct Case {
        const char* name;
        std::size_t keep;  // bytes of the file kept
        std::uint16_t version;
        std::uint16_t magic_1;
        std::uint16_t magic_2;
        LoadError expected;
    };
    const Case cases[] = {
        {"empty file", 0, 5, file_magic_1, file_magic_2, LoadError::FileReadFailed},
        {"header cut at 29 bytes", 29, 5, file_magic_1, file_magic_2, LoadError::FileReadFailed},
        {"wrong magic_1 and bad version", 0, 1, 0xB606, file_magic_2, LoadError::BadFileMagic},
        {"wrong magic_2 and bad version", 0, 6, file_magic_1, 0x0000, LoadError::BadFileMagic},
        {"version 1", 0, 1, file_magic_1, file_magic_2, LoadError::BadFileVersion},
        {"version 6", 0, 6, file_magic_1, file_magic_2, LoadError::BadFileVersion},
        {"version 0x8002 compared unsigned", 0, 0x8002, file_magic_1, file_magic_2, LoadError::BadFileVersion},
        {"version 0", 0, 0, file_magic_1, file_magic_2, LoadError::BadFileVersion},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Bytes file = small_file();
        set16(file, 0, c.version);
        set16(file, 2, c.magic_1);
        set16(file, 4, c.magic_2);
        if (c.keep) file.resize(c.keep);
        if (std::string_view(c.name) == "empty file") file.clear();
        EXPECT_EQ(panel_error(file), c.expected);
        EXPECT_EQ(menu_bar_error(file), c.expected);
    }
}

TEST(ResourceHeader, AcceptsVersionsTwoToFive) {
    for (std::uint16_t version = 2; version <= 5; ++version) {
        SCOPED_TRACE(version);
        ResourceFile f = sample_file(version);
        const Bytes file = written(f);
        ReaderState state;
        auto p = decode_panel(state, file, 0);
        ASSERT_TRUE(p.ok()) << load_error_name(p.error());
        EXPECT_EQ(p->version, version);
        EXPECT_TRUE(decode_menu_bar(state, file, 0).ok());
    }
}

TEST(ResourceLocate, ResourceIdsOutsideTheIndexAreRejectedAfterTheSharedTables) {
    const Bytes file = written(sample_file());  // two panels, one menu bar
    struct Case {
        const char* name;
        bool panel;
        int id;
    };
    const Case cases[] = {
        {"panel -1", true, -1},      {"panel = count", true, 2},       {"panel far out", true, 1 << 20},
        {"menu bar -1", false, -1},  {"menu bar = count", false, 1},   {"most negative", true, INT32_MIN},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ReaderState state;
        const LoadError e = c.panel ? decode_panel(state, file, c.id).error() : decode_menu_bar(state, file, c.id).error();
        EXPECT_EQ(e, LoadError::ResourceIdOutOfRange);
        // The shared tables were processed before the id was checked.
        EXPECT_TRUE(state.scheme_taken);
        EXPECT_EQ(state.font_slots[1], (std::vector<std::uint8_t>{1, 2, 3}));
    }

    ResourceFile none;  // a count of 0 rejects every id
    const Bytes empty = written(none);
    EXPECT_EQ(panel_error(empty, 0), LoadError::ResourceIdOutOfRange);
    EXPECT_EQ(menu_bar_error(empty, 0), LoadError::ResourceIdOutOfRange);
}

TEST(ResourceLocate, IndexEntriesAndOffsetsOutsideTheFileAreReadFailures) {
    struct Case {
        const char* name;
        std::size_t at;  // header field patched
        std::uint32_t value;
    };
    const Case cases[] = {
        {"panel index beyond the end", 8, 0x7FFFFFF0},
        {"panel index at the last byte", 8, 0},  // replaced by size - 1 below
        {"font table beyond the end", 20, 0xFFFFFFFF},
        {"display table beyond the end", 26, 0xFFFFFFFC},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Bytes file = written(sample_file());
        set32(file, c.at, c.value == 0 ? static_cast<std::uint32_t>(file.size() - 1) : c.value);
        EXPECT_EQ(panel_error(file), LoadError::FileReadFailed);
    }
    Bytes file = written(sample_file());
    set32(file, get32(file, 8), static_cast<std::uint32_t>(file.size()));  // panel 0 starts at the end
    EXPECT_EQ(panel_error(file), LoadError::FileReadFailed);
    EXPECT_EQ(panel_error(file, 1), LoadError{0});
}

TEST(ResourceLoad, EveryCutInsideARecordIsAReadFailure) {
    const Bytes file = written(sample_file(5));
    ASSERT_LT(panel_offset(file, 0), panel_offset(file, 1));
    const std::size_t panel_end = panel_offset(file, 1);
    const std::size_t bar_start = menu_bar_offset(file, 0);
    for (std::size_t keep = 0; keep < file.size(); ++keep) {
        const Bytes cut(file.begin(), file.begin() + static_cast<std::ptrdiff_t>(keep));
        SCOPED_TRACE("kept " + std::to_string(keep) + " bytes");
        // Panel 0 is complete once the file reaches panel 1; the menu bar is last.
        ASSERT_EQ(panel_error(cut, 0), keep < panel_end ? LoadError::FileReadFailed : LoadError{0});
        ASSERT_EQ(panel_error(cut, 1), keep < bar_start ? LoadError::FileReadFailed : LoadError{0});
        ASSERT_EQ(menu_bar_error(cut, 0), LoadError::FileReadFailed);
        // The fault points into what is left, at the record being read.
        ReaderState state;
        const auto p = decode_panel(state, cut, 1);
        if (p.ok()) continue;
        ASSERT_TRUE(p.fault().offset.has_value());
        // A read runs out at a byte of what is left; a seek goes past its end.
        if (p.fault().problem != "lies past the end of the file") {
            ASSERT_LE(*p.fault().offset, keep);
        }
        if (keep > panel_offset(file, 1)) {
            ASSERT_EQ(p.fault().record.rfind("panel 1", 0), 0u) << p.fault().record;
        }
    }
}

// A damaged file is told in one line that names the record being read and
// the byte where it starts, by the kit's loads and the whole-file reader
// alike.
TEST(ResourceLoad, ADamagedFileIsToldByRecordAndByte) {
    ResourceFile f;
    PanelRecord zero;
    zero.title = "Zero";
    f.panels.push_back(zero);
    PanelRecord panel;
    panel.title = "Panel";
    TextMessageAttributes alpha;
    alpha.text = "Hello";
    ListBoxAttributes list;
    list.item_texts = {std::string("one"), std::string("second")};
    list.item_count = 2;
    list.capacity = 2;
    TextMessageAttributes gamma;
    gamma.text = "World";
    panel.controls = {make_control(ControlType::TextMessage, alpha, std::string("Alpha")),
                      make_control(ControlType::ListBox, list, std::string("Beta")),
                      make_control(ControlType::TextMessage, gamma, std::string("Gamma"))};
    f.panels.push_back(panel);
    f.menu_bars.push_back(sample_menu_bar());
    f.fonts = {std::nullopt, std::vector<std::uint8_t>(10, 7)};
    const Bytes good = written(f);

    // Where the blocks of the texts start: their length comes first.
    const auto block = [&](std::string_view text) { return find_bytes(good, text) - 2; };
    const auto hex = [](std::size_t v) {
        char text[32];
        std::snprintf(text, sizeof text, "0x%zx", v);
        return std::string(text);
    };
    const std::size_t gamma_label = block("Gamma");
    const std::size_t first_control = block("Alpha") - control_record_size;
    struct Case {
        const char* name;
        std::function<void(Bytes&)> damage;
        bool menu_bar;  // else panel 1
        std::string line;
    };
    const Case cases[] = {
        {"cut inside a label", [&](Bytes& b) { b.resize(gamma_label + 4); }, false,
         "zel.uir: panel 1, control 2, byte " + hex(gamma_label) +
             ": the label (6 bytes) runs past the end of the file (FileReadFailed, -20)"},
        {"a label longer than the file", [&](Bytes& b) { set16(b, gamma_label, 0x7FFF); }, false,
         "zel.uir: panel 1, control 2, byte " + hex(gamma_label) +
             ": the label (32767 bytes) runs past the end of the file (FileReadFailed, -20)"},
        {"a control count the file cannot hold", [&](Bytes& b) { b[panel_offset(b, 1) + 1] = 200; }, false,
         "zel.uir: panel 1, byte " + hex(first_control) + ": the control count (200) needs at least 10000 bytes, "
             "and the file holds " + std::to_string(good.size() - first_control) + " more (FileReadFailed, -20)"},
        {"a skipped block of negative length", [&](Bytes& b) { set16(b, gamma_label + 8, 0xFFFE); }, false,
         "zel.uir: panel 1, control 2, byte " + hex(gamma_label + 8) +
             ": the block after the label has a negative length (-2) (FileReadFailed, -20)"},
        {"a list item past the end", [&](Bytes& b) { set16(b, block("second"), 0x4000); }, false,
         "zel.uir: panel 1, control 1, item 1, byte " + hex(block("second")) +
             ": the text (16384 bytes) runs past the end of the file (FileReadFailed, -20)"},
        {"a panel that starts past the end", [&](Bytes& b) { set32(b, get32(b, 8) + 4, 0x100000); }, false,
         "zel.uir: panel 1, byte 0x100000: the panel lies past the end of the file (FileReadFailed, -20)"},
        {"a menu item's text past the end", [&](Bytes& b) { set16(b, block("Muscle directly"), 0x7000); }, true,
         "zel.uir: menu bar 0, menu 0, item 1, byte " + hex(block("Muscle directly")) +
             ": the text (28672 bytes) runs past the end of the file (FileReadFailed, -20)"},
        {"a font past the end", [&](Bytes& b) { set16(b, get32(b, get32(b, 20) + 4), 0x1000); }, false,
         "zel.uir: font table entry 1, byte " + hex(get32(good, get32(good, 20) + 4)) +
             ": the font (4096 bytes) runs past the end of the file (FileReadFailed, -20)"},
        {"a header cut short", [&](Bytes& b) { b.resize(20); }, false,
         "zel.uir: byte 0x0: the header runs past the end of the file (FileReadFailed, -20)"},
        {"a wrong magic word", [&](Bytes& b) { set16(b, 2, 0xB606); }, true,
         "zel.uir: byte 0x2: the magic words are 0xb606 0xf9a2, not 0xb607 0xf9a2 (BadFileMagic, -15)"},
        {"version 6", [&](Bytes& b) { set16(b, 0, 6); }, false,
         "zel.uir: byte 0x0: the version is 6, not 2 to 5 (BadFileVersion, -16)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Bytes file = good;
        c.damage(file);
        ReaderState state;
        ReadFault loaded = c.menu_bar ? decode_menu_bar(state, file, 0).fault() : decode_panel(state, file, 1).fault();
        loaded.file = "zel.uir";
        EXPECT_EQ(describe(loaded), c.line);
        const auto whole = read_resource_file(file, "zel.uir");
        ASSERT_FALSE(whole.ok());
        EXPECT_EQ(describe(whole.fault()), c.line);
    }
}

TEST(ResourceLoad, LoadErrorNames) {
    const std::pair<LoadError, const char*> names[] = {
        {LoadError::DisplayInitFailed, "DisplayInitFailed"},
        {LoadError::NoSystemFont, "NoSystemFont"},
        {LoadError::PopupActive, "PopupActive"},
        {LoadError::OutOfMemory, "OutOfMemory"},
        {LoadError::BadFileMagic, "BadFileMagic"},
        {LoadError::BadFileVersion, "BadFileVersion"},
        {LoadError::FileOpenFailed, "FileOpenFailed"},
        {LoadError::FileReadFailed, "FileReadFailed"},
        {LoadError::ResourceIdOutOfRange, "ResourceIdOutOfRange"},
    };
    for (auto [error, name] : names) EXPECT_EQ(load_error_name(error), name);
}

// --- Shared tables -----------------------------------------------------------

// A font whose byte 126 names offset 130, where its system-font number is.
std::vector<std::uint8_t> system_font(std::uint16_t number, std::size_t size = 140) {
    std::vector<std::uint8_t> f(size, 0x55);
    if (size >= 128) {
        f[126] = 130;
        f[127] = 0;
    }
    if (size >= 132) {
        f[130] = static_cast<std::uint8_t>(number);
        f[131] = static_cast<std::uint8_t>(number >> 8);
    }
    return f;
}

TEST(SharedTables, SystemFontComesFromSlotZeroTheDisplayTableOrTheSearchPath) {
    struct Case {
        const char* name;
        std::optional<std::vector<std::uint8_t>> slot_zero;
        std::vector<DisplayResource> display;
        bool search_path;
        LoadError expected;
        bool slot_zero_filled;
    };
    const Case cases[] = {
        {"slot 0 for this display", system_font(72), {}, false, LoadError{0}, true},
        {"slot 0 for another display is discarded", system_font(16), {}, false, LoadError::NoSystemFont, false},
        {"slot 0 too short for its number", system_font(72, 131), {}, false, LoadError::NoSystemFont, false},
        {"slot 0 shorter than byte 126", system_font(72, 100), {}, true, LoadError{0}, false},
        {"display table entry with this display's tag", std::nullopt, {{3, {}, {1}}, {2, {}, {4, 5}}}, false,
         LoadError{0}, true},
        {"display table entry of another display only", std::nullopt, {{3, {}, {1}}}, false,
         LoadError::NoSystemFont, false},
        {"display table entry of size 0", std::nullopt, {{2, {}, {}}}, true, LoadError{0}, false},
        {"search path", std::nullopt, {}, true, LoadError{0}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ResourceFile f = sample_file();
        f.fonts = {c.slot_zero};
        f.display_resources = c.display;
        const Bytes file = written(f);
        ReaderState state;
        state.system_font_available = [&] { return c.search_path; };
        EXPECT_EQ(panel_error(file, 0, state), c.expected);
        auto r = decode_menu_bar(state, file, 0);
        EXPECT_EQ(r.ok() ? LoadError{0} : r.error(), c.expected);
        EXPECT_EQ(!state.font_slots[0].empty(), c.slot_zero_filled);
        EXPECT_EQ(state.system_font_loaded, c.expected == LoadError{0});
    }
}

TEST(SharedTables, DisplaysWithoutSystemFontIdTakeNoFontFromTheFile) {
    ResourceFile f = sample_file();
    f.display_resources = {{2, {}, {1, 2}}};
    const Bytes file = written(f);
    ReaderState state;
    state.system_font_id = 0;
    EXPECT_EQ(panel_error(file, 0, state), LoadError{0});
    decode_panel(state, file, 0);
    EXPECT_TRUE(state.font_slots[0].empty());
}

TEST(SharedTables, FilledFontSlotsAreNotReplacedByALaterFile) {
    ResourceFile f = sample_file();
    f.fonts = {system_font(72), std::vector<std::uint8_t>{1}, std::nullopt, std::vector<std::uint8_t>{3}};
    ReaderState state;
    state.font_slots[3] = {42};
    ASSERT_TRUE(decode_panel(state, written(f), 0).ok());
    EXPECT_EQ(state.font_slots[0], system_font(72));
    EXPECT_EQ(state.font_slots[1], std::vector<std::uint8_t>{1});
    EXPECT_TRUE(state.font_slots[2].empty());
    EXPECT_EQ(state.font_slots[3], std::vector<std::uint8_t>{42});

    f.fonts = {system_font(72, 150), std::vector<std::uint8_t>{7}};
    ASSERT_TRUE(decode_panel(state, written(f), 0).ok());
    EXPECT_EQ(state.font_slots[0], system_font(72));
    EXPECT_EQ(state.font_slots[1], std::vector<std::uint8_t>{1});
}

TEST(SharedTables, FontTableEntriesBeyondSixteenSlotsAreNotConsulted) {
    ResourceFile f = sample_file();
    f.fonts.assign(17, std::nullopt);
    f.fonts[15] = std::vector<std::uint8_t>{15};
    f.fonts[16] = std::vector<std::uint8_t>{16};
    Bytes file = written(f);
    // Entry 16 points outside the file: it is not read.
    set32(file, get32(file, 20) + 4 * 16, 0xFFFFFF00);
    ReaderState state;
    ASSERT_EQ(panel_error(file, 0, state), LoadError{0});
    decode_panel(state, file, 0);
    EXPECT_EQ(state.font_slots[15], std::vector<std::uint8_t>{15});
}

TEST(SharedTables, ColourSchemeIsTakenOnceAndTheLastOneWins) {
    ResourceFile f = sample_file();
    DisplayResource first, second;
    first.scheme.words[3] = 0x0A0A;
    second.scheme.words[3] = 0x0B0B;
    second.scheme.words[0] = 0x0C0C;
    f.display_resources = {first, {2, {}, {1}}, second};
    ReaderState state;
    ASSERT_TRUE(decode_panel(state, written(f), 0).ok());
    EXPECT_TRUE(state.scheme_taken);
    EXPECT_EQ(state.scheme.words[3], 0x0B0B);
    EXPECT_EQ(state.scheme.words[0], 0x0C0C);

    DisplayResource third;
    third.scheme.words[3] = 0x0D0D;
    f.display_resources = {third};
    ASSERT_TRUE(decode_panel(state, written(f), 0).ok());
    EXPECT_EQ(state.scheme.words[3], 0x0B0B);

    ReaderState program_set;
    program_set.program_screen_colour = 0x0303;
    f.display_resources = {second};
    ASSERT_TRUE(decode_menu_bar(program_set, written(f), 0).ok());
    EXPECT_EQ(program_set.scheme.words[0], 0x0303);
    EXPECT_EQ(program_set.scheme.words[3], 0x0B0B);
}

TEST(SharedTables, WithoutAColourSchemeTheKitsOwnStays) {
    ResourceFile f = sample_file();
    f.display_resources.clear();
    ReaderState state;
    ASSERT_TRUE(decode_panel(state, written(f), 0).ok());
    EXPECT_FALSE(state.scheme_taken);
    EXPECT_EQ(state.scheme, ColourScheme{});
    EXPECT_EQ(state.scheme.at(14), 1);  // the popup title bar
}

TEST(SharedTables, SharedTablesReadBeforeAFailureStayInEffect) {
    ResourceFile f = sample_file();
    Bytes file = written(f);
    file.resize(panel_offset(file, 0) + 10);
    ReaderState state;
    EXPECT_EQ(panel_error(file, 0, {}), LoadError::FileReadFailed);
    decode_panel(state, file, 0);
    EXPECT_TRUE(state.scheme_taken);
    EXPECT_EQ(state.font_slots[1], (std::vector<std::uint8_t>{1, 2, 3}));
}

}  // namespace
}  // namespace endplate::uir::test
