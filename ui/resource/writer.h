#pragma once

// Writing resource files.

#include <cstdint>
#include <string>
#include <variant>
#include <vector>

#include "ui/resource/resource_file.h"

namespace endplate::uir {

// The bytes of a file of `file.version` (2 to 5). Records are stored with the
// sizes of that version, and version 2 coordinates in its coarser units
// (panel geometry, bar heights and graph sizes divided by 100, control
// positions by 2, truncating). Counts and lengths come from the records'
// contents: control_count from controls, item_count of slides and rings from
// items, trace_count from traces, image_length from image_data; a list box
// stores item_count blocks from item_texts. Placeholders of pointers are
// zeros and every skipped block is empty. What the format cannot hold (a
// version outside 2 to 5, more than 255 controls, menus or items, a text of
// more than 65534 bytes, a font of more than 65535) is a WriteError, which
// names the first such thing found.
struct WriteError {
    std::string message;  // "more than 255 controls in a panel"
    bool operator==(const WriteError&) const = default;
};
using WrittenFile = std::variant<std::vector<std::uint8_t>, WriteError>;
WrittenFile write_resource_file(const ResourceFile& file);

}  // namespace endplate::uir
