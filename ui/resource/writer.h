#pragma once

// Writing resource files, and reading one whole: a ResourceFile is the
// complete content of a file, in the record types the kit reads.

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "ui/resource/records.h"
#include "ui/resource/result.h"

namespace endplate::uir {

// One entry of the display resource table.
struct DisplayResource {
    std::uint16_t tag = 0;                // 0: a colour scheme; otherwise the SystemFontId of a system font
    ColourScheme scheme;                  // tag 0
    std::vector<std::uint8_t> font_data;  // other tags
    bool operator==(const DisplayResource&) const = default;
};

struct ResourceFile {
    std::uint16_t version = 5;
    std::vector<PanelRecord> panels;        // resource id = position
    std::vector<MenuBarRecord> menu_bars;   // resource id = position
    // Font table entries by slot: nullopt is an offset of 0 (no font); an
    // empty vector a font entry of size 0.
    std::vector<std::optional<std::vector<std::uint8_t>>> fonts;
    std::vector<DisplayResource> display_resources;
};

// The bytes of a file of `file.version` (2 to 5). Records are stored with the
// sizes of that version, and version 2 coordinates in its coarser units
// (panel geometry, bar heights and graph sizes divided by 100, control
// positions by 2, truncating). Counts and lengths come from the records'
// contents: control_count from controls, item_count of slides and rings from
// items, trace_count from traces, image_length from image_data; a list box
// stores item_count blocks from item_texts. Placeholders of pointers are
// zeros and every skipped block is empty. Throws std::invalid_argument for
// what the format cannot hold (a version outside 2 to 5, more than 255
// controls, menus or items, a text or font of more than 65534 bytes).
std::vector<std::uint8_t> write_resource_file(const ResourceFile& file);

// Every table, panel and menu bar of a file, decoded as the kit decodes one
// load (but with no kit state: all font entries and display resources are
// returned as stored). Pictures get their image_data from the file. `path`
// is what pictures record as their image path.
Result<ResourceFile> read_resource_file(std::span<const std::uint8_t> bytes, std::string_view path = {});

}  // namespace endplate::uir
