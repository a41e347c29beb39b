#pragma once

// A resource file whole: the complete content of a file, in the record
// types the kit reads, as the writer takes it and the whole-file reader
// returns it.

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
    std::vector<PanelRecord> panels;       // resource id = position
    std::vector<MenuBarRecord> menu_bars;  // resource id = position
    // Font table entries by slot: nullopt is an offset of 0 (no font); an
    // empty vector a font entry of size 0.
    std::vector<std::optional<std::vector<std::uint8_t>>> fonts;
    std::vector<DisplayResource> display_resources;
};

// Every table, panel and menu bar of a file, decoded as the kit decodes one
// load (but with no kit state: all font entries and display resources are
// returned as stored). Pictures get their image_data from the file. `path`
// is what pictures record as their image path.
Result<ResourceFile> read_resource_file(std::span<const std::uint8_t> bytes, std::string_view path = {});

}  // namespace endplate::uir
