#pragma once

// Resource files built in code for the tests.

#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include "ui/resource/reader.h"
#include "ui/resource/writer.h"

namespace endplate::uir::test {

using Bytes = std::vector<std::uint8_t>;

// A control of `type` at stored position (x, y) with the given attributes.
ControlRecord make_control(ControlType type, Attributes attributes = {}, BlockText label = std::string("Label"));

// A panel holding one control of every type, each with the blocks and
// tables its type has (String and non-String items, a picture, a strip
// chart with traces, a graph with cursors). All positions are multiples of
// 100, so the panel survives version 2 unchanged.
PanelRecord every_control_panel();
// A menu bar of two menus, one of them with no items.
MenuBarRecord sample_menu_bar();
// Two panels, the menu bar, a font table and display resources.
ResourceFile sample_file(std::uint16_t version = 5);

// The bytes of a file the format can hold; a WriteError ends the test
// program with its message.
Bytes written(const ResourceFile& file);

// A file holding just `panel` (and no shared tables).
Bytes file_with_panel(const PanelRecord& panel, std::uint16_t version = 5);

// A small valid PCX image.
Bytes tiny_pcx();

// Little-endian builders for hand-made bytes.
void put16(Bytes& b, std::uint16_t v);
void put32(Bytes& b, std::uint32_t v);
void put_block(Bytes& b, std::string_view text);  // the text and its terminating zero
std::uint16_t get16(const Bytes& b, std::size_t at);
std::uint32_t get32(const Bytes& b, std::size_t at);
void set16(Bytes& b, std::size_t at, std::uint16_t v);
void set32(Bytes& b, std::size_t at, std::uint32_t v);

// Offset of panel or menu bar `id` in a file's index.
std::uint32_t panel_offset(const Bytes& file, int id);
std::uint32_t menu_bar_offset(const Bytes& file, int id);
// Position of the first occurrence of `needle`; asserts that there is one.
std::size_t find_bytes(const Bytes& hay, std::string_view needle);

}  // namespace endplate::uir::test
