// Panel, control, attribute and menu records read from bytes made by hand,
// so that the reader is checked against the stored layout and not only
// against the writer.

#include <gtest/gtest.h>

#include <cstring>

#include "fixtures.h"

namespace endplate::uir::test {
namespace {

// A file whose only panel (or menu bar) is `body`.
Bytes wrap(const Bytes& body, std::uint16_t version, bool menu_bar = false) {
    Bytes f;
    put16(f, version);
    put16(f, file_magic_1);
    put16(f, file_magic_2);
    put16(f, menu_bar ? 0 : 1);
    put32(f, menu_bar ? 0 : 30);
    put16(f, menu_bar ? 1 : 0);
    put32(f, menu_bar ? 30 : 0);
    put16(f, 0);
    put32(f, 0);
    put16(f, 0);
    put32(f, 0);
    put32(f, 34);
    f.insert(f.end(), body.begin(), body.end());
    return f;
}

void append(Bytes& to, const Bytes& b) { to.insert(to.end(), b.begin(), b.end()); }
Bytes zeros(std::size_t n) { return Bytes(n, 0); }
void put_f64(Bytes& b, std::size_t at, double v) {
    std::uint64_t u;
    std::memcpy(&u, &v, 8);
    for (int i = 0; i < 8; ++i) b.at(at + static_cast<std::size_t>(i)) = static_cast<std::uint8_t>(u >> (8 * i));
}

// A panel record with `controls` controls, followed by its title and an
// empty skipped block.
Bytes panel_head(std::uint8_t controls, std::int16_t left = 100, std::int16_t top = 100, std::int16_t width = 5000,
                 std::int16_t height = 5000) {
    Bytes p = zeros(58);
    p[1] = controls;
    set16(p, 4, static_cast<std::uint16_t>(left));
    set16(p, 6, static_cast<std::uint16_t>(top));
    set16(p, 8, static_cast<std::uint16_t>(width));
    set16(p, 10, static_cast<std::uint16_t>(height));
    set32(p, 30, 0xDEADBEEF);  // a pointer placeholder: never used
    put_block(p, "Panel");
    put16(p, 0);
    return p;
}

// A control record with its label block and an empty skipped block.
Bytes control_head(std::uint16_t type, std::int16_t id, const char* label = "L", std::int16_t x = 1000,
                   std::int16_t y = 2000) {
    Bytes c = zeros(46);
    set16(c, 0, type);
    set16(c, 2, static_cast<std::uint16_t>(x / 2));
    set16(c, 4, static_cast<std::uint16_t>(y / 2));
    set16(c, 6, static_cast<std::uint16_t>(x));
    set16(c, 8, static_cast<std::uint16_t>(y));
    set16(c, 16, static_cast<std::uint16_t>(id));
    set32(c, 26, 0x12345678);
    if (label) {
        put_block(c, label);
    } else {
        put16(c, 0);
    }
    put16(c, 0);
    return c;
}

Bytes text_message(const char* text) {
    Bytes m = zeros(10);
    m[0] = 1;
    set16(m, 2, 0x0F0E);
    set16(m, 4, 4);
    put_block(m, text);
    return m;
}

Result<LoadedPanel> read(const Bytes& file, std::string_view path = "zel.uir") {
    ReaderState state;
    return decode_panel(state, file, 0, path);
}

template <class T>
const T& attrs(const LoadedPanel& p, std::size_t i) {
    return std::get<T>(p.panel.controls.at(i).attributes);
}

TEST(RecordLayout, ItemsPicturesAndTextsAreReadInStoredOrder) {
    Bytes body = panel_head(4);
    // A String slide: value and label blocks alternate, no 14-byte entries.
    append(body, control_head(3, 0, "Slide"));
    Bytes slide = zeros(26);
    slide[0] = 3;
    slide[3] = 1;
    slide[7] = 2;
    set16(slide, 8, 0x0F04);
    put_block(slide, "v1");
    put_block(slide, "L1");
    put_block(slide, "v2");
    put16(slide, 0);
    append(body, slide);
    // An Integer ring: a 14-byte entry, then the label block.
    append(body, control_head(4, 1, "Ring"));
    Bytes ring = zeros(42);
    ring[6] = 5;
    ring[7] = 1;
    Bytes entry = zeros(14);
    set16(entry, 0, 7);
    set32(entry, 2, 0xAAAAAAAA);
    set16(entry, 6, static_cast<std::uint16_t>(-5));
    append(ring, entry);
    put_block(ring, "R1");
    append(body, ring);
    // A picture: the image follows the record and is skipped by its length.
    append(body, control_head(11, 2, nullptr));
    Bytes picture = zeros(16);
    set32(picture, 0, 0xBBBBBBBB);
    set16(picture, 4, 3);
    set16(picture, 6, 4);
    set32(picture, 8, 0xCCCCCCCC);
    set32(picture, 12, 5);
    for (char ch : std::string("IMAGE")) picture.push_back(static_cast<std::uint8_t>(ch));
    append(body, picture);
    // A text message whose stored control_id is wrong and that has no label.
    append(body, control_head(8, 9, nullptr));
    append(body, text_message("after"));
    const Bytes file = wrap(body, 5);

    auto p = read(file, "dir/zel.uir  ");
    ASSERT_TRUE(p.ok()) << load_error_name(p.error());
    ASSERT_EQ(p->panel.controls.size(), 4u);
    EXPECT_EQ(p->panel.title, "Panel");

    const auto& s = attrs<SlideAttributes>(*p, 0);
    EXPECT_EQ(s.data_type, DataType::String);
    EXPECT_EQ(s.state, 1);
    EXPECT_EQ(s.marker_colour, 0x0F04);
    ASSERT_EQ(s.items.size(), 2u);
    EXPECT_EQ(s.items[0].item_value.text, "v1");
    EXPECT_EQ(s.items[0].item_label, "L1");
    EXPECT_EQ(s.items[1].item_value.text, "v2");
    EXPECT_EQ(s.items[1].item_label, std::nullopt);

    const auto& r = attrs<RingAttributes>(*p, 1);
    EXPECT_EQ(r.visible_width, 5);
    ASSERT_EQ(r.items.size(), 1u);
    EXPECT_EQ(r.items[0].reserved_0, 7);
    EXPECT_EQ(r.items[0].item_value.as_integer(), -5);
    EXPECT_EQ(r.items[0].item_label, "R1");

    const auto& pic = attrs<PictureAttributes>(*p, 2);
    EXPECT_EQ(p->panel.controls[2].label, std::nullopt);
    EXPECT_EQ(pic.image_path, "dir/zel.uir");
    EXPECT_EQ(pic.image_width, 3);
    EXPECT_EQ(pic.image_height, 4);
    EXPECT_EQ(pic.image_length, 5u);
    EXPECT_EQ(pic.image_position, find_bytes(file, "IMAGE"));
    auto image = picture_data(file, pic);
    ASSERT_TRUE(image.ok());
    EXPECT_EQ(std::string(image->begin(), image->end()), "IMAGE");

    const auto& m = attrs<TextMessageAttributes>(*p, 3);
    EXPECT_EQ(m.text, "after");
    EXPECT_EQ(m.text_colour, 0x0F0E);
    EXPECT_EQ(m.font, 4);
    for (std::size_t i = 0; i < 4; ++i) EXPECT_EQ(p->panel.controls[i].control_id, static_cast<std::int16_t>(i));
}

TEST(RecordLayout, PanelFlagsAreForcedAndFocusCleared) {
    Bytes body = panel_head(0);
    set16(body, 2, 0xFFFF);
    set16(body, 24, 3);
    auto p = read(wrap(body, 5));
    ASSERT_TRUE(p.ok());
    EXPECT_EQ(p->panel.panel_flags, 0xFFFF & ~(panel_visible | panel_active | panel_popup | panel_converted));
    EXPECT_EQ(p->panel.focus_control, -1);
    EXPECT_TRUE(p->panel.controls.empty());
    set16(body, 2, 0);
    p = read(wrap(body, 5));
    EXPECT_EQ(p->panel.panel_flags, panel_enabled);
}

TEST(RecordLayout, TextBlocksAreReadUpToTheirFirstZero) {
    struct Case {
        const char* name;
        Bytes block;  // length word and contents
        BlockText expected;
    };
    const Case cases[] = {
        {"absent", {0, 0}, std::nullopt},
        {"only the terminator", {1, 0, 0}, std::string()},
        {"no terminator: the whole block", {3, 0, 'A', 'B', 'C'}, std::string("ABC")},
        {"bytes after the terminator", {5, 0, 'A', 'B', 0, 'C', 'D'}, std::string("AB")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Bytes body = zeros(58);
        append(body, c.block);
        put16(body, 0);
        auto p = read(wrap(body, 5));
        ASSERT_TRUE(p.ok());
        EXPECT_EQ(p->panel.title, c.expected);
    }
}

TEST(RecordLayout, SkippedBlocksAreSkippedForwardOnly) {
    struct Case {
        const char* name;
        std::uint16_t length;
        std::size_t present;  // bytes of content in the file
        LoadError expected;
    };
    const Case cases[] = {
        {"contents skipped", 3, 3, LoadError{0}},
        {"longest skip", 0x7FFF, 0x7FFF, LoadError{0}},
        {"negative length", 0x8000, 0x8000, LoadError::FileReadFailed},
        {"negative length -1", 0xFFFF, 0, LoadError::FileReadFailed},
        {"past the end", 10, 9, LoadError::FileReadFailed},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Bytes body = zeros(58);
        put_block(body, "T");
        put16(body, c.length);
        body.resize(body.size() + c.present, 'x');
        auto p = read(wrap(body, 5));
        EXPECT_EQ(p.ok() ? LoadError{0} : p.error(), c.expected);
    }
}

// An entry control record of the version's size, followed by a text message
// that must be read right after it.
TEST(RecordVersions, EntryControlsStoreFiftyBytesBeforeVersionFour) {
    for (std::uint16_t version = 2; version <= 5; ++version) {
        SCOPED_TRACE(version);
        Bytes body = panel_head(2);
        append(body, control_head(1, 0));
        Bytes entry = zeros(version <= 3 ? 50 : 54);
        entry[0] = 3;  // String
        entry[4] = 8;
        entry[5] = 12;
        set16(entry, 48, limit_empty_valid);
        if (version >= 4) set32(entry, 50, 0xEEEEEEEE);
        put_block(entry, "abc");
        append(body, entry);
        append(body, control_head(8, 1));
        append(body, text_message("next"));
        auto p = read(wrap(body, version));
        ASSERT_TRUE(p.ok()) << load_error_name(p.error());
        const auto& e = attrs<EntryAttributes>(*p, 0);
        EXPECT_EQ(e.max_length, 12);
        EXPECT_EQ(e.visible_width, 8);
        EXPECT_EQ(e.limit_flags, limit_empty_valid);
        EXPECT_EQ(e.default_value.text, "abc");
        EXPECT_EQ(e.text_buffer.size(), 12u);
        EXPECT_EQ(attrs<TextMessageAttributes>(*p, 1).text, "next");
    }
}

TEST(RecordVersions, ListBoxesStoreSeventyFourBytesBeforeVersionFour) {
    struct Case {
        const char* name;
        std::uint16_t version;
        std::int16_t item_count;
        std::int16_t capacity;
        LoadError expected;
        std::int16_t read_capacity;
    };
    const Case cases[] = {
        {"version 3", 3, 2, 4, LoadError{0}, 4},
        {"version 4", 4, 2, 4, LoadError{0}, 4},
        {"more items than slots: the slots grow", 5, 2, 1, LoadError{0}, 2},
        {"no items", 5, 0, 0, LoadError{0}, 0},
        {"negative item count", 5, -1, 4, LoadError::FileReadFailed, 0},
        {"negative capacity", 5, 0, -4, LoadError::FileReadFailed, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Bytes body = panel_head(2);
        append(body, control_head(10, 0));
        Bytes list = zeros(c.version <= 3 ? 74 : 78);
        list[0] = 3;
        set16(list, 2, static_cast<std::uint16_t>(c.item_count));
        set16(list, 4, static_cast<std::uint16_t>(c.capacity));
        set16(list, 8, 1);
        set16(list, 72, 0x7272);
        if (c.version >= 4) set32(list, 74, 0x11223344);
        for (int i = 0; i < c.item_count; ++i) put_block(list, std::string(1, static_cast<char>('a' + i)));
        append(body, list);
        append(body, control_head(8, 1));
        append(body, text_message("next"));
        auto p = read(wrap(body, c.version));
        ASSERT_EQ(p.ok() ? LoadError{0} : p.error(), c.expected);
        if (!p.ok()) continue;
        const auto& l = attrs<ListBoxAttributes>(*p, 0);
        EXPECT_EQ(l.item_count, c.item_count);
        EXPECT_EQ(l.capacity, c.read_capacity);
        ASSERT_EQ(l.item_texts.size(), static_cast<std::size_t>(c.read_capacity));
        if (c.item_count > 1) {
            EXPECT_EQ(l.item_texts[1], "b");
        }
        EXPECT_EQ(l.selected_item, 1);
        EXPECT_EQ(l.reserved_72, 0x7272);
        EXPECT_EQ(l.reserved_74, c.version >= 4 ? 0x11223344u : 0u);
        EXPECT_EQ(attrs<TextMessageAttributes>(*p, 1).text, "next");
    }
}

// A strip chart of version 4 (172-byte record) or 5 (524 bytes).
Bytes strip_chart_control(std::uint16_t version, std::uint16_t trace_count = 2, std::uint16_t point_count = 50) {
    Bytes c = control_head(15, 0);
    Bytes g = zeros(524);
    set16(g, 0, 0);  // the loader sets the type
    set16(g, 10, 3);
    set16(g, 12, 4500);
    set16(g, 14, 3000);
    set16(g, 16, 0x000E);
    set16(g, 26, 0x0707);
    set16(g, 44, axis_grid | axis_tick_labels);
    set16(g, 46, 5);
    put_f64(g, 60, 1.5);
    set16(g, 106, 4);
    put_f64(g, 128, 50.0);
    g[172] = graph_plots_not_kept;
    g[173] = 0x73;
    g[174] = 12;  // more cursors than the kit has
    g[175] = 11;
    set16(g, 210, 1);         // cursors[1].cursor_mode
    put_f64(g, 216, 2.5);     // cursors[1].x_value
    set16(g, 236, 0x0F0E);    // cursors[1].cursor_colour
    set16(g, 176 + 9 * 34 + 32, 77);  // cursors[9].point_index
    if (version <= 4) g.resize(172);
    append(c, g);
    put_block(c, "T");
    put16(c, 0);
    put_block(c, "mV");
    Bytes s = zeros(72);
    s[6] = chart_sweep_mode | chart_empty;
    set16(s, 8, 200);  // newest_point beyond the buffer
    set16(s, 10, 3);
    set16(s, 12, point_count);
    set16(s, 14, trace_count);
    put_f64(s, 20, 0.25);
    put_f64(s, 30, 1.5);
    s[71] = 0x71;
    append(c, s);
    for (std::uint16_t i = 0; i < trace_count; ++i) {
        Bytes t = zeros(8);
        set16(t, 0, 0x0F0E);
        t[2] = static_cast<std::uint8_t>(1 + i % 2);
        t[3] = 4;
        set32(t, 4, 0x99999999);
        append(c, t);
    }
    return c;
}

TEST(RecordVersions, GraphTailsOfVersionsFourAndFive) {
    for (std::uint16_t version : {4, 5}) {
        SCOPED_TRACE(version);
        Bytes body = panel_head(2);
        append(body, strip_chart_control(version));
        append(body, control_head(8, 1));
        append(body, text_message("next"));
        auto p = read(wrap(body, version));
        ASSERT_TRUE(p.ok()) << load_error_name(p.error());
        const auto& g = attrs<StripChartAttributes>(*p, 0);
        EXPECT_EQ(g.control_type, 15);
        EXPECT_EQ(g.tick_label_font, 3);
        EXPECT_EQ(g.graph_width, 4500);
        EXPECT_EQ(g.graph_height, 3000);
        EXPECT_EQ(g.title_colour, 0x000E);
        EXPECT_EQ(g.graph_colour, 0x0707);
        EXPECT_EQ(g.x_axis.axis_flags, axis_grid | axis_tick_labels);
        EXPECT_EQ(g.x_axis.divisions, 5);
        EXPECT_EQ(g.x_axis.minimum, 1.5);
        EXPECT_EQ(g.y_axis.divisions, 4);
        EXPECT_EQ(g.y_axis.maximum, 50.0);
        EXPECT_EQ(g.title, "T");
        EXPECT_EQ(g.x_axis.axis_name, std::nullopt);
        EXPECT_EQ(g.y_axis.axis_name, "mV");
        if (version == 5) {
            EXPECT_EQ(g.graph_flags, graph_plots_not_kept);
            EXPECT_EQ(g.reserved_173, 0x73);
            EXPECT_EQ(g.cursor_count, 10);  // clamped to the kit's ten
            EXPECT_EQ(g.active_cursor, 0);  // beyond the cursors
            EXPECT_EQ(g.cursors[1].cursor_mode, 1);
            EXPECT_EQ(g.cursors[1].x_value, 2.5);
            EXPECT_EQ(g.cursors[1].cursor_colour, 0x0F0E);
            EXPECT_EQ(g.cursors[9].point_index, 77);
        } else {
            EXPECT_EQ(g.graph_flags, 0);
            EXPECT_EQ(g.cursor_count, 0);
            EXPECT_EQ(g.cursors[1].cursor_mode, 0);
            EXPECT_EQ(g.cursors[9].point_index, 0);
        }
        ASSERT_TRUE(g.strip_chart.has_value());
        const auto& s = *g.strip_chart;
        EXPECT_EQ(s.chart_flags, chart_sweep_mode | chart_empty);
        EXPECT_EQ(s.newest_point, 0);  // buffer indices stay inside the buffers
        EXPECT_EQ(s.oldest_point, 3);
        EXPECT_EQ(s.point_count, 50);
        EXPECT_EQ(s.scroll_remainder, 0.25);
        EXPECT_EQ(s.point_pixels, 1.5);
        EXPECT_EQ(s.reserved_42[29], 0x71);
        ASSERT_EQ(s.traces.size(), 2u);
        EXPECT_EQ(s.traces[0].trace_style, 1);
        EXPECT_EQ(s.traces[1].trace_style, 2);
        EXPECT_EQ(s.traces[1].marker_shape, 4);
        EXPECT_EQ(s.traces[1].point_rows, std::vector<std::int16_t>(50, no_point_row));
        EXPECT_EQ(attrs<TextMessageAttributes>(*p, 1).text, "next");
    }
}

TEST(RecordLimits, TraceBuffersBeyondTheLoadLimitAreOutOfMemory) {
    struct Case {
        const char* name;
        std::uint16_t traces;
        std::uint16_t points;
        LoadError expected;
    };
    const Case cases[] = {
        {"within the limit", 100, 65535, LoadError{0}},
        {"beyond the limit", 1000, 65535, LoadError::OutOfMemory},
        {"more traces than the file holds", 65535, 1, LoadError::FileReadFailed},
        {"no points", 3, 0, LoadError{0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Bytes body = panel_head(1);
        Bytes chart = strip_chart_control(5, c.traces, c.points);
        if (c.expected == LoadError::FileReadFailed) chart.resize(chart.size() - 8 * c.traces + 8 * 10);
        append(body, chart);
        auto p = read(wrap(body, 5));
        EXPECT_EQ(p.ok() ? LoadError{0} : p.error(), c.expected);
    }
}

TEST(RecordLimits, PicturesReachingPastTheEndAreReadFailures) {
    for (std::uint32_t length : {6u, 0x7FFFFFFFu, 0xFFFFFFFFu}) {
        SCOPED_TRACE(length);
        Bytes body = panel_head(1);
        append(body, control_head(11, 0));
        Bytes picture = zeros(16);
        set32(picture, 12, length);
        append(body, picture);
        body.resize(body.size() + 5, 0x0A);
        auto p = read(wrap(body, 5));
        EXPECT_EQ(p.ok() ? LoadError{0} : p.error(), LoadError::FileReadFailed);
    }
    PictureAttributes outside;
    outside.image_position = 10;
    outside.image_length = 0xFFFFFFF8u;
    const Bytes file(20, 0);
    EXPECT_FALSE(picture_data(file, outside).ok());
}

TEST(RecordLimits, CountsAreCheckedAgainstTheFileBeforeAllocating) {
    struct Case {
        const char* name;
        Bytes body;
        bool menu_bar;
    };
    Bytes many_controls = panel_head(255);
    append(many_controls, control_head(13, 0));
    Bytes many_items = panel_head(1);
    append(many_items, control_head(3, 0));
    Bytes slide = zeros(26);
    slide[7] = 255;
    append(many_items, slide);
    Bytes many_menus = zeros(24);
    many_menus[1] = 255;
    put16(many_menus, 0);
    const Case cases[] = {
        {"255 controls, one present", many_controls, false},
        {"255 slide items, none present", many_items, false},
        {"255 menus, none present", many_menus, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Bytes file = wrap(c.body, 5, c.menu_bar);
        ReaderState state;
        auto e = c.menu_bar ? decode_menu_bar(state, file, 0).error() : decode_panel(state, file, 0).error();
        EXPECT_EQ(e, LoadError::FileReadFailed);
    }
}

TEST(RecordLayout, TextBoxesStartWithNoLines) {
    Bytes body = panel_head(1);
    append(body, control_head(12, 0));
    Bytes box = zeros(24);
    box[0] = 3;  // the file claims three lines
    box[1] = 6;
    box[2] = 40;
    set16(box, 4, 1);
    append(body, box);
    auto p = read(wrap(body, 5));
    ASSERT_TRUE(p.ok());
    const auto& b = attrs<TextBoxAttributes>(*p, 0);
    EXPECT_EQ(b.line_count, 0);
    EXPECT_TRUE(b.lines.empty());
    EXPECT_EQ(b.row_count, 6);
    EXPECT_EQ(b.visible_width, 40);
    EXPECT_EQ(b.scroll_pending, 1);
}

TEST(RecordLayout, DecorationsAndUnknownTypesReadNoAttributes) {
    Bytes body = panel_head(3);
    append(body, control_head(13, 0));
    append(body, control_head(0, 1));
    append(body, control_head(99, 2, "odd"));
    auto p = read(wrap(body, 5));
    ASSERT_TRUE(p.ok());
    EXPECT_TRUE(std::holds_alternative<DecorationAttributes>(p->panel.controls[0].attributes));
    EXPECT_TRUE(std::holds_alternative<std::monostate>(p->panel.controls[1].attributes));
    EXPECT_TRUE(std::holds_alternative<std::monostate>(p->panel.controls[2].attributes));
    EXPECT_EQ(p->panel.controls[2].label, "odd");
}

TEST(RecordVersions, VersionTwoScalesCoordinatesAndSaturates) {
    struct Case {
        const char* name;
        std::int16_t left, top, width;
        std::int16_t control_x;
        std::int16_t bar_height;
        std::int16_t graph_width;
        // expected
        std::int16_t left2, top2, width2, control_x2, bar_height2, graph_width2;
    };
    const Case cases[] = {
        {"ordinary", 25, 30, 50, 1250, 30, 45, 2500, 3000, 5000, 2500, 3000, 4500},
        {"negative panel position is not scaled", -1, -7, 50, -10, -3, 45, -1, -7, 5000, -20, -300, 4500},
        {"overflow saturates", 400, 328, 328, 20000, 400, -400, 32767, 32767, 32767, 32767, 32767, -32768},
        {"negative overflow saturates", 0, 0, -400, -20000, -400, 0, 0, 0, -32768, -32768, -32768, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Bytes body = panel_head(3, c.left, c.top, c.width, 10);
        append(body, control_head(8, 0, "L", c.control_x, 40));
        append(body, text_message("m"));
        append(body, control_head(7, 1));
        Bytes bar = zeros(84);
        set16(bar, 6, static_cast<std::uint16_t>(c.bar_height));
        put16(bar, 0);
        put16(bar, 0);
        append(body, bar);
        Bytes graph = control_head(14, 2);
        Bytes g = zeros(172);
        set16(g, 12, static_cast<std::uint16_t>(c.graph_width));
        set16(g, 14, 30);
        append(graph, g);
        for (int i = 0; i < 3; ++i) put16(graph, 0);
        append(body, graph);
        auto p = read(wrap(body, 2));
        ASSERT_TRUE(p.ok()) << load_error_name(p.error());
        EXPECT_EQ(p->panel.left, c.left2);
        EXPECT_EQ(p->panel.top, c.top2);
        EXPECT_EQ(p->panel.width, c.width2);
        EXPECT_EQ(p->panel.height, 1000);
        EXPECT_EQ(p->panel.controls[0].control_x, c.control_x2);
        EXPECT_EQ(p->panel.controls[0].control_y, 80);
        EXPECT_EQ(p->panel.controls[0].label_x, static_cast<std::int16_t>((c.control_x / 2) * 2));
        EXPECT_EQ(attrs<NumericBarAttributes>(*p, 1).bar_height, c.bar_height2);
        EXPECT_EQ(attrs<GraphAttributes>(*p, 2).graph_width, c.graph_width2);
        EXPECT_EQ(attrs<GraphAttributes>(*p, 2).graph_height, 3000);

        // The same bytes as version 3 are not scaled.
        Bytes v3 = wrap(body, 3);
        auto q = read(v3);
        ASSERT_TRUE(q.ok());
        EXPECT_EQ(q->panel.width, c.width);
        EXPECT_EQ(q->panel.controls[0].control_x, c.control_x);
    }
}

TEST(MenuBarLayout, MenusAndItemsAreReadInStoredOrder) {
    Bytes body = zeros(24);
    body[1] = 2;
    set16(body, 6, 0x0707);
    set16(body, 8, 0x0001);
    set16(body, 10, 0x0002);
    set32(body, 12, 0xFFFFFFFF);
    put16(body, 3);  // a skipped block with contents
    body.insert(body.end(), {'a', 'b', 'c'});
    Bytes menu = zeros(42);
    menu[4] = 1;
    menu[5] = menu_enabled;
    set16(menu, 6, static_cast<std::uint16_t>(-3));
    set16(menu, 12, 0x0921);
    set32(menu, 38, 0xCAFEBABE);
    append(body, menu);
    put_block(body, "File");
    put16(body, 0);
    Bytes item = zeros(24);
    item[4] = item_enabled | (1 << 2);
    item[5] = 0x77;
    set16(item, 6, 5);
    set16(item, 12, 0x0910);
    set16(item, 14, 3);
    append(body, item);
    put_block(body, "Quit");
    put16(body, 2);
    body.insert(body.end(), {'z', 'z'});
    Bytes empty_menu = zeros(42);
    set16(empty_menu, 6, 42);
    append(body, empty_menu);
    put16(body, 0);
    put16(body, 0);

    ReaderState state;
    auto bar = decode_menu_bar(state, wrap(body, 5, true), 0);
    ASSERT_TRUE(bar.ok()) << load_error_name(bar.error());
    EXPECT_EQ(bar->bar_colour, 0x0707);
    EXPECT_EQ(bar->text_colour, 0x0001);
    EXPECT_EQ(bar->outline_colour, 0x0002);
    ASSERT_EQ(bar->menus.size(), 2u);
    const auto& m = bar->menus[0];
    EXPECT_EQ(m.title, "File");
    EXPECT_EQ(m.menu_flags, menu_enabled);
    EXPECT_EQ(m.command_id, -3);
    EXPECT_EQ(m.mnemonic, 0x0921);
    EXPECT_EQ(m.reserved_38, 0xCAFEBABEu);
    ASSERT_EQ(m.items.size(), 1u);
    EXPECT_EQ(m.items[0].text, "Quit");
    EXPECT_TRUE(item_has_separator(m.items[0].item_flags));
    EXPECT_EQ(m.items[0].reserved_5, 0x77);
    EXPECT_EQ(m.items[0].command_id, 5);
    EXPECT_EQ(m.items[0].mnemonic, 0x0910);
    EXPECT_EQ(m.items[0].shortcut, 3);
    EXPECT_EQ(bar->menus[1].title, std::nullopt);
    EXPECT_EQ(bar->menus[1].command_id, 42);
    EXPECT_TRUE(bar->menus[1].items.empty());
}

}  // namespace
}  // namespace endplate::uir::test
