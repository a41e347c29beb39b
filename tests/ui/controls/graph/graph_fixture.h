#pragma once

// Small graphs and strip charts built in code, drawn on a 640 x 480 surface
// with fonts of fixed cell sizes.

#include <array>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "platform/drawing/display.h"
#include "platform/drawing/font.h"
#include "platform/drawing/surface.h"
#include "ui/controls/graph/graph.h"
#include "ui/resource/records.h"

namespace endplate::ui::test {

// Every character is one cell wide; glyphs are solid blocks except the
// blank, so that texts show on the surface.
class BlockFont : public platform::Font {
public:
    BlockFont(int width, int height) : width_(width), height_(height) {
        solid_.width = blank_.width = width;
        solid_.height = blank_.height = height;
        solid_.advance = blank_.advance = width;
        solid_.stride = blank_.stride = (width + 7) / 8;
        blank_.rows.assign(static_cast<std::size_t>(blank_.stride * height), 0);
        solid_.rows = blank_.rows;
        for (int y = 1; y < height - 1; ++y)
            for (int x = 1; x < width - 1; ++x)
                solid_.rows[static_cast<std::size_t>(y * solid_.stride + x / 8)] |=
                    static_cast<std::uint8_t>(0x80 >> (x % 8));
    }
    int height() const override { return height_; }
    int cell_width() const override { return width_; }
    const platform::Glyph& glyph(std::uint8_t code) const override { return code == ' ' ? blank_ : solid_; }

private:
    int width_;
    int height_;
    platform::Glyph solid_;
    platform::Glyph blank_;
};

// Slot 1 (titles) 8 x 14, slot 2 (axis names) 6 x 10, slot 3 (tick labels)
// 8 x 12, every other slot 8 x 16: a layout that takes a wrong font shows it.
inline std::unique_ptr<platform::FontSet> block_fonts() {
    std::array<std::shared_ptr<const platform::Font>, platform::FontSet::slot_count> slots;
    auto standard = std::make_shared<BlockFont>(8, 16);
    for (auto& slot : slots) slot = standard;
    slots[1] = std::make_shared<BlockFont>(8, 14);
    slots[2] = std::make_shared<BlockFont>(6, 10);
    slots[3] = std::make_shared<BlockFont>(8, 12);
    return std::make_unique<platform::FontSet>(slots);
}

inline constexpr std::uint16_t title_slot = 1;
inline constexpr std::uint16_t name_slot = 2;
inline constexpr std::uint16_t tick_slot = 3;

// Colours of the fixture's graphs (palette indices on the colour display).
inline constexpr uir::ColourWord graph_background = 7;
inline constexpr uir::ColourWord plot_background = 1;
inline constexpr uir::ColourWord grid_colour = 8;
inline constexpr int plot_colour = 14;

inline uir::AxisRecord linear_axis(double minimum, double maximum, int divisions, std::uint16_t flags = 0,
                                   int precision = 1) {
    uir::AxisRecord axis;
    axis.axis_flags = flags;
    axis.minimum = minimum;
    axis.maximum = maximum;
    axis.divisions = static_cast<std::int16_t>(divisions);
    axis.precision = static_cast<std::int16_t>(precision);
    return axis;
}

// A graph at (20, 30), 400 x 300 pixels, with no texts and no labels.
inline uir::ControlRecord plain_graph(uir::ControlType type = uir::ControlType::Graph) {
    uir::ControlRecord control;
    control.control_type = static_cast<std::uint16_t>(type);
    control.control_x = 20;
    control.control_y = 30;
    control.control_flags = uir::control_enabled | uir::control_mode_bits(uir::ControlMode::EventInput);
    uir::GraphAttributes g;
    g.control_type = control.control_type;
    g.title_font = title_slot;
    g.axis_name_font = name_slot;
    g.tick_label_font = tick_slot;
    g.graph_width = 400;
    g.graph_height = 300;
    g.title_colour = 15;
    g.grid_colour = grid_colour;
    g.axis_name_colour = 15;
    g.tick_label_colour = 15;
    g.plot_area_colour = plot_background;
    g.graph_colour = graph_background;
    g.x_axis = linear_axis(0, 10, 10);
    g.y_axis = linear_axis(-100, 80, 6);
    if (type == uir::ControlType::StripChart) {
        uir::StripChartRecord chart;
        chart.chart_flags = uir::chart_empty;
        chart.point_count = 100;
        chart.trace_count = 1;
        uir::TraceEntry trace;
        trace.trace_colour = plot_colour;
        trace.trace_style = 0;
        trace.marker_shape = 0;
        trace.point_rows.assign(100, uir::no_point_row);
        chart.traces.push_back(trace);
        g.strip_chart = chart;
        g.x_axis.increment = 1.0;  // the x step per point
    }
    if (type == uir::ControlType::StripChart)
        control.attributes = uir::StripChartAttributes{g};
    else
        control.attributes = g;
    return control;
}

inline uir::GraphAttributes& attributes(uir::ControlRecord& control) {
    return *uir::graph_part(control.attributes);
}

// The surface, fonts and environment the graph functions draw with.
struct GraphBench {
    platform::DisplayMode display;
    std::unique_ptr<platform::FontSet> fonts = block_fonts();
    platform::Surface surface{640, 480};
    uir::ColourScheme scheme;
    ControlEnv env{DrawContext{surface, *fonts, display}, scheme, nullptr, {}, nullptr, 0, 0, {}, {}};
    uir::ControlRecord control;
    std::shared_ptr<GraphRuntime> runtime;

    explicit GraphBench(uir::ControlRecord c) : control(std::move(c)) {
        runtime = make_graph_runtime(control);
        lay_out_graph(control, *runtime, env);
        draw_graph(env, control, *runtime, true, false);
    }
    uir::GraphAttributes& g() { return attributes(control); }
    platform::Rect plot() {
        const uir::Rect16 r = g().plot_rect;
        return {r.left, r.top, r.right, r.bottom};
    }
    std::vector<std::uint8_t> pixels() const { return {surface.pixels().begin(), surface.pixels().end()}; }
    // How many pixels of the column (or row) inside the plot area have the colour.
    int count_in_column(int x, int colour) {
        int n = 0;
        for (int y = plot().top; y <= plot().bottom; ++y) n += surface.pixel(x, y) == colour;
        return n;
    }
};

}  // namespace endplate::ui::test
