#pragma once

// The fixed-size records of a resource file, field by field in their stored
// order. One list serves every direction: the binary reader and writer and
// the JSON description tools visit the same fields, so names, widths and
// offsets cannot drift apart.
//
// A visitor V provides, each taking the field's name first:
//   u8, u16, s16, u32, f64        plain numbers
//   colour                        a colour word
//   data_type                     a DataType
//   control_type                  a ControlType code
//   flags8, flags16               a flags word (its FlagSet of records.h names the fields)
//   key                           a KeyCode
//   shortcut                      a ShortcutKey index
//   text                          a text from a block after the record (4 placeholder bytes)
//   slot                          a ValueSlot of a DataType (8 bytes)
//   rect                          a Rect16 (8 bytes)
//   raw                           reserved bytes kept as they are
//   nested                        a record inside the record
//   array                         a fixed number of records inside the record
// and without a name:
//   pointer                       4 placeholder bytes of a run-time pointer
//   stored                        a number the description tools derive from the
//                                 record's contents (a count, a length, a type):
//                                 binary only

#include <cstddef>
#include <cstdint>

#include "ui/resource/records.h"

namespace endplate::uir {

// Whether a slot's String value is a text from a block after the record
// (otherwise the slot is never a text, whatever its DataType).
enum class SlotText { None, FromBlock };

// In-memory sizes of the records; older file versions store some of them
// shorter (see the stored_size functions below).
inline constexpr std::size_t header_size = 30;
inline constexpr std::size_t panel_record_size = 58;
inline constexpr std::size_t control_record_size = 46;
inline constexpr std::size_t menu_bar_record_size = 24;
inline constexpr std::size_t menu_record_size = 42;
inline constexpr std::size_t menu_item_record_size = 24;
inline constexpr std::size_t item_entry_size = 14;
inline constexpr std::size_t axis_record_size = 60;
inline constexpr std::size_t cursor_record_size = 34;
inline constexpr std::size_t strip_chart_record_size = 72;
inline constexpr std::size_t trace_entry_size = 8;
inline constexpr std::size_t colour_scheme_size = 46;

// Bytes of the attribute record of `type` in memory; 0 for types without one.
inline std::size_t attribute_memory_size(std::uint16_t type) {
    switch (type) {
        case 1: return 54;
        case 2: return 62;
        case 3: return 26;
        case 4: return 42;
        case 5: return 10;
        case 6: return 8;
        case 7: return 84;
        case 8: return 10;
        case 9: return 8;
        case 10: return 78;
        case 11: return 16;
        case 12: return 24;
        case 14:
        case 15: return 524;
        default: return 0;
    }
}

// Bytes of the attribute record of `type` in a file of `version`.
inline std::size_t attribute_stored_size(std::uint16_t type, std::uint16_t version) {
    switch (type) {
        case 1: return version <= 3 ? 50 : 54;
        case 10: return version <= 3 ? 74 : 78;
        case 14:
        case 15: return version <= 4 ? 172 : 524;
        default: return attribute_memory_size(type);
    }
}

template <class V>
void visit_fields(V& v, PanelRecord& p) {
    v.u8("storage_class", p.storage_class);
    v.stored(p.control_count);
    v.flags16("panel_flags", p.panel_flags, panel_flag_set);
    v.s16("left", p.left);
    v.s16("top", p.top);
    v.s16("width", p.width);
    v.s16("height", p.height);
    v.s16("handle", p.handle);
    v.colour("background_colour", p.background_colour);
    v.colour("frame_colour", p.frame_colour);
    v.colour("title_text_colour", p.title_text_colour);
    v.colour("title_bar_colour", p.title_bar_colour);
    v.s16("title_font", p.title_font);
    v.s16("focus_control", p.focus_control);
    v.pointer();  // skipped_block
    v.text("title", p.title);
    v.pointer();  // controls
    v.pointer();  // previous_panel
    v.pointer();  // next_panel
    v.pointer();  // drawing_area
    v.rect("screen_rect", p.screen_rect);
}

template <class V>
void visit_fields(V& v, ControlRecord& c) {
    v.control_type("control_type", c.control_type);
    v.s16("label_x", c.label_x);
    v.s16("label_y", c.label_y);
    v.s16("control_x", c.control_x);
    v.s16("control_y", c.control_y);
    v.s16("label_font", c.label_font);
    v.colour("label_colour", c.label_colour);
    v.flags16("control_flags", c.control_flags, control_flag_set);
    v.s16("control_id", c.control_id);
    v.pointer();  // skipped_block
    v.text("label", c.label);
    v.pointer();  // attributes
    v.rect("control_rect", c.control_rect);
    v.rect("label_rect", c.label_rect);
}

template <class V>
void visit_fields(V& v, EntryAttributes& a) {
    v.data_type("data_type", a.data_type);
    v.u8("number_format", a.number_format);
    v.u8("precision", a.precision);
    v.u8("visible_width", a.visible_width);
    v.u8("max_length", a.max_length);
    v.colour("background_colour", a.background_colour);
    v.colour("text_colour", a.text_colour);
    v.u16("font", a.font);
    v.pointer();  // text_buffer
    v.slot("current_value", a.current_value, a.data_type, SlotText::None);
    v.slot("default_value", a.default_value, a.data_type, SlotText::FromBlock);
    v.slot("minimum", a.minimum, a.data_type, SlotText::None);
    v.slot("maximum", a.maximum, a.data_type, SlotText::None);
    v.flags16("limit_flags", a.limit_flags, limit_flag_set);
    v.pointer();  // shown_text
}

template <class V>
void visit_fields(V& v, BinarySwitchAttributes& a) {
    v.data_type("data_type", a.data_type);
    v.u8("reserved_2", a.reserved_2);
    v.u8("state", a.state);
    v.u8("drawn_state", a.drawn_state);
    v.u8("default_state", a.default_state);
    v.colour("body_colour", a.body_colour);
    v.colour("lever_colour", a.lever_colour);
    v.colour("text_colour", a.text_colour);
    v.u16("font", a.font);
    v.text("on_label", a.on_label);
    v.text("off_label", a.off_label);
    v.slot("on_value", a.on_value, a.data_type, SlotText::FromBlock);
    v.slot("off_value", a.off_value, a.data_type, SlotText::FromBlock);
    v.rect("upper_rect", a.upper_rect);
    v.rect("lower_rect", a.lower_rect);
    v.rect("body_rect", a.body_rect);
}

template <class V>
void visit_fields(V& v, SlideAttributes& a) {
    v.data_type("data_type", a.data_type);
    v.u8("reserved_2", a.reserved_2);
    v.u8("state", a.state);
    v.u8("drawn_state", a.drawn_state);
    v.u8("default_state", a.default_state);
    v.u8("reserved_6", a.reserved_6);
    v.stored(a.item_count);
    v.colour("marker_colour", a.marker_colour);
    v.colour("text_colour", a.text_colour);
    v.u16("font", a.font);
    v.pointer();  // items
    v.rect("track_rect", a.track_rect);
}

template <class V>
void visit_fields(V& v, RingAttributes& a) {
    v.data_type("data_type", a.data_type);
    v.u8("reserved_2", a.reserved_2);
    v.u8("state", a.state);
    v.u8("drawn_state", a.drawn_state);
    v.u8("default_state", a.default_state);
    v.u8("visible_width", a.visible_width);
    v.stored(a.item_count);
    v.colour("background_colour", a.background_colour);
    v.colour("text_colour", a.text_colour);
    v.u16("font", a.font);
    v.pointer();  // items
    v.rect("up_arrow_rect", a.up_arrow_rect);
    v.rect("down_arrow_rect", a.down_arrow_rect);
    v.rect("text_rect", a.text_rect);
}

// The 14 bytes of a non-String item; `type` is the owner's DataType.
template <class V>
void visit_fields(V& v, ItemEntry& e, DataType type) {
    v.u16("reserved_0", e.reserved_0);
    v.text("item_label", e.item_label);
    v.slot("item_value", e.item_value, type, SlotText::FromBlock);
}

template <class V>
void visit_fields(V& v, CommandButtonAttributes& a) {
    v.u8("reserved_0", a.reserved_0);
    v.u8("visible_width", a.visible_width);
    v.colour("face_colour", a.face_colour);
    v.u16("reserved_4", a.reserved_4);
    v.shortcut("shortcut_key", a.shortcut_key);
    v.u16("reserved_8", a.reserved_8);
}

template <class V>
void visit_fields(V& v, LedAttributes& a) {
    v.u8("state", a.state);
    v.u8("drawn_state", a.drawn_state);
    v.u8("default_state", a.default_state);
    v.u8("reserved_3", a.reserved_3);
    v.colour("on_colour", a.on_colour);
    v.colour("off_colour", a.off_colour);
}

template <class V>
void visit_fields(V& v, NumericBarAttributes& a) {
    v.data_type("data_type", a.data_type);
    v.flags8("bar_flags", a.bar_flags, bar_flag_set);
    v.u8("precision", a.precision);
    v.u8("visible_width", a.visible_width);
    v.u8("reserved_5", a.reserved_5);
    v.s16("bar_height", a.bar_height);
    v.colour("background_colour", a.background_colour);
    v.colour("text_colour", a.text_colour);
    v.colour("fill_colour", a.fill_colour);
    v.u16("font", a.font);
    v.s16("fill_offset", a.fill_offset);
    v.s16("drawn_fill", a.drawn_fill);
    v.text("bottom_label", a.bottom_label);
    v.text("top_label", a.top_label);
    v.slot("minimum", a.minimum, a.data_type, SlotText::None);
    v.slot("maximum", a.maximum, a.data_type, SlotText::None);
    v.slot("span", a.span, a.data_type, SlotText::None);
    v.slot("current_value", a.current_value, a.data_type, SlotText::None);
    v.slot("default_value", a.default_value, a.data_type, SlotText::None);
    v.rect("bar_rect", a.bar_rect);
    v.rect("readout_rect", a.readout_rect);
}

template <class V>
void visit_fields(V& v, TextMessageAttributes& a) {
    v.flags8("message_flags", a.message_flags, message_flag_set);
    v.u8("visible_width", a.visible_width);
    v.colour("text_colour", a.text_colour);
    v.u16("font", a.font);
    v.text("text", a.text);
}

template <class V>
void visit_fields(V& v, ToggleButtonAttributes& a) {
    v.u8("state", a.state);
    v.u8("drawn_state", a.drawn_state);
    v.u8("default_state", a.default_state);
    v.u8("reserved_3", a.reserved_3);
    v.colour("face_colour", a.face_colour);
    v.colour("inner_colour", a.inner_colour);
}

template <class V>
void visit_fields(V& v, ListBoxAttributes& a) {
    v.u8("row_count", a.row_count);
    v.u8("visible_width", a.visible_width);
    v.stored(a.item_count);
    v.s16("capacity", a.capacity);
    v.s16("top_item", a.top_item);
    v.s16("selected_item", a.selected_item);
    v.s16("drawn_top", a.drawn_top);
    v.s16("drawn_selected", a.drawn_selected);
    v.colour("background_colour", a.background_colour);
    v.colour("text_colour", a.text_colour);
    v.u16("font", a.font);
    v.pointer();  // item_texts
    v.raw("scroll_bar", a.scroll_bar);
    v.rect("list_rect", a.list_rect);
    v.u16("reserved_72", a.reserved_72);
    v.u32("reserved_74", a.reserved_74);
}

template <class V>
void visit_fields(V& v, PictureAttributes& a) {
    v.pointer();  // image_path
    v.s16("image_width", a.image_width);
    v.s16("image_height", a.image_height);
    v.pointer();  // image_position: the loader records where the data starts
    v.stored(a.image_length);
}

template <class V>
void visit_fields(V& v, TextBoxAttributes& a) {
    v.u8("line_count", a.line_count);
    v.u8("row_count", a.row_count);
    v.u8("visible_width", a.visible_width);
    v.u8("reserved_3", a.reserved_3);
    v.s16("scroll_pending", a.scroll_pending);
    v.colour("background_colour", a.background_colour);
    v.colour("text_colour", a.text_colour);
    v.u16("font", a.font);
    v.pointer();  // lines
    v.rect("scroll_rect", a.scroll_rect);
}

template <class V>
void visit_fields(V& v, AxisRecord& a) {
    v.flags16("axis_flags", a.axis_flags, axis_flag_set);
    v.s16("divisions", a.divisions);
    v.s16("precision", a.precision);
    v.s16("label_exponent", a.label_exponent);
    v.s16("division_pixels", a.division_pixels);
    v.s16("grid_phase", a.grid_phase);
    v.s16("first_decade", a.first_decade);
    v.s16("last_decade", a.last_decade);
    v.f64("minimum", a.minimum);
    v.f64("maximum", a.maximum);
    v.f64("increment", a.increment);
    v.f64("left_value", a.left_value);
    v.f64("right_value", a.right_value);
    v.text("axis_name", a.axis_name);
}

template <class V>
void visit_fields(V& v, CursorRecord& c) {
    v.s16("cursor_mode", c.cursor_mode);
    v.u16("point_style", c.point_style);
    v.s16("line_style", c.line_style);
    v.f64("x_value", c.x_value);
    v.f64("y_value", c.y_value);
    v.s16("pixel_x", c.pixel_x);
    v.s16("pixel_y", c.pixel_y);
    v.colour("cursor_colour", c.cursor_colour);
    v.pointer();  // attached_plot
    v.s16("point_index", c.point_index);
}

template <class V>
void visit_fields(V& v, GraphAttributes& a) {
    v.stored(a.control_type);
    v.text("title", a.title);
    v.u16("title_font", a.title_font);
    v.u16("axis_name_font", a.axis_name_font);
    v.u16("tick_label_font", a.tick_label_font);
    v.s16("graph_width", a.graph_width);
    v.s16("graph_height", a.graph_height);
    v.colour("title_colour", a.title_colour);
    v.colour("grid_colour", a.grid_colour);
    v.colour("axis_name_colour", a.axis_name_colour);
    v.colour("tick_label_colour", a.tick_label_colour);
    v.colour("plot_area_colour", a.plot_area_colour);
    v.colour("graph_colour", a.graph_colour);
    v.rect("frame_rect", a.frame_rect);
    v.rect("plot_rect", a.plot_rect);
    v.nested("x_axis", [&](auto& sub) { visit_fields(sub, a.x_axis); });
    v.nested("y_axis", [&](auto& sub) { visit_fields(sub, a.y_axis); });
    v.pointer();  // first_plot / strip_chart
    v.pointer();  // undrawn_plots
    // Version 5 from here on.
    v.flags8("graph_flags", a.graph_flags, graph_flag_set);
    v.u8("reserved_173", a.reserved_173);
    v.u8("cursor_count", a.cursor_count);
    v.u8("active_cursor", a.active_cursor);
    v.array("cursors", a.cursors.size(), [&](auto& sub, std::size_t i) { visit_fields(sub, a.cursors[i]); });
    v.pointer();  // owner_panel
    v.pointer();  // owner_control
}

template <class V>
void visit_fields(V& v, StripChartRecord& s) {
    v.raw("reserved_0", s.reserved_0);
    v.flags8("chart_flags", s.chart_flags, chart_flag_set);
    v.u8("reserved_7", s.reserved_7);
    v.u16("newest_point", s.newest_point);
    v.u16("oldest_point", s.oldest_point);
    v.u16("point_count", s.point_count);
    v.stored(s.trace_count);
    v.s16("plot_left", s.plot_left);
    v.u16("reserved_18", s.reserved_18);
    v.f64("scroll_remainder", s.scroll_remainder);
    v.s16("label_chars", s.label_chars);
    v.f64("point_pixels", s.point_pixels);
    v.pointer();  // traces
    v.raw("reserved_42", s.reserved_42);
}

template <class V>
void visit_fields(V& v, TraceEntry& t) {
    v.colour("trace_colour", t.trace_colour);
    v.u8("trace_style", t.trace_style);
    v.u8("marker_shape", t.marker_shape);
    v.pointer();  // point_rows
}

template <class V>
void visit_fields(V& v, MenuBarRecord& b) {
    v.u8("storage_class", b.storage_class);
    v.stored(b.menu_count);
    v.pointer();  // skipped_block
    v.colour("bar_colour", b.bar_colour);
    v.colour("text_colour", b.text_colour);
    v.colour("outline_colour", b.outline_colour);
    v.pointer();  // menus
    v.rect("bar_rect", b.bar_rect);
}

template <class V>
void visit_fields(V& v, MenuRecord& m) {
    v.text("title", m.title);
    v.stored(m.item_count);
    v.flags8("menu_flags", m.menu_flags, menu_flag_set);
    v.s16("command_id", m.command_id);
    v.pointer();  // skipped_block
    v.key("mnemonic", m.mnemonic);
    v.pointer();  // items
    v.rect("title_rect", m.title_rect);
    v.rect("pull_down_rect", m.pull_down_rect);
    v.s16("pull_down_x", m.pull_down_x);
    v.s16("pull_down_y", m.pull_down_y);
    v.u32("reserved_38", m.reserved_38);
}

template <class V>
void visit_fields(V& v, MenuItemRecord& i) {
    v.text("text", i.text);
    v.flags8("item_flags", i.item_flags, item_flag_set);
    v.u8("reserved_5", i.reserved_5);
    v.s16("command_id", i.command_id);
    v.pointer();  // skipped_block
    v.key("mnemonic", i.mnemonic);
    v.shortcut("shortcut", i.shortcut);
    v.rect("item_rect", i.item_rect);
}

// Calls f(attributes&) with the alternative of `a` that control type `type`
// uses, creating it when `a` holds another; returns false for types with no
// attribute record (13, which holds a DecorationAttributes, and unknown
// codes, which hold std::monostate).
template <class F>
bool with_attributes_of_type(Attributes& a, std::uint16_t type, F&& f) {
    auto use = [&](auto tag) {
        using T = decltype(tag);
        if (!std::holds_alternative<T>(a)) a = T{};
        f(std::get<T>(a));
        return true;
    };
    switch (type) {
        case 1: return use(EntryAttributes{});
        case 2: return use(BinarySwitchAttributes{});
        case 3: return use(SlideAttributes{});
        case 4: return use(RingAttributes{});
        case 5: return use(CommandButtonAttributes{});
        case 6: return use(LedAttributes{});
        case 7: return use(NumericBarAttributes{});
        case 8: return use(TextMessageAttributes{});
        case 9: return use(ToggleButtonAttributes{});
        case 10: return use(ListBoxAttributes{});
        case 11: return use(PictureAttributes{});
        case 12: return use(TextBoxAttributes{});
        case 13: a = DecorationAttributes{}; return false;
        case 14: return use(GraphAttributes{});
        case 15: return use(StripChartAttributes{});
        default: a = std::monostate{}; return false;
    }
}

}  // namespace endplate::uir
