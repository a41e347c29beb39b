#include "ui/resource/writer.h"

#include <cassert>
#include <optional>
#include <string>

#include "ui/resource/binary_fields.h"
#include "ui/resource/byte_io.h"

namespace endplate::uir {

namespace {

// The writer goes on after what the format cannot hold, keeping the first
// such fault, so that each part of the file is written by one plain
// function; a file with a fault is not returned.
class FileWriter {
public:
    explicit FileWriter(std::uint16_t version) : version_(version) {}

    ByteWriter out;
    std::optional<std::string> fault;

    void fail(const std::string& what) {
        if (!fault) fault = what;
    }
    // The narrowed count is returned even after a fault: 256 becomes 0, but the recorded fault
    // keeps those bytes from being returned.
    std::uint8_t count8(std::size_t n, const char* what) {
        if (n > 255) fail(std::string("more than 255 ") + what);
        return static_cast<std::uint8_t>(n);
    }
    std::uint16_t count16(std::size_t n, const char* what) {
        if (n > 0xFFFF) fail(std::string("more than 65535 ") + what);
        return static_cast<std::uint16_t>(n);
    }

    // Encodes all fields into a scratch buffer and copies the first stored_size bytes to out, so a
    // version with a shorter record stores a prefix of the full one. stored_size must not exceed
    // what the fields fill. memory_size serves the assert alone and is unused when asserts are
    // compiled out.
    template <class T>
    void record(const T& rec, std::size_t stored_size, [[maybe_unused]] std::size_t memory_size) {
        ByteWriter r;
        BinaryFieldsOut fields(r);
        // The visitor only reads from the record.
        visit_fields(fields, const_cast<T&>(rec));
        assert(r.position() == memory_size && "a record's fields fill its size");
        out.bytes(std::span<const std::uint8_t>(r.data()).first(stored_size));
    }

    // The length word counts the closing zero byte: "OK" is stored as 3, the two letters and 0. An
    // empty text has length 1, while an absent one is a bare length of 0, so the two stay
    // distinct.
    void block(const BlockText& text) {
        if (!text) {
            out.u16(0);
            return;
        }
        if (text->size() + 1 > 0xFFFF) {
            fail("a text of more than 65534 bytes");
            out.u16(0);
            return;
        }
        out.u16(static_cast<std::uint16_t>(text->size() + 1));
        out.bytes(std::span(reinterpret_cast<const std::uint8_t*>(text->data()), text->size()));
        out.u8(0);
    }
    void skipped_block() { out.u16(0); }

    void panel(const PanelRecord& source) {
        PanelRecord p = source;
        p.control_count = count8(p.controls.size(), "controls in a panel");
        if (version_ == 2) {
            // A negative left or top is stored unchanged; otherwise 250 becomes 2. Width and
            // height are divided whatever their sign.
            if (p.left >= 0) p.left = static_cast<std::int16_t>(p.left / 100);
            if (p.top >= 0) p.top = static_cast<std::int16_t>(p.top / 100);
            p.width = static_cast<std::int16_t>(p.width / 100);
            p.height = static_cast<std::int16_t>(p.height / 100);
        }
        record(p, panel_record_size, panel_record_size);
        block(p.title);
        skipped_block();
        for (const auto& source_control : p.controls) {
            ControlRecord c = source_control;
            if (version_ == 2) {
                // Negative positions are halved too, towards zero: 7 becomes 3 and -7 becomes -3.
                c.label_x = static_cast<std::int16_t>(c.label_x / 2);
                c.label_y = static_cast<std::int16_t>(c.label_y / 2);
                c.control_x = static_cast<std::int16_t>(c.control_x / 2);
                c.control_y = static_cast<std::int16_t>(c.control_y / 2);
            }
            record(c, control_record_size, control_record_size);
            block(c.label);
            skipped_block();
            attributes(c.control_type, c.attributes);
        }
    }

    // Takes its own copy, because the tail functions change counts and units in it. The C++ type
    // of rec selects the tail overload.
    void attributes(std::uint16_t type, Attributes a) {
        with_attributes_of_type(a, type, [&](auto& rec) {
            const std::size_t stored = attribute_stored_size(type, version_);
            const std::size_t memory = attribute_memory_size(type);
            tail(rec, type, stored, memory);
        });
    }

    void tail(EntryAttributes& a, std::uint16_t, std::size_t stored, std::size_t memory) {
        record(a, stored, memory);
        if (a.data_type == DataType::String) block(a.default_value.text);
    }
    void tail(BinarySwitchAttributes& a, std::uint16_t, std::size_t stored, std::size_t memory) {
        record(a, stored, memory);
        block(a.on_label);
        block(a.off_label);
        if (a.data_type == DataType::String) {
            block(a.on_value.text);
            block(a.off_value.text);
        }
    }
    void items(const std::vector<ItemEntry>& items, DataType type) {
        for (const auto& item : items) {
            if (type == DataType::String) {
                block(item.item_value.text);
            } else {
                ByteWriter r;
                BinaryFieldsOut fields(r);
                visit_fields(fields, const_cast<ItemEntry&>(item), type);
                out.bytes(r.data());
            }
            block(item.item_label);
        }
    }
    void tail(SlideAttributes& a, std::uint16_t, std::size_t stored, std::size_t memory) {
        a.item_count = count8(a.items.size(), "items in a slide");
        record(a, stored, memory);
        items(a.items, a.data_type);
    }
    void tail(RingAttributes& a, std::uint16_t, std::size_t stored, std::size_t memory) {
        a.item_count = count8(a.items.size(), "items in a ring");
        record(a, stored, memory);
        items(a.items, a.data_type);
    }
    template <class T>
    void tail(T& a, std::uint16_t, std::size_t stored, std::size_t memory) {
        static_assert(std::is_same_v<T, CommandButtonAttributes> || std::is_same_v<T, LedAttributes> ||
                      std::is_same_v<T, ToggleButtonAttributes> || std::is_same_v<T, TextBoxAttributes>);
        record(a, stored, memory);
    }
    void tail(NumericBarAttributes& a, std::uint16_t, std::size_t stored, std::size_t memory) {
        if (version_ == 2) a.bar_height = static_cast<std::int16_t>(a.bar_height / 100);
        record(a, stored, memory);
        block(a.bottom_label);
        block(a.top_label);
    }
    void tail(TextMessageAttributes& a, std::uint16_t, std::size_t stored, std::size_t memory) {
        record(a, stored, memory);
        block(a.text);
    }
    void tail(ListBoxAttributes& a, std::uint16_t, std::size_t stored, std::size_t memory) {
        record(a, stored, memory);
        for (std::int16_t i = 0; i < a.item_count; ++i) {
            const auto at = static_cast<std::size_t>(i);
            block(at < a.item_texts.size() ? a.item_texts[at] : BlockText{});
        }
    }
    void tail(PictureAttributes& a, std::uint16_t, std::size_t stored, std::size_t memory) {
        a.image_length = static_cast<std::uint32_t>(a.image_data.size());
        record(a, stored, memory);
        out.bytes(a.image_data);
    }
    void tail(StripChartAttributes& a, std::uint16_t type, std::size_t stored, std::size_t memory) {
        tail(static_cast<GraphAttributes&>(a), type, stored, memory);
    }
    void tail(GraphAttributes& a, std::uint16_t type, std::size_t stored, std::size_t memory) {
        a.control_type = type;
        if (version_ == 2) {
            a.graph_width = static_cast<std::int16_t>(a.graph_width / 100);
            a.graph_height = static_cast<std::int16_t>(a.graph_height / 100);
        }
        record(a, stored, memory);
        block(a.title);
        block(a.x_axis.axis_name);
        block(a.y_axis.axis_name);
        if (type != 15) return;
        StripChartRecord chart = a.strip_chart.value_or(StripChartRecord{});
        chart.trace_count = count16(chart.traces.size(), "traces");
        record(chart, strip_chart_record_size, strip_chart_record_size);
        for (const auto& trace : chart.traces) record(trace, trace_entry_size, trace_entry_size);
    }

    // Written depth first: each menu's record and title are followed by all its items before the
    // next menu begins. Items need no copy, as nothing in them is changed.
    void menu_bar(const MenuBarRecord& source) {
        MenuBarRecord bar = source;
        bar.menu_count = count8(bar.menus.size(), "menus in a menu bar");
        record(bar, menu_bar_record_size, menu_bar_record_size);
        skipped_block();
        for (const auto& source_menu : bar.menus) {
            MenuRecord menu = source_menu;
            menu.item_count = count8(menu.items.size(), "items in a menu");
            record(menu, menu_record_size, menu_record_size);
            block(menu.title);
            skipped_block();
            for (const auto& item : menu.items) {
                record(item, menu_item_record_size, menu_item_record_size);
                block(item.text);
                skipped_block();
            }
        }
    }

private:
    std::uint16_t version_;
};

}  // namespace

WrittenFile write_resource_file(const ResourceFile& file) {
    // Checked first, because the version selects the stored sizes, and FileWriter treats any
    // version other than 2 as using full units.
    if (file.version < 2 || file.version > 5)
        return WriteError{"version " + std::to_string(file.version) + " is not 2 to 5"};
    FileWriter w(file.version);
    ByteWriter& out = w.out;

    const auto panel_count = w.count16(file.panels.size(), "panels");
    const auto menu_bar_count = w.count16(file.menu_bars.size(), "menu bars");
    const auto font_count = w.count16(file.fonts.size(), "font table entries");
    const auto display_count = w.count16(file.display_resources.size(), "display resources");
    // The tables are sized by the narrowed counts, but the loops below run over the whole vectors.
    // With 65537 panels the table would have 1 slot, and later patches would fall outside it.
    if (w.fault) return WriteError{*w.fault};

    // Header, with the table offsets filled in below.
    out.u16(file.version);
    out.u16(file_magic_1);
    out.u16(file_magic_2);
    out.u16(panel_count);
    out.u32(0);
    out.u16(menu_bar_count);
    out.u32(0);
    out.u16(font_count);
    out.u32(0);
    out.u16(display_count);
    out.u32(0);

    // Reserves count zeroed offsets at the current end and returns their start. An empty table
    // leaves 0 in the header. With 2 panels and 1 menu bar, the tables begin at 30 and 38.
    auto table = [&](std::size_t header_at, std::size_t count) {
        const std::size_t at = out.position();
        if (count > 0) out.patch_u32(header_at, static_cast<std::uint32_t>(at));
        for (std::size_t i = 0; i < count; ++i) out.u32(0);
        return at;
    };
    // Four 16-bit words put the first offset field at 8; each further offset and count add 6
    // bytes, giving 14, 20 and 26.
    const std::size_t panel_table = table(8, panel_count);
    const std::size_t menu_bar_table = table(14, menu_bar_count);
    const std::size_t font_table = table(20, font_count);
    const std::size_t display_table = table(26, display_count);

    for (std::size_t i = 0; i < file.fonts.size(); ++i) {
        // The slot keeps its offset of 0, which reads back as nullopt; an empty vector still gets
        // an offset and a size word of 0.
        if (!file.fonts[i]) continue;
        const auto& data = *file.fonts[i];
        if (data.size() > 0xFFFF) return WriteError{"a font of more than 65535 bytes"};
        out.patch_u32(font_table + 4 * i, static_cast<std::uint32_t>(out.position()));
        out.u16(static_cast<std::uint16_t>(data.size()));
        out.bytes(data);
    }
    for (std::size_t i = 0; i < file.display_resources.size(); ++i) {
        const auto& d = file.display_resources[i];
        out.patch_u32(display_table + 4 * i, static_cast<std::uint32_t>(out.position()));
        out.u16(d.tag);
        if (d.tag == 0) {
            for (auto word : d.scheme.words) out.u16(word);
        } else {
            if (d.font_data.size() > 0xFFFF) return WriteError{"a system font of more than 65535 bytes"};
            out.u16(static_cast<std::uint16_t>(d.font_data.size()));
            out.bytes(d.font_data);
        }
    }
    for (std::size_t i = 0; i < file.panels.size(); ++i) {
        // Patched before the panel is appended, while the position is still its start.
        out.patch_u32(panel_table + 4 * i, static_cast<std::uint32_t>(out.position()));
        w.panel(file.panels[i]);
    }
    for (std::size_t i = 0; i < file.menu_bars.size(); ++i) {
        out.patch_u32(menu_bar_table + 4 * i, static_cast<std::uint32_t>(out.position()));
        w.menu_bar(file.menu_bars[i]);
    }
    if (w.fault) return WriteError{*w.fault};
    // One check at the end covers the 32-bit casts above, since the position only grows.
    if (out.position() > 0xFFFFFFFFu) return WriteError{"a file of more than 4 GiB"};
    return std::move(out.data());
}

}  // namespace endplate::uir
