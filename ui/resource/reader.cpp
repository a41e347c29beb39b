#include "ui/resource/reader.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <filesystem>
#include <limits>

#include "ui/resource/binary_fields.h"
#include "ui/resource/byte_io.h"
#include "ui/resource/decoder.h"
#include "ui/resource/regular_file.h"

namespace endplate::uir {

namespace {

// Clamps instead of wrapping round: a version 2 width of 400 times 100 is 40000 and becomes 32767.
// The scaled unit is 1/10000 of the extent, the one to_pixels divides by.
std::int16_t saturate16(long v) {
    return static_cast<std::int16_t>(std::clamp<long>(v, std::numeric_limits<std::int16_t>::min(),
                                                       std::numeric_limits<std::int16_t>::max()));
}

// Version 2 stores panel geometry in hundredths and control positions in
// 1/5000 of the extent. Values beyond 16 bits saturate.
std::int16_t scale(std::int16_t v, int factor) { return saturate16(long{v} * factor); }

// A text as the kit sees it: the characters up to the first zero, or the
// whole block when it holds none.
std::string block_text(std::span<const std::uint8_t> bytes) {
    auto end = std::find(bytes.begin(), bytes.end(), std::uint8_t{0});
    return std::string(bytes.begin(), end);
}

// The slot-0 font belongs to this display when the 16-bit number at the
// offset named by the word at byte 126 is the display's system-font number.
bool system_font_matches(std::span<const std::uint8_t> data, int system_font_number) {
    if (data.size() < 128) return false;
    std::size_t at = data[126] | (data[127] << 8);
    if (at + 2 > data.size()) return false;
    int number = data[at] | (data[at + 1] << 8);
    return number == system_font_number;
}

// Slot 0 can count as filled with no bytes in it, when the display supplies the system font
// itself; the flag stands for that case.
bool slot_filled(const ReaderState& state, std::size_t slot) {
    if (slot == 0 && state.system_font_loaded) return true;
    return !state.font_slots[slot].empty();
}

}  // namespace

// --- Decoder -----------------------------------------------------------------

Status AllocationBudget::take(std::uint64_t bytes) {
    if (bytes > left_)
        return fault_of(LoadError::OutOfMemory, {},
                        "would take " + std::to_string(bytes) + " bytes, more than the " +
                            std::to_string(left_) + " a load may still allocate");
    left_ -= static_cast<std::size_t>(bytes);
    return Done{};
}

Result<BlockText> Decoder::kept_block() {
    const std::size_t at = r.position();
    auto length = r.u16();
    if (!length) return past_the_end(at);
    if (*length == 0) return BlockText{};
    auto bytes = r.take(*length);
    if (!bytes) {
        ReadFault f = past_the_end(at);
        f.problem = "(" + std::to_string(*length) + " bytes) runs past the end of the file";
        return f;
    }
    return BlockText{block_text(*bytes)};
}

Status Decoder::skip_block() {
    const std::size_t at = r.position();
    auto length = r.u16();
    if (!length) return past_the_end(at);
    // The length of a skipped block is taken as signed: never seek backwards.
    auto signed_length = static_cast<std::int16_t>(*length);
    if (signed_length < 0) {
        ReadFault f = past_the_end(at);
        f.problem = "has a negative length (" + std::to_string(signed_length) + ")";
        return f;
    }
    if (!r.skip(static_cast<std::uint64_t>(signed_length))) {
        ReadFault f = past_the_end(at);
        f.problem = "(" + std::to_string(signed_length) + " bytes) runs past the end of the file";
        return f;
    }
    return Done{};
}

Status Decoder::need(std::uint64_t count, std::uint64_t bytes_each) {
    if (count * bytes_each > r.remaining()) {
        ReadFault f = past_the_end(r.position());
        f.problem = "(" + std::to_string(count) + ") needs at least " + std::to_string(count * bytes_each) +
                    " bytes, and the file holds " + std::to_string(r.remaining()) + " more";
        return f;
    }
    return Done{};
}

template <class T>
Status Decoder::record(T& rec, std::size_t stored_size, std::size_t memory_size) {
    UIR_TRY(buffer, r.record(stored_size, memory_size));
    RecordIn in(buffer);
    BinaryFieldsIn fields(in);
    // The same full layout is walked for every version; fields past the stored part read as zero.
    visit_fields(fields, rec);
    assert(in.position() == memory_size);
    return Done{};
}

Status Decoder::items(std::vector<ItemEntry>& items, std::size_t count, DataType type) {
    // Non-String items store 14 bytes and a block; String items two blocks.
    UIR_CHECK(need(count, type == DataType::String ? 4 : item_entry_size + 2).named("the item count"));
    items.assign(count, ItemEntry{});
    for (std::size_t i = 0; i < items.size(); ++i) {
        UIR_CHECK(item(items[i], type).in("item", i));
    }
    return Done{};
}

Status Decoder::item(ItemEntry& item, DataType type) {
    if (type == DataType::String) {
        UIR_TRY(value, kept_block().named("the value"));
        item.item_value.text = std::move(value);
    } else {
        UIR_TRY(buffer, r.record(item_entry_size, item_entry_size).named("the record"));
        RecordIn in(buffer);
        BinaryFieldsIn fields(in);
        visit_fields(fields, item, type);
    }
    UIR_TRY(label, kept_block().named("the label"));
    item.item_label = std::move(label);
    return Done{};
}

Status Decoder::graph(GraphAttributes& g, std::uint16_t type) {
    UIR_CHECK(record(g, attribute_stored_size(type, version), attribute_memory_size(type))
                  .named("the attribute record"));
    g.control_type = type;
    if (version == 2) {
        g.graph_width = scale(g.graph_width, 100);
        g.graph_height = scale(g.graph_height, 100);
    }
    // The kit has ten cursors.
    g.cursor_count = std::min<std::uint8_t>(g.cursor_count, 10);
    if (g.active_cursor >= g.cursor_count) g.active_cursor = 0;
    for (auto& c : g.cursors) c.attached_plot = -1;
    UIR_TRY(title, kept_block().named("the title"));
    g.title = std::move(title);
    UIR_TRY(x_name, kept_block().named("the x axis name"));
    g.x_axis.axis_name = std::move(x_name);
    UIR_TRY(y_name, kept_block().named("the y axis name"));
    g.y_axis.axis_name = std::move(y_name);
    if (type != 15) return Done{};

    StripChartRecord chart;
    UIR_CHECK(record(chart, strip_chart_record_size, strip_chart_record_size).named("the strip chart record"));
    UIR_CHECK(need(chart.trace_count, trace_entry_size).named("the trace count"));
    UIR_CHECK(budget.take(std::uint64_t{chart.trace_count} * chart.point_count * sizeof(std::int16_t))
                  .named("the trace buffers"));
    chart.traces.assign(chart.trace_count, TraceEntry{});
    for (std::size_t i = 0; i < chart.traces.size(); ++i) {
        auto& trace = chart.traces[i];
        UIR_CHECK(record(trace, trace_entry_size, trace_entry_size).named("the record").in("trace", i));
        trace.point_rows.assign(chart.point_count, no_point_row);
    }
    // Buffer indices always name a slot of the trace buffers.
    if (chart.newest_point >= chart.point_count) chart.newest_point = 0;
    if (chart.oldest_point >= chart.point_count) chart.oldest_point = 0;
    g.strip_chart = std::move(chart);
    return Done{};
}

Status Decoder::attributes(ControlRecord& control) {
    const std::uint16_t type = control.control_type;
    Status status = Done{};
    with_attributes_of_type(control.attributes, type, [&](auto& a) {
        using T = std::decay_t<decltype(a)>;
        if constexpr (std::is_base_of_v<GraphAttributes, T>) {
            status = graph(a, type);
        } else {
            status = record(a, attribute_stored_size(type, version), attribute_memory_size(type))
                         .named("the attribute record");
            if (status.ok()) status = tail(a);
        }
    });
    return status;
}

Status Decoder::tail(EntryAttributes& a) {
    UIR_CHECK(budget.take(std::size_t{a.max_length} + 1).named("the text buffer"));
    a.text_buffer.assign(a.max_length, '\0');
    if (a.data_type == DataType::String) {
        UIR_TRY(text, kept_block().named("the default value"));
        a.default_value.text = std::move(text);
    }
    return Done{};
}

Status Decoder::tail(BinarySwitchAttributes& a) {
    UIR_TRY(on_label, kept_block().named("the on label"));
    a.on_label = std::move(on_label);
    UIR_TRY(off_label, kept_block().named("the off label"));
    a.off_label = std::move(off_label);
    if (a.data_type == DataType::String) {
        UIR_TRY(on_value, kept_block().named("the on value"));
        a.on_value.text = std::move(on_value);
        UIR_TRY(off_value, kept_block().named("the off value"));
        a.off_value.text = std::move(off_value);
    }
    return Done{};
}

Status Decoder::tail(SlideAttributes& a) { return items(a.items, a.item_count, a.data_type); }
Status Decoder::tail(RingAttributes& a) { return items(a.items, a.item_count, a.data_type); }

Status Decoder::tail(NumericBarAttributes& a) {
    if (version == 2) a.bar_height = scale(a.bar_height, 100);
    UIR_TRY(bottom, kept_block().named("the bottom label"));
    a.bottom_label = std::move(bottom);
    UIR_TRY(top, kept_block().named("the top label"));
    a.top_label = std::move(top);
    return Done{};
}

Status Decoder::tail(TextMessageAttributes& a) {
    UIR_TRY(text, kept_block().named("the text"));
    a.text = std::move(text);
    return Done{};
}

Status Decoder::tail(ListBoxAttributes& a) {
    // Negative counts have no meaning; a list never holds more items than
    // it has slots, so the slots grow to the items the file supplies.
    if (a.item_count < 0 || a.capacity < 0) {
        const bool count = a.item_count < 0;
        ReadFault f = fault_of(LoadError::FileReadFailed, count ? "the item count" : "the capacity",
                               "is negative (" + std::to_string(count ? a.item_count : a.capacity) + ")");
        f.offset = r.position();
        return f;
    }
    UIR_CHECK(need(static_cast<std::uint64_t>(a.item_count), 2).named("the item count"));
    if (a.capacity < a.item_count) a.capacity = a.item_count;
    UIR_CHECK(budget.take(std::uint64_t(a.capacity) * sizeof(BlockText)).named("the list's slots"));
    a.item_texts.assign(static_cast<std::size_t>(a.capacity), BlockText{});
    for (std::int16_t i = 0; i < a.item_count; ++i) {
        UIR_TRY(text, kept_block().named("the text").in("item", static_cast<std::size_t>(i)));
        a.item_texts[static_cast<std::size_t>(i)] = std::move(text);
    }
    return Done{};
}

Status Decoder::tail(PictureAttributes& a) {
    a.image_path = trim_trailing_blanks(path);
    a.image_position = static_cast<std::uint32_t>(r.position());
    // The image stays in the file; drawing reads it from there.
    if (!r.skip(a.image_length)) {
        ReadFault f = past_the_end(r.position());
        f.subject = "the image";
        f.problem = "(" + std::to_string(a.image_length) + " bytes) runs past the end of the file";
        return f;
    }
    return Done{};
}

Status Decoder::tail(TextBoxAttributes& a) {
    // The loader's line array starts empty, whatever the file says it holds.
    a.line_count = 0;
    a.lines.clear();
    return Done{};
}

Status Decoder::control(ControlRecord& c, std::size_t index) {
    UIR_CHECK(record(c, control_record_size, control_record_size).named("the control record"));
    UIR_TRY(label, kept_block().named("the label"));
    c.label = std::move(label);
    UIR_CHECK(skip_block().named("the block after the label"));
    // Controls are addressed by id as an index into the array.
    c.control_id = static_cast<std::int16_t>(index);
    if (version == 2) {
        c.label_x = scale(c.label_x, 2);
        c.label_y = scale(c.label_y, 2);
        c.control_x = scale(c.control_x, 2);
        c.control_y = scale(c.control_y, 2);
    }
    return attributes(c);
}

Result<PanelRecord> Decoder::panel() {
    PanelRecord p;
    UIR_CHECK(record(p, panel_record_size, panel_record_size).named("the panel record"));
    UIR_TRY(title, kept_block().named("the title"));
    p.title = std::move(title);
    UIR_CHECK(skip_block().named("the block after the title"));

    p.panel_flags &= static_cast<std::uint16_t>(~(panel_visible | panel_active | panel_popup | panel_converted));
    p.panel_flags |= panel_enabled;
    p.focus_control = -1;
    if (version == 2) {
        if (p.left >= 0) p.left = scale(p.left, 100);
        if (p.top >= 0) p.top = scale(p.top, 100);
        p.width = scale(p.width, 100);
        p.height = scale(p.height, 100);
    }

    // Each control takes at least its record and two block lengths.
    UIR_CHECK(need(p.control_count, control_record_size + 4).named("the control count"));
    p.controls.assign(p.control_count, ControlRecord{});
    for (std::size_t i = 0; i < p.controls.size(); ++i) UIR_CHECK(control(p.controls[i], i).in("control", i));
    return p;
}

Status Decoder::menu(MenuRecord& menu) {
    UIR_CHECK(record(menu, menu_record_size, menu_record_size).named("the menu record"));
    UIR_TRY(title, kept_block().named("the title"));
    menu.title = std::move(title);
    UIR_CHECK(skip_block().named("the block after the title"));
    UIR_CHECK(need(menu.item_count, menu_item_record_size + 4).named("the item count"));
    menu.items.assign(menu.item_count, MenuItemRecord{});
    for (std::size_t i = 0; i < menu.items.size(); ++i) {
        auto& item = menu.items[i];
        UIR_CHECK(record(item, menu_item_record_size, menu_item_record_size).named("the item record").in("item", i));
        UIR_TRY(text, kept_block().named("the text").in("item", i));
        item.text = std::move(text);
        UIR_CHECK(skip_block().named("the block after the text").in("item", i));
    }
    return Done{};
}

Result<MenuBarRecord> Decoder::menu_bar() {
    MenuBarRecord bar;
    UIR_CHECK(record(bar, menu_bar_record_size, menu_bar_record_size).named("the menu bar record"));
    UIR_CHECK(skip_block().named("the block after the record"));
    UIR_CHECK(need(bar.menu_count, menu_record_size + 4).named("the menu count"));
    bar.menus.assign(bar.menu_count, MenuRecord{});
    for (std::size_t i = 0; i < bar.menus.size(); ++i) UIR_CHECK(menu(bar.menus[i]).in("menu", i));
    return bar;
}

// --- Header and shared tables ------------------------------------------------

namespace {

std::string hex(std::uint64_t v) {
    static const char digits[] = "0123456789abcdef";
    std::string out;
    do {
        out.insert(out.begin(), digits[v & 15]);
        v >>= 4;
    } while (v != 0);
    return "0x" + out;
}

ReadFault header_fault(LoadError code, std::uint64_t offset, std::string subject, std::string problem) {
    ReadFault f = fault_of(code, std::move(subject), std::move(problem));
    f.offset = offset;
    return f;
}

}  // namespace

std::string ReadFault::what() const {
    if (subject.empty()) return problem.empty() ? std::string() : "a read " + problem;
    return problem.empty() ? subject : subject + " " + problem;
}

std::string describe(const ReadFault& fault) {
    std::string out = fault.file.empty() ? std::string("the resource file") : fault.file;
    std::string where = fault.record;
    if (fault.offset) where += (where.empty() ? "byte " : ", byte ") + hex(*fault.offset);
    if (!where.empty()) out += ": " + where;
    if (const std::string what = fault.what(); !what.empty()) out += ": " + what;
    out += " (" + std::string(load_error_name(fault.code)) + ", " + std::to_string(static_cast<int>(fault.code)) + ")";
    return out;
}

Result<ResourceFileHeader> read_header(ByteReader& r) {
    UIR_CHECK(r.seek(0));
    UIR_TRY(bytes, r.take(header_size).named("the header"));
    RecordIn in(bytes);
    ResourceFileHeader h;
    h.version = in.u16();
    h.magic_1 = in.u16();
    h.magic_2 = in.u16();
    h.panel_count = in.u16();
    h.panel_index_offset = in.u32();
    h.menu_bar_count = in.u16();
    h.menu_bar_index_offset = in.u32();
    h.font_count = in.u16();
    h.font_table_offset = in.u32();
    h.display_resource_count = in.u16();
    h.display_resource_table_offset = in.u32();
    if (h.magic_1 != file_magic_1 || h.magic_2 != file_magic_2)
        return header_fault(LoadError::BadFileMagic, 2, "the magic words",
                            "are " + hex(h.magic_1) + " " + hex(h.magic_2) + ", not " + hex(file_magic_1) + " " +
                                hex(file_magic_2));
    if (h.version < 2 || h.version > 5)
        return header_fault(LoadError::BadFileVersion, 0, "the version", "is " + std::to_string(h.version) +
                                                                             ", not 2 to 5");
    return h;
}

Result<std::uint32_t> read_table_entry(ByteReader& r, std::uint32_t table_offset, std::size_t index) {
    UIR_CHECK(r.seek(std::uint64_t{table_offset} + 4 * std::uint64_t{index}).named("the table entry"));
    return r.u32().named("the table entry");
}

Result<std::span<const std::uint8_t>> read_font_data(ByteReader& r, std::uint64_t offset) {
    UIR_CHECK(r.seek(offset).named("the font"));
    UIR_TRY(size, r.u16().named("the font's size"));
    auto data = r.take(size);
    if (!data) {
        ReadFault f = past_the_end(offset);
        f.subject = "the font";
        f.problem = "(" + std::to_string(size) + " bytes) runs past the end of the file";
        return f;
    }
    return data;
}

Result<std::uint16_t> read_display_resource_tag(ByteReader& r, const ResourceFileHeader& h, std::size_t index) {
    UIR_TRY(offset, read_table_entry(r, h.display_resource_table_offset, index));
    UIR_CHECK(r.seek(offset).named("the display resource"));
    return r.u16().named("the tag");
}

namespace {

Status read_font(ReaderState& state, ByteReader& r, const ResourceFileHeader& h, std::size_t i) {
    UIR_TRY(offset, read_table_entry(r, h.font_table_offset, i));
    if (offset == 0) return Done{};
    UIR_TRY(data, read_font_data(r, offset));
    if (data.empty()) return Done{};
    if (i == 0) {
        if (!system_font_matches(data, state.system_font_number)) return Done{};
        state.system_font_loaded = true;
    }
    state.font_slots[i].assign(data.begin(), data.end());
    return Done{};
}

Status read_fonts(ReaderState& state, ByteReader& r, const ResourceFileHeader& h) {
    // The kit has 16 slots; table entries beyond them are not consulted.
    const std::size_t slots = std::min<std::size_t>(h.font_count, state.font_slots.size());
    for (std::size_t i = 0; i < slots; ++i) {
        if (slot_filled(state, i)) continue;
        UIR_CHECK(read_font(state, r, h, i).in("font table entry", i));
    }
    return Done{};
}

Status read_colour_scheme(ReaderState& state, ByteReader& r, const ResourceFileHeader& h) {
    if (state.scheme_taken) return Done{};
    for (std::size_t e = 0; e < h.display_resource_count; ++e) {
        UIR_TRY(tag, read_display_resource_tag(r, h, e).in("display resource", e));
        if (tag != 0) continue;
        UIR_TRY(bytes, r.take(colour_scheme_size).named("the colour scheme").in("display resource", e));
        RecordIn in(bytes);
        for (auto& w : state.scheme.words) w = in.u16();
        state.scheme_taken = true;
    }
    if (state.scheme_taken && state.program_screen_colour) state.scheme.words[0] = *state.program_screen_colour;
    return Done{};
}

Status read_system_font(ReaderState& state, ByteReader& r, const ResourceFileHeader& h) {
    if (!slot_filled(state, 0) && state.system_font_id != 0) {
        for (std::size_t e = 0; e < h.display_resource_count; ++e) {
            UIR_TRY(tag, read_display_resource_tag(r, h, e).in("display resource", e));
            if (tag != state.system_font_id) continue;
            UIR_TRY(data, read_font_data(r, r.position()).in("display resource", e));
            if (!data.empty()) {
                state.font_slots[0].assign(data.begin(), data.end());
                state.system_font_loaded = true;
            }
            break;
        }
    }
    if (!slot_filled(state, 0)) {
        if (!state.system_font_available || !state.system_font_available())
            return fault_of(LoadError::NoSystemFont, "the system font",
                            "is neither in the file nor on the font search path");
        state.system_font_loaded = true;
    }
    return Done{};
}

// Everything of a load up to the record itself: header, shared tables and
// the record's offset.
Result<std::uint32_t> locate(ReaderState& state, ByteReader& r, int resource_id, bool panel,
                             std::uint16_t& version) {
    UIR_TRY(h, read_header(r));
    version = h.version;
    UIR_CHECK(read_fonts(state, r, h));
    UIR_CHECK(read_colour_scheme(state, r, h));
    UIR_CHECK(read_system_font(state, r, h));
    const int count = panel ? h.panel_count : h.menu_bar_count;
    const char* kind = panel ? "panel" : "menu bar";
    if (resource_id < 0 || resource_id > count - 1) {
        std::string holds = count == 0 ? std::string("none") : "0 to " + std::to_string(count - 1);
        return fault_of(LoadError::ResourceIdOutOfRange, "the file",
                        "holds no " + std::string(kind) + " " + std::to_string(resource_id) + " (its " + kind +
                            "s: " + holds + ")");
    }
    UIR_TRY(offset, read_table_entry(r, panel ? h.panel_index_offset : h.menu_bar_index_offset,
                                     static_cast<std::size_t>(resource_id))
                        .named("the index entry")
                        .in(kind, static_cast<std::size_t>(resource_id)));
    UIR_CHECK(r.seek(offset).named(panel ? "the panel" : "the menu bar").in(kind, static_cast<std::size_t>(resource_id)));
    return offset;
}

}  // namespace

Result<LoadedPanel> decode_panel(ReaderState& state, std::span<const std::uint8_t> file, int resource_id,
                                 std::string_view path) {
    ByteReader r(file);
    std::uint16_t version = 0;
    UIR_CHECK(locate(state, r, resource_id, true, version));
    AllocationBudget budget;
    Decoder d{r, version, path, budget};
    UIR_TRY(panel, d.panel().in("panel", static_cast<std::size_t>(resource_id)));
    return LoadedPanel{std::move(panel), version, std::string(path)};
}

Result<MenuBarRecord> decode_menu_bar(ReaderState& state, std::span<const std::uint8_t> file, int resource_id) {
    ByteReader r(file);
    std::uint16_t version = 0;
    UIR_CHECK(locate(state, r, resource_id, false, version));
    AllocationBudget budget;
    Decoder d{r, version, {}, budget};
    return d.menu_bar().in("menu bar", static_cast<std::size_t>(resource_id));
}

// --- Files -------------------------------------------------------------------

std::vector<std::string> resource_file_candidates(std::string_view file_name, std::string_view home_directory) {
    std::vector<std::string> paths{std::string(file_name)};
    const bool bare = file_name.find_first_of("/\\:") == std::string_view::npos;
    // The second candidate exists only for a name with no separator or colon and at most 12
    // characters: demo.uir with the home directory /opt/kit adds /opt/kit/demo.uir.
    if (bare && file_name.size() <= 12) {
        std::string joined(home_directory);
        if (joined.empty() || joined.back() != '/') joined += '/';
        joined += file_name;
        paths.push_back(std::move(joined));
    }
    return paths;
}

Result<std::vector<std::uint8_t>> read_resource_bytes(const ReaderState& state, std::string_view file_name,
                                                      std::string* opened_path) {
    std::string home = state.home_directory.empty() ? find_kit_home_directory() : state.home_directory;
    const auto candidates = resource_file_candidates(file_name, home);
    std::string not_opened;
    for (const auto& path : candidates) {
        auto read = read_regular_file(path, resource_file_limit);
        if (auto* bytes = std::get_if<std::vector<std::uint8_t>>(&read)) {
            if (opened_path) *opened_path = path;
            return std::move(*bytes);
        }
        const FileProblem& p = std::get<FileProblem>(read);
        if (p.fault == FileFault::NotOpened) {
            // The first place is named by the fault's file, the others here.
            not_opened += not_opened.empty() ? p.reason : "; " + path + ": " + p.reason;
            continue;
        }
        ReadFault f = fault_of(p.fault == FileFault::TooLarge ? LoadError::OutOfMemory : LoadError::FileReadFailed,
                               p.reason);
        f.file = path;
        return f;
    }
    ReadFault f = fault_of(LoadError::FileOpenFailed, not_opened);
    f.file = candidates.front();
    return f;
}

namespace {

// The fault of a load names the file it read.
template <class T>
Result<T> naming_file(Result<T> result, std::string_view path) {
    if (result.ok()) return result;
    ReadFault f = std::move(result).fault();
    if (f.file.empty()) f.file = path;
    return f;
}

}  // namespace

Result<LoadedPanel> load_panel_record(ReaderState& state, std::string_view file_name, int resource_id) {
    std::string path;
    UIR_TRY(bytes, read_resource_bytes(state, file_name, &path));
    return naming_file(decode_panel(state, bytes, resource_id, path), path);
}

Result<MenuBarRecord> load_menu_bar_record(ReaderState& state, std::string_view file_name, int resource_id) {
    std::string path;
    UIR_TRY(bytes, read_resource_bytes(state, file_name, &path));
    return naming_file(decode_menu_bar(state, bytes, resource_id), path);
}

Result<ResourceFileHeader> read_file_header(std::span<const std::uint8_t> file) {
    ByteReader r(file);
    return read_header(r);
}

Result<std::span<const std::uint8_t>> picture_data(std::span<const std::uint8_t> file,
                                                   const PictureAttributes& picture) {
    if (picture.image_position > file.size() || picture.image_length > file.size() - picture.image_position) {
        ReadFault f = past_the_end(picture.image_position);
        f.subject = "the image";
        f.problem = "(" + std::to_string(picture.image_length) + " bytes) runs past the end of the file";
        return f;
    }
    return file.subspan(picture.image_position, picture.image_length);
}

// Works on the text alone and does not look at the file system: /opt/kit/bin/../demo gives
// /opt/kit, and a name without a slash gives the current directory.
std::string home_directory_of(std::string_view program_path, std::string_view current_directory) {
    const auto slash = program_path.rfind('/');
    if (slash == std::string_view::npos) return std::string(current_directory);
    const bool absolute = program_path.front() == '/';
    std::vector<std::string_view> parts;
    std::string_view dir = program_path.substr(0, slash);
    while (!dir.empty()) {
        auto next = dir.find('/');
        auto part = dir.substr(0, next);
        dir = next == std::string_view::npos ? std::string_view{} : dir.substr(next + 1);
        if (part.empty() || part == ".") continue;
        // A step up removes the part before it, unless that is itself a step up: a relative
        // ../../tool keeps both and gives ../.. as its directory.
        if (part == ".." && !parts.empty() && parts.back() != "..") {
            parts.pop_back();
            continue;
        }
        if (part == ".." && absolute) continue;  // above the root is the root
        parts.push_back(part);
    }
    std::string out;
    if (absolute) out.push_back('/');
    for (std::size_t i = 0; i < parts.size(); ++i) {
        if (i > 0) out.push_back('/');
        out.append(parts[i].data(), parts[i].size());
    }
    if (out.empty()) out.push_back('.');
    return out;
}

std::string find_kit_home_directory() {
    std::string cwd;
    std::error_code ec;
    auto current = std::filesystem::current_path(ec);
    cwd = ec ? std::string(".") : current.string();
    std::vector<char> buffer(4096);
    // readlink adds no terminating zero, so the text is taken by its length n; a failure gives -1
    // and the current directory is used.
    ssize_t n = ::readlink("/proc/self/exe", buffer.data(), buffer.size() - 1);
    if (n <= 0) return cwd;
    return home_directory_of(std::string_view(buffer.data(), static_cast<std::size_t>(n)), cwd);
}

std::string_view load_error_name(LoadError error) {
    switch (error) {
        case LoadError::DisplayInitFailed: return "DisplayInitFailed";
        case LoadError::NoSystemFont: return "NoSystemFont";
        case LoadError::PopupActive: return "PopupActive";
        case LoadError::OutOfMemory: return "OutOfMemory";
        case LoadError::BadFileMagic: return "BadFileMagic";
        case LoadError::BadFileVersion: return "BadFileVersion";
        case LoadError::FileOpenFailed: return "FileOpenFailed";
        case LoadError::FileReadFailed: return "FileReadFailed";
        case LoadError::ResourceIdOutOfRange: return "ResourceIdOutOfRange";
    }
    return "UnknownLoadError";
}

// --- Conversion to pixels ----------------------------------------------------

std::int16_t to_pixels(std::int16_t v, int extent) {
    // Floor after adding one half rounds halves upwards for both signs: 5 of 1000 is 0.5 and gives
    // 1, while -5 gives 0. Working in double keeps the product from overflowing.
    double pixels = std::floor(double(v) * extent / 10000.0 + 0.5);
    pixels = std::clamp(pixels, double(std::numeric_limits<std::int16_t>::min()),
                        double(std::numeric_limits<std::int16_t>::max()));
    return static_cast<std::int16_t>(pixels);
}

void convert_panel_to_pixels(PanelRecord& panel, int screen_width, int usable_height) {
    if (panel.panel_flags & panel_converted) return;
    const int w = screen_width;
    const int h = usable_height;
    if (panel.left >= 0) panel.left = to_pixels(panel.left, w - 1);
    if (panel.top >= 0) panel.top = to_pixels(panel.top, h - 1);
    panel.width = to_pixels(panel.width, w);
    panel.height = to_pixels(panel.height, h);
    for (auto& c : panel.controls) {
        c.label_x = to_pixels(c.label_x, w - 1);
        c.control_x = to_pixels(c.control_x, w - 1);
        c.label_y = to_pixels(c.label_y, h - 1);
        c.control_y = to_pixels(c.control_y, h - 1);
        if (auto* bar = std::get_if<NumericBarAttributes>(&c.attributes)) {
            bar->bar_height = to_pixels(bar->bar_height, h);
        } else if (auto* g = graph_part(c.attributes)) {
            g->graph_width = to_pixels(g->graph_width, w);
            g->graph_height = to_pixels(g->graph_height, h);
        }
    }
    panel.panel_flags |= panel_converted;
}

}  // namespace endplate::uir
