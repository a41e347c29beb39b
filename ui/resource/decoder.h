#pragma once

// The decoding of panel and menu bar resources from a file held in memory,
// shared by the kit's loads and the whole-file reader.

#include <cstdint>
#include <string_view>

#include "ui/resource/byte_io.h"
#include "ui/resource/reader.h"

namespace endplate::uir {

// What a load may still allocate beyond the file's own bytes.
class AllocationBudget {
public:
    Status take(std::uint64_t bytes);

private:
    std::size_t left_ = load_allocation_limit;
};

struct Decoder {
    ByteReader& r;
    std::uint16_t version;
    std::string_view path;  // recorded by pictures
    AllocationBudget& budget;

    // With the reader at the record's first byte.
    Result<PanelRecord> panel();
    Result<MenuBarRecord> menu_bar();
    // The parts of those records; a failure names what it was reading, and
    // its caller the part's number.
    Status control(ControlRecord& control, std::size_t index);
    Status menu(MenuRecord& menu);
    Status item(ItemEntry& item, DataType type);

    Result<BlockText> kept_block();
    Status skip_block();
    // FileReadFailed unless `count` things of at least `bytes_each` bytes
    // could still follow; the caller names the count.
    Status need(std::uint64_t count, std::uint64_t bytes_each);
    template <class T>
    Status record(T& rec, std::size_t stored_size, std::size_t memory_size);
    Status items(std::vector<ItemEntry>& items, std::size_t count, DataType type);
    Status attributes(ControlRecord& control);
    Status graph(GraphAttributes& g, std::uint16_t type);

    Status tail(EntryAttributes& a);
    Status tail(BinarySwitchAttributes& a);
    Status tail(SlideAttributes& a);
    Status tail(RingAttributes& a);
    Status tail(CommandButtonAttributes&) { return Done{}; }
    Status tail(LedAttributes&) { return Done{}; }
    Status tail(NumericBarAttributes& a);
    Status tail(TextMessageAttributes& a);
    Status tail(ToggleButtonAttributes&) { return Done{}; }
    Status tail(ListBoxAttributes& a);
    Status tail(PictureAttributes& a);
    Status tail(TextBoxAttributes& a);
};

// The header, checked: FileReadFailed, BadFileMagic, BadFileVersion in that order.
Result<ResourceFileHeader> read_header(ByteReader& r);
// Entry `index` of a table of u32 offsets.
Result<std::uint32_t> read_table_entry(ByteReader& r, std::uint32_t table_offset, std::size_t index);
// The data of a font at `offset`: a u16 size and that many bytes.
Result<std::span<const std::uint8_t>> read_font_data(ByteReader& r, std::uint64_t offset);
// The tag of display resource `index`, with the reader after it.
Result<std::uint16_t> read_display_resource_tag(ByteReader& r, const ResourceFileHeader& h, std::size_t index);

}  // namespace endplate::uir
