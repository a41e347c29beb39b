#pragma once

// Reading panels and menu bars from a resource file. Each load opens the
// file, reads it whole into memory, closes it and then decodes; every length,
// count and offset is checked against what the file holds.

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "ui/resource/records.h"
#include "ui/resource/result.h"

namespace endplate::uir {

// What the kit keeps from one load to the next: the embedded fonts taken
// into its 16 slots and the colour scheme.
struct ReaderState {
    std::array<std::vector<std::uint8_t>, 16> font_slots;  // raw font data; empty = no font
    ColourScheme scheme;
    bool scheme_taken = false;
    std::optional<ColourWord> program_screen_colour;  // set by the program before a load
    int system_font_id = 2;       // of the current display; 0 when it has none
    int system_font_number = 72;  // of the current display
    std::string home_directory;   // the kit home directory, without a trailing "/"
    // The kit's font search path: true when it can supply the system font.
    std::function<bool()> system_font_available = [] { return true; };
    // Set when slot 0 was filled from the file or the search path.
    bool system_font_loaded = false;
};

struct LoadedPanel {
    PanelRecord panel;
    std::uint16_t version = 5;
    std::string path;  // the path the file was opened under
};

// The kit's loads: the file is looked for under its name and, for a bare
// name of at most 12 characters, in state.home_directory (when that is
// empty, in find_kit_home_directory()). The header is checked, the shared
// tables are taken into `state`, and then resource `resource_id` is read.
//
// Beyond the format, for files it does not describe: a text block without a
// terminating zero is read whole, one with a zero inside up to that zero;
// control_id becomes the control's position; a list box's capacity grows to
// its item_count, and a negative item_count or capacity is FileReadFailed;
// version 2 coordinates that overflow 16 bits saturate; font table entries
// beyond slot 15 are not consulted; cursor_count is at most 10 and
// active_cursor below it (else 0); a strip chart's newest_point and
// oldest_point lie inside its buffers (else 0); a text box starts with
// line_count 0. An entry control's text_buffer holds max_length zero
// characters.
//
// A failure's fault names the file, what was being read ("panel 3, control
// 7", "font table entry 2"), the byte where it starts and what was wrong
// with it (describe() in result.h gives the line).
Result<LoadedPanel> load_panel_record(ReaderState& state, std::string_view file_name, int resource_id);
Result<MenuBarRecord> load_menu_bar_record(ReaderState& state, std::string_view file_name, int resource_id);

// The same from bytes already in memory (tests and the fuzz target); `path`
// is what pictures record as their image path.
Result<LoadedPanel> decode_panel(ReaderState& state, std::span<const std::uint8_t> file, int resource_id,
                                 std::string_view path = {});
Result<MenuBarRecord> decode_menu_bar(ReaderState& state, std::span<const std::uint8_t> file, int resource_id);

// The directory that holds the running program.
std::string find_kit_home_directory();
// The kit home directory for a program at `program_path`: its directory with
// "." components removed and ".." components taken back, or
// `current_directory` when the path names no directory.
std::string home_directory_of(std::string_view program_path, std::string_view current_directory);
// Where a load looks for `file_name`: the name as given and, for a bare name
// of at most 12 characters, the same name in `home_directory`.
std::vector<std::string> resource_file_candidates(std::string_view file_name, std::string_view home_directory);

// The whole file, read in one open-read-close by the rule of
// regular_file.h: FileOpenFailed when none of the candidates opens; the
// first that opens ends the search, and is FileReadFailed when it is not a
// regular file or cannot be read, OutOfMemory when it is larger than
// resource_file_limit. `opened_path` receives the path that opened; a
// fault names the path and the system's or the reader's reason.
Result<std::vector<std::uint8_t>> read_resource_bytes(const ReaderState& state, std::string_view file_name,
                                                      std::string* opened_path = nullptr);

// The header of a file, checked as every load checks it.
Result<ResourceFileHeader> read_file_header(std::span<const std::uint8_t> file);

// The stored image of a picture control, [image_position, + image_length)
// of the file it was read from; FileReadFailed when that lies outside.
Result<std::span<const std::uint8_t>> picture_data(std::span<const std::uint8_t> file,
                                                   const PictureAttributes& picture);

// Limit on what one load allocates beyond the bytes the file holds (trace
// buffers, list slots, text buffers); more is OutOfMemory.
inline constexpr std::size_t load_allocation_limit = 16u << 20;

// floor(v * extent / 10000 + 0.5), stored back as 16 bits (saturating).
std::int16_t to_pixels(std::int16_t v, int extent);
// The conversion of a freshly read panel's stored units to pixels, with
// W the screen width and H the height below the menu strip. Sets the
// converted bit; does nothing when it is already set.
void convert_panel_to_pixels(PanelRecord& panel, int screen_width, int usable_height);

}  // namespace endplate::uir
