#include "fixtures.h"

#include <cassert>
#include <cstdio>
#include <cstdlib>

namespace endplate::uir::test {

ControlRecord make_control(ControlType type, Attributes attributes, BlockText label) {
    ControlRecord c;
    c.control_type = static_cast<std::uint16_t>(type);
    c.label_x = 200;
    c.label_y = 400;
    c.control_x = 1000;
    c.control_y = 600;
    c.label_font = 0;
    c.label_colour = 0x0F0F;
    c.control_flags = control_enabled | control_mode_bits(ControlMode::EventInput);
    c.label = std::move(label);
    c.attributes = std::move(attributes);
    return c;
}

namespace {

ItemEntry item(std::string label, ValueSlot value) {
    ItemEntry e;
    e.item_label = std::move(label);
    e.item_value = std::move(value);
    return e;
}

AxisRecord axis(std::string name, double lo, double hi) {
    AxisRecord a;
    a.axis_flags = axis_grid | axis_tick_labels | axis_auto_precision;
    a.divisions = 5;
    a.precision = 1;
    a.minimum = lo;
    a.maximum = hi;
    a.increment = (hi - lo) / 5;
    a.axis_name = std::move(name);
    return a;
}

GraphAttributes graph_attributes(ControlType type) {
    GraphAttributes g;
    g.control_type = static_cast<std::uint16_t>(type);
    g.title = type == ControlType::Graph ? "Kept sweeps" : "Membrane potential";
    g.title_font = 0;
    g.axis_name_font = 1;
    g.tick_label_font = 2;
    g.graph_width = 4500;
    g.graph_height = 3000;
    g.title_colour = 0x0F0E;
    g.grid_colour = 0x0F08;
    g.axis_name_colour = 0x0F0F;
    g.tick_label_colour = 0x0F0F;
    g.plot_area_colour = 0x0001;
    g.graph_colour = 0x0007;
    g.x_axis = axis("ms", 0, 16);
    g.y_axis = axis("mV", -100, 50);
    return g;
}

}  // namespace

PanelRecord every_control_panel() {
    PanelRecord p;
    p.panel_flags = panel_enabled | panel_has_title_bar | (1 << 7);
    p.left = 500;
    p.top = -1;
    p.width = 9000;
    p.height = 8000;
    p.background_colour = 0x0707;
    p.frame_colour = 0x0F00;
    p.title_text_colour = 0x0F0F;
    p.title_bar_colour = 0x0101;
    p.title_font = 0;
    p.title = "Every control";

    EntryAttributes number;
    number.data_type = DataType::Double;
    number.number_format = 0;
    number.precision = 2;
    number.visible_width = 8;
    number.max_length = 10;
    number.background_colour = 0x0F0F;
    number.text_colour = 0x0000;
    number.default_value = ValueSlot::from_double(1.5);
    number.minimum = ValueSlot::from_double(0);
    number.maximum = ValueSlot::from_double(100);
    p.controls.push_back(make_control(ControlType::EntryControl, number, "Sodium"));

    EntryAttributes name;
    name.data_type = DataType::String;
    name.visible_width = 20;
    name.max_length = 30;
    name.default_value = ValueSlot::from_text("student");
    name.limit_flags = limit_no_minimum | limit_no_maximum;
    p.controls.push_back(make_control(ControlType::EntryControl, name, "Name"));

    BinarySwitchAttributes sw;
    sw.data_type = DataType::String;
    sw.state = 1;
    sw.default_state = 1;
    sw.body_colour = 0x0707;
    sw.lever_colour = 0x0F0F;
    sw.on_label = "On";
    sw.off_label = "Off";
    sw.on_value = ValueSlot::from_text("yes");
    sw.off_value = ValueSlot::from_text("no");
    p.controls.push_back(make_control(ControlType::BinarySwitch, sw));

    BinarySwitchAttributes numeric_switch;
    numeric_switch.data_type = DataType::Integer;
    numeric_switch.on_label = "Nerve";
    numeric_switch.off_label = BlockText{};
    numeric_switch.on_value = ValueSlot::from_integer(1);
    numeric_switch.off_value = ValueSlot::from_integer(-1);
    p.controls.push_back(make_control(ControlType::BinarySwitch, numeric_switch));

    SlideAttributes slide;
    slide.data_type = DataType::String;
    slide.state = 1;
    slide.marker_colour = 0x0F04;
    slide.items = {item("Low", ValueSlot::from_text("lo")), item("High", ValueSlot::from_text("hi"))};
    p.controls.push_back(make_control(ControlType::Slide, slide));

    RingAttributes ring;
    ring.data_type = DataType::Long;
    ring.visible_width = 6;
    ring.items = {item("10 ms", ValueSlot::from_long(10)), item("20 ms", ValueSlot::from_long(20)),
                  item("50 ms", ValueSlot::from_long(50))};
    ring.items[1].reserved_0 = 7;
    p.controls.push_back(make_control(ControlType::Ring, ring, "Range"));

    CommandButtonAttributes button;
    button.visible_width = 8;
    button.face_colour = 0x0707;
    button.shortcut_key = 3;  // F2
    p.controls.push_back(make_control(ControlType::CommandButton, button, "__OK"));

    LedAttributes led;
    led.state = 1;
    led.on_colour = 0x0F0C;
    led.off_colour = 0x0F04;
    p.controls.push_back(make_control(ControlType::Led, led));

    NumericBarAttributes bar;
    bar.data_type = DataType::Integer;
    bar.bar_flags = 3;
    bar.precision = 0;
    bar.visible_width = 5;
    bar.bar_height = 3000;
    bar.fill_colour = 0x0F02;
    bar.bottom_label = "0";
    bar.top_label = "100";
    bar.minimum = ValueSlot::from_integer(0);
    bar.maximum = ValueSlot::from_integer(100);
    bar.span = ValueSlot::from_integer(100);
    p.controls.push_back(make_control(ControlType::NumericBar, bar));

    TextMessageAttributes message;
    message.message_flags = 3;
    message.text_colour = 0x0F0E;
    message.font = 4;
    message.text = "Endplate potential";
    p.controls.push_back(make_control(ControlType::TextMessage, message, BlockText{}));

    ToggleButtonAttributes toggle;
    toggle.default_state = 1;
    toggle.face_colour = 0x0707;
    toggle.inner_colour = 0x0000;
    p.controls.push_back(make_control(ControlType::ToggleButton, toggle));

    ListBoxAttributes list;
    list.row_count = 4;
    list.visible_width = 12;
    list.item_count = 3;
    list.capacity = 5;
    list.selected_item = 1;
    list.item_texts = {std::string("one"), BlockText{}, std::string("three"), BlockText{}, BlockText{}};
    list.scroll_bar[3] = 9;
    list.reserved_74 = 0x01020304;
    p.controls.push_back(make_control(ControlType::ListBox, list));

    PictureAttributes picture;
    picture.image_width = 2;
    picture.image_height = 2;
    picture.image_data = tiny_pcx();
    p.controls.push_back(make_control(ControlType::Picture, picture, BlockText{}));

    TextBoxAttributes box;
    box.row_count = 6;
    box.visible_width = 40;
    box.background_colour = 0x0000;
    box.text_colour = 0x0F0F;
    p.controls.push_back(make_control(ControlType::TextBox, box));

    ControlRecord frame = make_control(ControlType::Decoration, {}, BlockText{});
    frame.label_x = 3000;
    frame.label_y = 2000;
    p.controls.push_back(frame);

    GraphAttributes graph = graph_attributes(ControlType::Graph);
    graph.graph_flags = graph_copies_data;
    graph.cursor_count = 2;
    graph.active_cursor = 1;
    graph.cursors[0].cursor_mode = 1;
    graph.cursors[0].line_style = 2;
    graph.cursors[0].cursor_colour = 0x0F0E;
    graph.cursors[1].point_style = 11;
    graph.cursors[1].x_value = 2.5;
    p.controls.push_back(make_control(ControlType::Graph, graph));

    StripChartAttributes chart{graph_attributes(ControlType::StripChart)};
    StripChartRecord strip;
    strip.chart_flags = chart_sweep_mode | chart_empty;
    strip.point_count = 100;
    strip.reserved_42[0] = 1;
    TraceEntry trace;
    trace.trace_colour = 0x0F0E;
    trace.trace_style = 1;
    trace.marker_shape = 4;
    strip.traces = {trace, trace};
    strip.traces[1].trace_style = 0;
    chart.strip_chart = strip;
    p.controls.push_back(make_control(ControlType::StripChart, chart));

    // A code outside the table: kept with no attribute record.
    p.controls.push_back(make_control(static_cast<ControlType>(42), {}, "odd"));

    for (std::size_t i = 0; i < p.controls.size(); ++i) p.controls[i].control_id = static_cast<std::int16_t>(i);
    p.control_count = static_cast<std::uint8_t>(p.controls.size());
    return p;
}

MenuBarRecord sample_menu_bar() {
    MenuBarRecord bar;
    bar.bar_colour = 0x0707;
    bar.text_colour = 0x0000;
    bar.outline_colour = 0x0000;

    MenuRecord stimulate;
    stimulate.title = "Stimulate";
    stimulate.menu_flags = menu_enabled;
    stimulate.mnemonic = 0x091F;  // Alt+S
    MenuItemRecord nerve;
    nerve.text = "Nerve";
    nerve.item_flags = item_enabled | (1 << 2);
    nerve.reserved_5 = 0x5A;
    nerve.command_id = 1;
    nerve.mnemonic = 0x0931;
    nerve.shortcut = 2;  // F1
    MenuItemRecord direct = nerve;
    direct.text = "Muscle directly";
    direct.item_flags = item_enabled | item_checked;
    direct.reserved_5 = 0;
    direct.command_id = 2;
    direct.shortcut = 0;
    stimulate.items = {nerve, direct};
    stimulate.item_count = 2;

    MenuRecord quit;
    quit.title = "Quit";
    quit.menu_flags = menu_enabled;
    quit.command_id = 99;
    quit.mnemonic = 0x0910;
    quit.reserved_38 = 0xCAFE;

    bar.menus = {stimulate, quit};
    bar.menu_count = 2;
    return bar;
}

ResourceFile sample_file(std::uint16_t version) {
    ResourceFile f;
    f.version = version;
    f.panels.push_back(every_control_panel());
    PanelRecord small;
    small.panel_flags = panel_enabled;
    small.left = 2500;
    small.top = 2500;
    small.width = 5000;
    small.height = 5000;
    small.title = BlockText{};
    f.panels.push_back(small);
    f.menu_bars.push_back(sample_menu_bar());
    f.fonts = {std::nullopt, std::vector<std::uint8_t>{1, 2, 3}, std::vector<std::uint8_t>{}};
    DisplayResource scheme;
    scheme.tag = 0;
    scheme.scheme.words[0] = 0x0101;
    DisplayResource font;
    font.tag = 3;
    font.font_data = {9, 8, 7};
    f.display_resources = {scheme, font};
    return f;
}

Bytes written(const ResourceFile& file) {
    auto bytes = write_resource_file(file);
    if (const auto* error = std::get_if<WriteError>(&bytes)) {
        std::fprintf(stderr, "a test file the writer refuses: %s\n", error->message.c_str());
        std::abort();
    }
    return std::get<Bytes>(std::move(bytes));
}

Bytes file_with_panel(const PanelRecord& panel, std::uint16_t version) {
    ResourceFile f;
    f.version = version;
    f.panels.push_back(panel);
    return written(f);
}

Bytes tiny_pcx() {
    Bytes b(128, 0);
    b[0] = 10;  // manufacturer
    b[1] = 5;   // version
    b[2] = 1;   // run-length encoding
    b[3] = 8;   // bits per pixel
    b[8] = 1;   // xmax
    b[10] = 1;  // ymax
    b[65] = 1;  // planes
    b[66] = 2;  // bytes per line
    for (int row = 0; row < 2; ++row) {
        b.push_back(0xC2);  // a run of two
        b.push_back(static_cast<std::uint8_t>(row + 1));
    }
    b.push_back(0x0C);
    b.resize(b.size() + 768, 0x33);
    return b;
}

void put16(Bytes& b, std::uint16_t v) {
    b.push_back(static_cast<std::uint8_t>(v));
    b.push_back(static_cast<std::uint8_t>(v >> 8));
}
void put32(Bytes& b, std::uint32_t v) {
    put16(b, static_cast<std::uint16_t>(v));
    put16(b, static_cast<std::uint16_t>(v >> 16));
}
void put_block(Bytes& b, std::string_view text) {
    put16(b, static_cast<std::uint16_t>(text.size() + 1));
    b.insert(b.end(), text.begin(), text.end());
    b.push_back(0);
}
std::uint16_t get16(const Bytes& b, std::size_t at) { return static_cast<std::uint16_t>(b.at(at) | (b.at(at + 1) << 8)); }
std::uint32_t get32(const Bytes& b, std::size_t at) { return get16(b, at) | (std::uint32_t(get16(b, at + 2)) << 16); }
void set16(Bytes& b, std::size_t at, std::uint16_t v) {
    b.at(at) = static_cast<std::uint8_t>(v);
    b.at(at + 1) = static_cast<std::uint8_t>(v >> 8);
}
void set32(Bytes& b, std::size_t at, std::uint32_t v) {
    set16(b, at, static_cast<std::uint16_t>(v));
    set16(b, at + 2, static_cast<std::uint16_t>(v >> 16));
}

std::uint32_t panel_offset(const Bytes& file, int id) { return get32(file, get32(file, 8) + 4 * std::size_t(id)); }
std::uint32_t menu_bar_offset(const Bytes& file, int id) { return get32(file, get32(file, 14) + 4 * std::size_t(id)); }

std::size_t find_bytes(const Bytes& hay, std::string_view needle) {
    auto it = std::search(hay.begin(), hay.end(), needle.begin(), needle.end(),
                          [](std::uint8_t a, char c) { return a == static_cast<std::uint8_t>(c); });
    assert(it != hay.end());
    return static_cast<std::size_t>(it - hay.begin());
}

}  // namespace endplate::uir::test
