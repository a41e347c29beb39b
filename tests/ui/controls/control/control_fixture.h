#pragma once

// A small panel for control tests: a fake 8 x 16 font in every slot, a
// surface, and the environment the control operations draw through.

#include <array>
#include <memory>
#include <string>
#include <string_view>
#include <variant>

#include <gtest/gtest.h>

#include "platform/drawing/display.h"
#include "platform/drawing/font.h"
#include "platform/drawing/surface.h"
#include "tests/ui/controls/test_backend.h"
#include "ui/controls/kit/control_operations.h"
#include "ui/resource/record_fields.h"

namespace endplate::ui::test {

// Fixed cells of `width` x `height`; every printable glyph but the blank is
// a bar whose column depends on the code, so different texts differ.
class FakeFont : public platform::Font {
public:
    FakeFont(int width, int height) : width_(width), height_(height) {
        for (int code = 0; code < 256; ++code) {
            platform::Glyph& g = glyphs_[static_cast<std::size_t>(code)];
            g.width = width;
            g.height = height;
            g.advance = width;
            g.stride = (width + 7) / 8;
            g.rows.assign(static_cast<std::size_t>(g.stride * height), 0);
            if (code <= 32) continue;
            const int column = code % (width - 1);
            for (int y = 2; y < height - 2; ++y)
                g.rows[static_cast<std::size_t>(y * g.stride + column / 8)] |= static_cast<std::uint8_t>(0x80 >> (column % 8));
        }
    }
    int height() const override { return height_; }
    int cell_width() const override { return width_; }
    const platform::Glyph& glyph(std::uint8_t code) const override { return glyphs_[code]; }

private:
    int width_;
    int height_;
    std::array<platform::Glyph, 256> glyphs_;
};

inline std::unique_ptr<platform::FontSet> fake_fonts(int width = 8, int height = 16) {
    auto font = std::make_shared<FakeFont>(width, height);
    std::array<std::shared_ptr<const platform::Font>, platform::FontSet::slot_count> slots;
    slots.fill(font);
    return std::make_unique<platform::FontSet>(slots);
}

// A panel surface with the default scheme's edge colours, panel background
// 7, drawn at the surface's origin.
struct Panel {
    explicit Panel(double aspect = 1.0, int font_height = 16, int width = 240, int height = 160)
        : fonts(fake_fonts(8, font_height)), surface(width, height) {
        display.aspect = aspect;
        surface.fill_rect(surface.bounds(), background);
    }

    ControlEnv env(platform::Backend* backend = nullptr) {
        return ControlEnv{DrawContext{surface, *fonts, display, 0, 0, 0x0F0F, 0x0F00, background}, scheme, backend,
                          [this] { ++shows; }, &screen, 0, 0, [this](const platform::Rect&) { ++restores; },
                          [backend](bool wait) { return backend->poll(wait); }};
    }

    static constexpr uir::ColourWord background = 7;
    platform::DisplayMode display;
    std::unique_ptr<platform::FontSet> fonts;
    platform::Surface surface;
    platform::Surface screen{320, 200};
    uir::ColourScheme scheme;
    int shows = 0;
    int restores = 0;
};

inline uir::ControlRecord make_control(uir::ControlType type, uir::Attributes attributes, int x = 40, int y = 30) {
    uir::ControlRecord c;
    c.control_type = static_cast<std::uint16_t>(type);
    c.control_x = static_cast<std::int16_t>(x);
    c.control_y = static_cast<std::int16_t>(y);
    c.control_flags = uir::control_enabled | uir::control_mode_bits(uir::ControlMode::EventInput);
    c.attributes = std::move(attributes);
    // A record holds its type's alternative, as the reader makes it; an
    // empty one is made here for types given none.
    if (std::holds_alternative<std::monostate>(c.attributes))
        uir::with_attributes_of_type(c.attributes, c.control_type, [](auto&) {});
    return c;
}

inline uir::ItemEntry item(std::string label, int value) {
    uir::ItemEntry e;
    e.item_label = std::move(label);
    e.item_value = uir::ValueSlot::from_integer(static_cast<std::int16_t>(value));
    return e;
}

// Controls that tests of several files build alike.

// An empty entry ten characters wide.
inline uir::ControlRecord blank_entry() {
    uir::EntryAttributes e;
    e.visible_width = 10;
    return make_control(uir::ControlType::EntryControl, e);
}

// An entry as wide as it holds, two decimals, no limits; `text` padded
// with blanks to `max_length`.
inline uir::ControlRecord value_entry(uir::DataType type, int max_length, std::string text = {}) {
    uir::EntryAttributes e;
    e.data_type = type;
    e.max_length = static_cast<std::uint8_t>(max_length);
    e.visible_width = static_cast<std::uint8_t>(max_length);
    e.precision = 2;
    e.limit_flags = uir::limit_no_minimum | uir::limit_no_maximum;
    text.resize(static_cast<std::size_t>(max_length), ' ');
    e.text_buffer = text;
    return make_control(uir::ControlType::EntryControl, e);
}

// A real entry holding 5.00 between the limits given.
inline uir::ControlRecord limited_entry(double minimum, double maximum) {
    auto c = value_entry(uir::DataType::Double, 8, "5.00");
    auto& e = std::get<uir::EntryAttributes>(c.attributes);
    e.limit_flags = 0;
    e.minimum = uir::ValueSlot::from_double(minimum);
    e.maximum = uir::ValueSlot::from_double(maximum);
    return c;
}

// An empty list box ten characters wide showing four rows.
inline uir::ControlRecord blank_list_box() {
    uir::ListBoxAttributes l;
    l.visible_width = 10;
    l.row_count = 4;
    return make_control(uir::ControlType::ListBox, l);
}

// A numeric bar from 0 to 100 with both labels and the readout, at (60, 20).
inline uir::ControlRecord labelled_numeric_bar() {
    uir::NumericBarAttributes n;
    n.data_type = uir::DataType::Double;
    n.bar_flags = 0x03;
    n.visible_width = 5;
    n.precision = 1;
    n.bar_height = 52;
    n.top_label = "100";
    n.bottom_label = "0";
    n.minimum = uir::ValueSlot::from_double(0.0);
    n.maximum = uir::ValueSlot::from_double(100.0);
    n.span = uir::ValueSlot::from_double(100.0);
    n.background_colour = 0;
    n.fill_colour = 4;
    n.text_colour = 15;
    return make_control(uir::ControlType::NumericBar, n, 60, 20);
}

// A ring of four items (values 0 to 3) at `state`.
inline uir::ControlRecord four_item_ring(int state) {
    uir::RingAttributes r;
    r.visible_width = 6;
    r.item_count = 4;
    r.items = {item("low", 0), item("medium", 1), item("high", 2), item("max", 3)};
    r.state = static_cast<std::uint8_t>(state);
    return make_control(uir::ControlType::Ring, r);
}

// The state of a control whose type has one, else -1.
inline int state_of(const uir::ControlRecord& c) {
    return std::visit(
        [](const auto& a) -> int {
            if constexpr (requires { a.state; })
                return a.state;
            else
                return -1;
        },
        c.attributes);
}

// Pixels that differ between two surfaces of the same size, as a bounding box.
inline platform::Rect difference(const platform::Surface& a, const platform::Surface& b) {
    platform::Rect d{};
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x)
            if (a.pixel(x, y) != b.pixel(x, y)) d = platform::unite(d, platform::Rect{x, y, x, y});
    return d;
}

// Whether the cells from (x, y) on show `text` in the fake font: in each
// cell exactly the glyph's pixels have the colour `ink`.
inline ::testing::AssertionResult shows_text(const platform::Surface& s, const platform::Font& font, int x, int y,
                                             std::string_view text, int ink) {
    for (std::size_t i = 0; i < text.size(); ++i) {
        const platform::Glyph& g = font.glyph(static_cast<std::uint8_t>(text[i]));
        const int left = x + static_cast<int>(i) * font.cell_width();
        for (int gy = 0; gy < g.height; ++gy)
            for (int gx = 0; gx < g.width; ++gx)
                if ((s.pixel(left + gx, y + gy) == ink) != g.bit(gx, gy))
                    return ::testing::AssertionFailure()
                           << "character " << i << " ('" << text[i] << "') differs at (" << left + gx << ", " << y + gy
                           << ")";
    }
    return ::testing::AssertionSuccess();
}

}  // namespace endplate::ui::test
