#pragma once

// The records of a resource file as the kit holds them after reading. Field
// names follow the file format; text and arrays are owned values. Pointer
// placeholders of the file are not kept (the writer stores zeros there);
// reserved bytes are kept so that a record written again is byte-identical.

#include <array>
#include <cstdint>
#include <cstring>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace endplate::uir {

using ColourWord = std::uint16_t;
inline constexpr ColourWord no_colour = 0x1000;

// left, top, right, bottom; inclusive pixel coordinates once computed.
struct Rect16 {
    std::int16_t left = 0;
    std::int16_t top = 0;
    std::int16_t right = 0;
    std::int16_t bottom = 0;
    bool operator==(const Rect16&) const = default;
};

// A text CountedBlock: nullopt when the block had length 0 (absent). A kept
// block's terminating zero is not part of the string.
using BlockText = std::optional<std::string>;

// A text without its trailing blanks.
inline std::string trim_trailing_blanks(std::string_view text) {
    const std::size_t end = text.find_last_not_of(' ');
    return end == std::string_view::npos ? std::string{} : std::string(text.substr(0, end + 1));
}

// One field of a flags word: `width` bits from bit `shift`, with the name the
// description tools give it. A one-bit field serves the code as its mask.
struct FlagField {
    std::string_view name;
    int shift = 0;
    int width = 1;
    std::span<const std::string_view> value_names = {};  // names of the values of a wider field

    constexpr std::uint16_t mask() const { return static_cast<std::uint16_t>(((1u << width) - 1) << shift); }
    constexpr operator std::uint16_t() const { return mask(); }
    // The field's value in `flags`, and `value` placed in the field.
    constexpr unsigned value(std::uint16_t flags) const { return (flags & mask()) >> shift; }
    constexpr std::uint16_t of(unsigned value) const { return static_cast<std::uint16_t>((value << shift) & mask()); }
};

// The fields of one flags word, and its value when a description leaves it out.
struct FlagSet {
    std::span<const FlagField> fields;
    std::uint16_t omitted = 0;
};

enum class LoadError : std::int16_t {
    DisplayInitFailed = -1,
    NoSystemFont = -2,
    PopupActive = -3,
    OutOfMemory = -12,
    BadFileMagic = -15,
    BadFileVersion = -16,
    FileOpenFailed = -19,
    FileReadFailed = -20,
    ResourceIdOutOfRange = -24,
};

enum class ControlType : std::uint16_t {
    EntryControl = 1,
    BinarySwitch = 2,
    Slide = 3,
    Ring = 4,
    CommandButton = 5,
    Led = 6,
    NumericBar = 7,
    TextMessage = 8,
    ToggleButton = 9,
    ListBox = 10,
    Picture = 11,
    TextBox = 12,
    Decoration = 13,
    Graph = 14,
    StripChart = 15,
};

// The codes 1 to 15; a control of another type is neither laid out, drawn
// nor operated.
inline constexpr bool known_control_type(std::uint16_t type) { return type >= 1 && type <= 15; }

// The names of the control types by code (none for 0), as the state dump and
// the description tools write them.
inline constexpr std::array<std::string_view, 16> control_type_names{
    "",            "EntryControl", "BinarySwitch", "Slide",   "Ring",    "CommandButton", "Led",        "NumericBar",
    "TextMessage", "ToggleButton", "ListBox",      "Picture", "TextBox", "Decoration",    "Graph",      "StripChart"};

enum class DataType : std::uint16_t { Integer = 0, Long = 1, Double = 2, String = 3, Single = 4 };
inline constexpr std::array<std::string_view, 5> data_type_names{"Integer", "Long", "Double", "String", "Single"};
// "Unknown" for a code outside the type.
inline std::string_view data_type_name(DataType type) {
    const auto i = static_cast<std::size_t>(type);
    return i < data_type_names.size() ? data_type_names[i] : "Unknown";
}

enum class ControlMode : std::uint8_t { SilentInput = 0, DisplayOnly = 1, EventInput = 2, ValidatedEventInput = 3 };
inline constexpr std::array<std::string_view, 4> control_mode_names{"SilentInput", "DisplayOnly", "EventInput",
                                                                    "ValidatedEventInput"};

// ControlFlags.
inline constexpr FlagField control_enabled{"enabled", 0};
inline constexpr FlagField control_mode_field{"mode", 1, 2, control_mode_names};
inline constexpr FlagField control_label_box{"label_box", 3};
inline constexpr FlagField control_hidden{"hidden", 4};
inline constexpr FlagField control_flag_fields[] = {control_enabled, control_mode_field, control_label_box,
                                                    control_hidden};
inline constexpr FlagSet control_flag_set{control_flag_fields, control_enabled};
inline constexpr ControlMode control_mode(std::uint16_t control_flags) {
    return static_cast<ControlMode>(control_mode_field.value(control_flags));
}
inline constexpr std::uint16_t control_mode_bits(ControlMode mode) {
    return control_mode_field.of(static_cast<unsigned>(mode));
}

// PanelFlags.
inline constexpr FlagField panel_visible{"visible", 0};
inline constexpr FlagField panel_active{"active", 1};
inline constexpr FlagField panel_has_title_bar{"has_title_bar", 2};
inline constexpr FlagField panel_popup{"popup", 3};
inline constexpr FlagField panel_enabled{"enabled", 4};
inline constexpr FlagField panel_converted{"converted", 5};
inline constexpr FlagField panel_frame_style{"frame_style", 7, 2};
inline constexpr FlagField panel_flag_fields[] = {panel_visible, panel_active,    panel_has_title_bar, panel_popup,
                                                  panel_enabled, panel_converted, panel_frame_style};
inline constexpr FlagSet panel_flag_set{panel_flag_fields, panel_enabled};
inline constexpr int frame_style(std::uint16_t panel_flags) {
    return static_cast<int>(panel_frame_style.value(panel_flags));
}

// One value of a record's DataType, kept as its 8 stored bytes: Integer in
// bytes 0-1, Long and Single in 0-3, Double in 0-7. For String the value is
// `text` (from its block, or set at run time).
struct ValueSlot {
    std::array<std::uint8_t, 8> bytes{};
    BlockText text;

    std::int16_t as_integer() const { return static_cast<std::int16_t>(bytes[0] | (bytes[1] << 8)); }
    std::int32_t as_long() const {
        return static_cast<std::int32_t>(std::uint32_t(bytes[0]) | (std::uint32_t(bytes[1]) << 8) |
                                         (std::uint32_t(bytes[2]) << 16) | (std::uint32_t(bytes[3]) << 24));
    }
    float as_single() const {
        std::uint32_t u = static_cast<std::uint32_t>(as_long());
        float f;
        std::memcpy(&f, &u, 4);
        return f;
    }
    double as_double() const {
        std::uint64_t u = 0;
        for (int i = 7; i >= 0; --i) u = (u << 8) | bytes[i];
        double d;
        std::memcpy(&d, &u, 8);
        return d;
    }
    static ValueSlot from_integer(std::int16_t v) { return from_bits(static_cast<std::uint16_t>(v), 2); }
    static ValueSlot from_long(std::int32_t v) { return from_bits(static_cast<std::uint32_t>(v), 4); }
    static ValueSlot from_single(float f) {
        std::uint32_t u;
        std::memcpy(&u, &f, 4);
        return from_bits(u, 4);
    }
    static ValueSlot from_double(double d) {
        std::uint64_t u;
        std::memcpy(&u, &d, 8);
        return from_bits(u, 8);
    }
    static ValueSlot from_text(std::string t) {
        ValueSlot s;
        s.text = std::move(t);
        return s;
    }

private:
    static ValueSlot from_bits(std::uint64_t u, int n) {
        ValueSlot s;
        for (int i = 0; i < n; ++i) s.bytes[i] = static_cast<std::uint8_t>(u >> (8 * i));
        return s;
    }
};

struct ResourceFileHeader {
    std::uint16_t version = 5;
    std::uint16_t magic_1 = 0xB607;
    std::uint16_t magic_2 = 0xF9A2;
    std::uint16_t panel_count = 0;
    std::uint32_t panel_index_offset = 0;
    std::uint16_t menu_bar_count = 0;
    std::uint32_t menu_bar_index_offset = 0;
    std::uint16_t font_count = 0;
    std::uint32_t font_table_offset = 0;
    std::uint16_t display_resource_count = 0;
    std::uint32_t display_resource_table_offset = 0;
};
inline constexpr std::uint16_t file_magic_1 = 0xB607;
inline constexpr std::uint16_t file_magic_2 = 0xF9A2;

// 23 colour words, addressed by the byte offsets of the file (0, 2, ... 44).
struct ColourScheme {
    std::array<ColourWord, 23> words{0,      0x0F0F, 0x0F00, 0x0F00, 0x0F0F, 3,      0x0F0F, 1,
                                     0x0F0F, 3,      0x0F00, 0x0F00, 0x0F00, 7,      0x0F0F, 1,
                                     0x0F00, 0x0F00, 0x0F00, 0x0F0F, 3,      7,      0x0F00};
    ColourWord at(int byte_offset) const { return words[static_cast<std::size_t>(byte_offset / 2)]; }
    bool operator==(const ColourScheme&) const = default;
};

// --- Attribute records -------------------------------------------------------

struct ItemEntry {
    std::uint16_t reserved_0 = 0;
    BlockText item_label;
    ValueSlot item_value;
};

struct EntryAttributes {  // type 1
    DataType data_type = DataType::Double;
    std::uint8_t number_format = 0;
    std::uint8_t precision = 0;
    std::uint8_t visible_width = 0;
    std::uint8_t max_length = 0;
    ColourWord background_colour = 0;
    ColourWord text_colour = 0;
    std::uint16_t font = 0;
    std::string text_buffer;  // run time: max_length characters
    ValueSlot current_value;
    ValueSlot default_value;  // String: the default text from its block
    ValueSlot minimum;
    ValueSlot maximum;
    std::uint16_t limit_flags = 0;
};
inline constexpr FlagField limit_no_default{"no_default", 0};
inline constexpr FlagField limit_no_minimum{"no_minimum", 1};
inline constexpr FlagField limit_no_maximum{"no_maximum", 2};
inline constexpr FlagField limit_empty_valid{"empty_valid", 3};
inline constexpr FlagField limit_found_empty{"found_empty", 4};
inline constexpr FlagField limit_flag_fields[] = {limit_no_default, limit_no_minimum, limit_no_maximum,
                                                  limit_empty_valid, limit_found_empty};
inline constexpr FlagSet limit_flag_set{limit_flag_fields};

struct BinarySwitchAttributes {  // type 2
    DataType data_type = DataType::Integer;
    std::uint8_t reserved_2 = 0;
    std::uint8_t state = 0;
    std::uint8_t drawn_state = 0;
    std::uint8_t default_state = 0;
    ColourWord body_colour = 0;
    ColourWord lever_colour = 0;
    ColourWord text_colour = 0;
    std::uint16_t font = 0;
    BlockText on_label;
    BlockText off_label;
    ValueSlot on_value;   // String: third block
    ValueSlot off_value;  // String: fourth block
    Rect16 upper_rect;
    Rect16 lower_rect;
    Rect16 body_rect;
};

struct SlideAttributes {  // type 3
    DataType data_type = DataType::Integer;
    std::uint8_t reserved_2 = 0;
    std::uint8_t state = 0;
    std::uint8_t drawn_state = 0;
    std::uint8_t default_state = 0;
    std::uint8_t reserved_6 = 0;
    std::uint8_t item_count = 0;
    ColourWord marker_colour = 0;
    ColourWord text_colour = 0;
    std::uint16_t font = 0;
    std::vector<ItemEntry> items;
    Rect16 track_rect;
};

struct RingAttributes {  // type 4
    DataType data_type = DataType::Integer;
    std::uint8_t reserved_2 = 0;
    std::uint8_t state = 0;
    std::uint8_t drawn_state = 0;
    std::uint8_t default_state = 0;
    std::uint8_t visible_width = 0;
    std::uint8_t item_count = 0;
    ColourWord background_colour = 0;
    ColourWord text_colour = 0;
    std::uint16_t font = 0;
    std::vector<ItemEntry> items;
    Rect16 up_arrow_rect;
    Rect16 down_arrow_rect;
    Rect16 text_rect;
};

struct CommandButtonAttributes {  // type 5
    std::uint8_t reserved_0 = 0;
    std::uint8_t visible_width = 0;
    ColourWord face_colour = 0;
    std::uint16_t reserved_4 = 0;
    std::uint16_t shortcut_key = 0;  // ShortcutKey index
    std::uint16_t reserved_8 = 0;
};

struct LedAttributes {  // type 6
    std::uint8_t state = 0;
    std::uint8_t drawn_state = 0;
    std::uint8_t default_state = 0;
    std::uint8_t reserved_3 = 0;
    ColourWord on_colour = 0;
    ColourWord off_colour = 0;
};

struct NumericBarAttributes {  // type 7
    DataType data_type = DataType::Double;
    std::uint8_t bar_flags = 0;
    std::uint8_t precision = 0;
    std::uint8_t visible_width = 0;
    std::uint8_t reserved_5 = 0;
    std::int16_t bar_height = 0;
    ColourWord background_colour = 0;
    ColourWord text_colour = 0;
    ColourWord fill_colour = 0;
    std::uint16_t font = 0;
    std::int16_t fill_offset = 0;
    std::int16_t drawn_fill = 0;
    BlockText bottom_label;
    BlockText top_label;
    ValueSlot minimum;
    ValueSlot maximum;
    ValueSlot span;
    ValueSlot current_value;
    ValueSlot default_value;
    Rect16 bar_rect;
    Rect16 readout_rect;
};
inline constexpr FlagField bar_readout{"readout", 0};
inline constexpr FlagField bar_scale_labels{"scale_labels", 1};
inline constexpr FlagField bar_below_minimum{"below_minimum", 2};
inline constexpr FlagField bar_above_maximum{"above_maximum", 3};
inline constexpr FlagField bar_redraw_readout{"redraw_readout", 4};
inline constexpr FlagField bar_flag_fields[] = {bar_readout, bar_scale_labels, bar_below_minimum, bar_above_maximum,
                                                bar_redraw_readout};
inline constexpr FlagSet bar_flag_set{bar_flag_fields};

struct TextMessageAttributes {  // type 8
    std::uint8_t message_flags = 0;
    std::uint8_t visible_width = 0;
    ColourWord text_colour = 0;
    std::uint16_t font = 0;
    BlockText text;
};
inline constexpr FlagField message_centred{"centred", 0};
inline constexpr FlagField message_framed{"framed", 1};
inline constexpr FlagField message_painted_by_pixel{"painted_by_pixel", 2};
inline constexpr FlagField message_erase_pending{"erase_pending", 3};
inline constexpr FlagField message_flag_fields[] = {message_centred, message_framed, message_painted_by_pixel,
                                                    message_erase_pending};
inline constexpr FlagSet message_flag_set{message_flag_fields};

struct ToggleButtonAttributes {  // type 9
    std::uint8_t state = 0;
    std::uint8_t drawn_state = 0;
    std::uint8_t default_state = 0;
    std::uint8_t reserved_3 = 0;
    ColourWord face_colour = 0;
    ColourWord inner_colour = 0;
};

struct ListBoxAttributes {  // type 10
    std::uint8_t row_count = 0;
    std::uint8_t visible_width = 0;
    std::int16_t item_count = 0;
    std::int16_t capacity = 0;
    std::int16_t top_item = 0;
    std::int16_t selected_item = 0;
    std::int16_t drawn_top = 0;
    std::int16_t drawn_selected = 0;
    ColourWord background_colour = 0;
    ColourWord text_colour = 0;
    std::uint16_t font = 0;
    std::vector<BlockText> item_texts;  // `capacity` slots, the first `item_count` read from the file
    std::array<std::uint8_t, 40> scroll_bar{};  // as stored; the kit computes its own rectangles
    Rect16 list_rect;
    std::uint16_t reserved_72 = 0;
    std::uint32_t reserved_74 = 0;  // version 4 and later
};

struct PictureAttributes {  // type 11
    std::string image_path;  // run time: the resource file's path as opened
    std::int16_t image_width = 0;
    std::int16_t image_height = 0;
    std::uint32_t image_position = 0;  // run time: file position of the image data
    std::uint32_t image_length = 0;
    std::vector<std::uint8_t> image_data;  // writer only: the PCX bytes to store after the record
};

struct TextBoxAttributes {  // type 12
    std::uint8_t line_count = 0;
    std::uint8_t row_count = 0;
    std::uint8_t visible_width = 0;
    std::uint8_t reserved_3 = 0;
    std::int16_t scroll_pending = 0;
    ColourWord background_colour = 0;
    ColourWord text_colour = 0;
    std::uint16_t font = 0;
    std::vector<std::string> lines;  // run time: the lines held, oldest first
    Rect16 scroll_rect;
};

struct AxisRecord {  // 60 bytes
    std::uint16_t axis_flags = 0;
    std::int16_t divisions = 0;
    std::int16_t precision = 0;
    std::int16_t label_exponent = 0;
    std::int16_t division_pixels = 0;
    std::int16_t grid_phase = 0;
    std::int16_t first_decade = 0;
    std::int16_t last_decade = 0;
    double minimum = 0;
    double maximum = 0;
    double increment = 0;
    double left_value = 0;
    double right_value = 0;
    BlockText axis_name;
};
inline constexpr FlagField axis_grid{"grid", 0};
inline constexpr FlagField axis_tick_labels{"tick_labels", 1};
inline constexpr FlagField axis_autoscale{"autoscale", 2};
inline constexpr FlagField axis_logarithmic{"logarithmic", 3};
inline constexpr FlagField axis_scientific{"scientific", 4};
inline constexpr FlagField axis_auto_divisions{"auto_divisions", 5};
inline constexpr FlagField axis_range_established{"range_established", 6};
inline constexpr FlagField axis_label_step_field{"label_step", 7, 4};
inline constexpr FlagField axis_needs_scientific{"needs_scientific", 11};
inline constexpr FlagField axis_zero_line_ticks{"zero_line_ticks", 12};
inline constexpr FlagField axis_auto_precision{"auto_precision", 13};
inline constexpr FlagField axis_flag_fields[] = {
    axis_grid,          axis_tick_labels,      axis_autoscale,        axis_logarithmic,
    axis_scientific,    axis_auto_divisions,   axis_range_established, axis_label_step_field,
    axis_needs_scientific, axis_zero_line_ticks, axis_auto_precision};
inline constexpr FlagSet axis_flag_set{axis_flag_fields};
inline constexpr int axis_label_step(std::uint16_t axis_flags) {
    return static_cast<int>(axis_label_step_field.value(axis_flags));
}

struct TraceEntry {  // 8 bytes
    ColourWord trace_colour = 0;
    std::uint8_t trace_style = 0;
    std::uint8_t marker_shape = 0;
    std::vector<std::int16_t> point_rows;  // run time: point_count rows, 32769 (no point) at load
};
inline constexpr std::int16_t no_point_row = static_cast<std::int16_t>(0x8001);

struct StripChartRecord {  // 72 bytes
    std::array<std::uint8_t, 6> reserved_0{};
    std::uint8_t chart_flags = 0;
    std::uint8_t reserved_7 = 0;
    std::uint16_t newest_point = 0;
    std::uint16_t oldest_point = 0;
    std::uint16_t point_count = 0;
    std::uint16_t trace_count = 0;
    std::int16_t plot_left = 0;
    std::uint16_t reserved_18 = 0;
    double scroll_remainder = 0;
    std::int16_t label_chars = 0;
    double point_pixels = 0;
    std::array<std::uint8_t, 30> reserved_42{};
    std::vector<TraceEntry> traces;
};
inline constexpr FlagField chart_sweep_mode{"sweep_mode", 0};
inline constexpr FlagField chart_empty{"empty", 1};
inline constexpr FlagField chart_flag_fields[] = {chart_sweep_mode, chart_empty};
inline constexpr FlagSet chart_flag_set{chart_flag_fields};

struct CursorRecord {  // 34 bytes
    std::int16_t cursor_mode = 0;
    std::uint16_t point_style = 0;
    std::int16_t line_style = 0;
    double x_value = 0;
    double y_value = 0;
    std::int16_t pixel_x = 0;
    std::int16_t pixel_y = 0;
    ColourWord cursor_colour = 0;
    std::int16_t point_index = 0;
    int attached_plot = -1;  // run time: index into the graph's plot list, -1 when free
};

// A decoration (type 13) has no attribute record: its label position holds
// its frame's size.
struct DecorationAttributes {};

struct GraphAttributes {  // type 14, and the first part of type 15
    std::uint16_t control_type = 14;
    BlockText title;
    std::uint16_t title_font = 0;
    std::uint16_t axis_name_font = 0;
    std::uint16_t tick_label_font = 0;
    std::int16_t graph_width = 0;
    std::int16_t graph_height = 0;
    ColourWord title_colour = 0;
    ColourWord grid_colour = 0;
    ColourWord axis_name_colour = 0;
    ColourWord tick_label_colour = 0;
    ColourWord plot_area_colour = 0;
    ColourWord graph_colour = 0;
    Rect16 frame_rect;
    Rect16 plot_rect;
    AxisRecord x_axis;
    AxisRecord y_axis;
    std::uint8_t graph_flags = 0;  // version 5
    std::uint8_t reserved_173 = 0;
    std::uint8_t cursor_count = 0;
    std::uint8_t active_cursor = 0;
    std::array<CursorRecord, 10> cursors{};
    std::optional<StripChartRecord> strip_chart;  // held by a StripChartAttributes only
};

// A strip chart (type 15) is a graph with a strip chart record after it; the
// record is held once one has been read or built.
struct StripChartAttributes : GraphAttributes {};
inline constexpr FlagField graph_copies_data{"copies_data", 0};
inline constexpr FlagField graph_plots_not_kept{"plots_not_kept", 1};
inline constexpr FlagField graph_flag_fields[] = {graph_copies_data, graph_plots_not_kept};
inline constexpr FlagSet graph_flag_set{graph_flag_fields};

// One alternative per control type code; std::monostate for a code outside
// 1 to 15 (such a control is neither laid out, drawn nor operated).
using Attributes = std::variant<std::monostate, EntryAttributes, BinarySwitchAttributes, SlideAttributes,
                                RingAttributes, CommandButtonAttributes, LedAttributes, NumericBarAttributes,
                                TextMessageAttributes, ToggleButtonAttributes, ListBoxAttributes,
                                PictureAttributes, TextBoxAttributes, DecorationAttributes, GraphAttributes,
                                StripChartAttributes>;

// The graph part of a graph or strip chart; null for other types.
inline GraphAttributes* graph_part(Attributes& a) {
    if (auto* g = std::get_if<GraphAttributes>(&a)) return g;
    return std::get_if<StripChartAttributes>(&a);
}
inline const GraphAttributes* graph_part(const Attributes& a) { return graph_part(const_cast<Attributes&>(a)); }

// --- Panels and controls -----------------------------------------------------

struct ControlRecord {  // 46 bytes
    std::uint16_t control_type = 0;
    std::int16_t label_x = 0;
    std::int16_t label_y = 0;
    std::int16_t control_x = 0;
    std::int16_t control_y = 0;
    std::int16_t label_font = 0;
    ColourWord label_colour = 0;
    std::uint16_t control_flags = 0;
    std::int16_t control_id = 0;
    BlockText label;
    Attributes attributes;
    Rect16 control_rect;
    Rect16 label_rect;
};

struct PanelRecord {  // 58 bytes
    std::uint8_t storage_class = 0;
    std::uint8_t control_count = 0;
    std::uint16_t panel_flags = 0;
    std::int16_t left = 0;
    std::int16_t top = 0;
    std::int16_t width = 0;
    std::int16_t height = 0;
    std::int16_t handle = 0;
    ColourWord background_colour = 0;
    ColourWord frame_colour = 0;
    ColourWord title_text_colour = 0;
    ColourWord title_bar_colour = 0;
    std::int16_t title_font = 0;
    std::int16_t focus_control = -1;
    BlockText title;
    std::vector<ControlRecord> controls;
    Rect16 screen_rect;
};

// --- Menu bars ---------------------------------------------------------------

struct MenuItemRecord {  // 24 bytes
    BlockText text;
    std::uint8_t item_flags = 0;
    std::uint8_t reserved_5 = 0;
    std::int16_t command_id = 0;
    std::uint16_t mnemonic = 0;  // KeyCode
    std::uint16_t shortcut = 0;  // ShortcutKey index
    Rect16 item_rect;
};
inline constexpr FlagField item_enabled{"enabled", 0};
inline constexpr FlagField item_checked{"checked", 1};
// 1: a separator follows the item; the field's other values draw none.
inline constexpr FlagField item_separator{"separator", 2, 2};
inline constexpr FlagField item_flag_fields[] = {item_enabled, item_checked, item_separator};
inline constexpr FlagSet item_flag_set{item_flag_fields, item_enabled};
inline constexpr bool item_has_separator(std::uint8_t item_flags) { return item_separator.value(item_flags) == 1; }

struct MenuRecord {  // 42 bytes
    BlockText title;
    std::uint8_t item_count = 0;
    std::uint8_t menu_flags = 0;
    std::int16_t command_id = 0;
    std::uint16_t mnemonic = 0;
    std::vector<MenuItemRecord> items;
    Rect16 title_rect;
    Rect16 pull_down_rect;
    std::int16_t pull_down_x = 0;
    std::int16_t pull_down_y = 0;
    std::uint32_t reserved_38 = 0;
};
inline constexpr FlagField menu_enabled{"enabled", 0};
inline constexpr FlagField menu_flag_fields[] = {menu_enabled};
inline constexpr FlagSet menu_flag_set{menu_flag_fields, menu_enabled};

struct MenuBarRecord {  // 24 bytes
    std::uint8_t storage_class = 0;
    std::uint8_t menu_count = 0;
    ColourWord bar_colour = 0;
    ColourWord text_colour = 0;
    ColourWord outline_colour = 0;
    std::vector<MenuRecord> menus;
    Rect16 bar_rect;
};

}  // namespace endplate::uir
