/*
 * Checks what the control operations paint by comparing pixels on in-memory panel surfaces.
 * Builder functions make one control record each. A test lays the record out, in most cases gives
 * it a value with set_value, paints it with draw_control, and then either looks for expected
 * glyphs and pixels or compares two surfaces with test::difference. Layout has to come first,
 * because the tests read rectangles from the laid-out record and drawing relies on the same
 * record. The redraw tests also copy the surface between the full draw and the change, so the copy
 * shows which pixels the change touched.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <functional>
#include <vector>

#include "tests/ui/controls/control/control_fixture.h"
#include "ui/resource/pcx.h"

namespace endplate::ui {
namespace {

using platform::Rect;
using test::make_control;
using test::Panel;
using uir::ControlType;
using uir::DataType;
using uir::ValueSlot;

// Widens a record's 16-bit rectangle to the platform type. The edges stay inclusive: right and
// bottom name the last pixel covered, as in the rectangles test::difference returns.
Rect rect(const uir::Rect16& r) { return {r.left, r.top, r.right, r.bottom}; }

// Edges are inclusive on both sides, so a rectangle counts as inside itself and a change may fill
// its allowed area completely.
bool inside(const Rect& inner, const Rect& outer) {
    return inner.left >= outer.left && inner.top >= outer.top && inner.right <= outer.right &&
           inner.bottom <= outer.bottom;
}

uir::ControlRecord slide() {
    uir::SlideAttributes s;
    s.item_count = 4;
    s.items = {test::item("a", 0), test::item("b", 1), test::item("c", 2), test::item("d", 3)};
    s.marker_colour = 12;
    s.text_colour = 0;
    return make_control(ControlType::Slide, s);
}

// The item values run from 1 to 3 while the redraw case sets 0 and 2. A control value of 0
// therefore cannot be an item's value here; the cases count positions from 0.
uir::ControlRecord ring() {
    uir::RingAttributes r;
    r.visible_width = 6;
    r.item_count = 3;
    r.items = {test::item("one", 1), test::item("two", 2), test::item("three", 3)};
    r.background_colour = 15;
    r.text_colour = 1;
    return make_control(ControlType::Ring, r);
}

uir::ControlRecord binary_switch() {
    uir::BinarySwitchAttributes s;
    s.on_label = "On";
    s.off_label = "Off";
    s.body_colour = 8;
    s.lever_colour = 14;
    return make_control(ControlType::BinarySwitch, s);
}

// The two colours must differ, otherwise switching the LED would change no pixel and the redraw
// cases would fail their check that something moved.
uir::ControlRecord led() {
    uir::LedAttributes l;
    l.on_colour = 12;
    l.off_colour = 4;
    return make_control(ControlType::Led, l);
}

uir::ControlRecord toggle() {
    uir::ToggleButtonAttributes t;
    t.face_colour = 3;
    t.inner_colour = 11;
    return make_control(ControlType::ToggleButton, t);
}

// The span is stored next to the limits and must equal maximum minus minimum, here 100. A visible
// width of 5 and a precision of 1 fix the readout texts expected further down, such as 42.5 and
// five range marks.
uir::ControlRecord numeric_bar() {
    uir::NumericBarAttributes n;
    n.data_type = DataType::Double;
    n.bar_flags = 0x03;
    n.visible_width = 5;
    n.precision = 1;
    n.bar_height = 52;
    n.top_label = "100";
    n.bottom_label = "0";
    n.minimum = ValueSlot::from_double(0.0);
    n.maximum = ValueSlot::from_double(100.0);
    n.span = ValueSlot::from_double(100.0);
    n.background_colour = 0;
    n.fill_colour = 4;
    n.text_colour = 15;
    return make_control(ControlType::NumericBar, n, 60, 20);
}

// Six texts for three rows: selecting index 2 stays within the rows first shown, while index 5 can
// only be shown by scrolling. The redraw cases depend on this ratio.
uir::ControlRecord list_box() {
    uir::ListBoxAttributes l;
    l.row_count = 3;
    l.visible_width = 8;
    l.item_count = 6;
    l.capacity = 6;
    for (const char* t : {"alpha", "beta", "gamma", "delta", "eps", "zeta"}) l.item_texts.push_back(std::string(t));
    l.background_colour = 15;
    l.text_colour = 0;
    return make_control(ControlType::ListBox, l);
}

uir::ControlRecord message(std::uint8_t flags) {
    uir::TextMessageAttributes m;
    m.message_flags = flags;
    m.text_colour = 1;
    return make_control(ControlType::TextMessage, m);
}

// A control drawn with value `from` and then changed to `to` through its
// value operation must look exactly like one drawn in full with `to`, and
// only pixels inside `changed` may have moved.
struct PartialCase {
    const char* name;
    // Called twice per case, so the control that is changed and the reference control never share
    // a record.
    std::function<uir::ControlRecord()> make;
    ControlValue from;
    ControlValue to;
    // Needs a control that has been laid out, since it reads rectangles from the record.
    std::function<Rect(const uir::ControlRecord&)> changed;
};

TEST(ControlDrawing, PartialRedrawMatchesAFullDrawAndTouchesOnlyTheChange) {
    auto whole = [](const uir::ControlRecord& c) { return rect(c.control_rect); };
    auto track = [](const uir::ControlRecord& c) { return rect(std::get<uir::SlideAttributes>(c.attributes).track_rect); };
    auto ring_box = [](const uir::ControlRecord& c) { return rect(std::get<uir::RingAttributes>(c.attributes).text_rect); };
    auto switch_body = [](const uir::ControlRecord& c) {
        return rect(std::get<uir::BinarySwitchAttributes>(c.attributes).body_rect);
    };
    // Spans from the readout's left and bottom edges to the bar's top and right edges, because a
    // new value changes both the bar's height and the digits.
    auto bar_and_readout = [](const uir::ControlRecord& c) {
        const auto& n = std::get<uir::NumericBarAttributes>(c.attributes);
        return Rect{n.readout_rect.left, n.bar_rect.top, n.bar_rect.right, n.readout_rect.bottom};
    };
    // The right edge comes from the whole control and not from the list, so the strip beside the
    // rows may change as well.
    auto list_and_bar = [](const uir::ControlRecord& c) {
        const auto& l = std::get<uir::ListBoxAttributes>(c.attributes);
        return Rect{l.list_rect.left, l.list_rect.top, c.control_rect.right, l.list_rect.bottom};
    };
    // Each pair of values must look different on screen. The bar case with 170 goes past the
    // maximum of 100, and set_value is still expected to return 0 for it. "Hello world" to "Hi"
    // checks that the leftover letters are erased.
    const std::vector<PartialCase> cases = {
        {"slide marker moves down", slide, 0LL, 3LL, track},
        {"slide marker moves up", slide, 2LL, 1LL, track},
        {"ring label", ring, 0LL, 2LL, ring_box},
        {"binary switch lever", binary_switch, 1LL, 0LL, switch_body},
        {"LED lights", led, 0LL, 1LL, whole},
        {"LED goes dark", led, 1LL, 0LL, whole},
        {"toggle button pushed in", toggle, 0LL, 1LL, whole},
        {"numeric bar grows", numeric_bar, 10.0, 70.0, bar_and_readout},
        {"numeric bar shrinks", numeric_bar, 70.0, 10.0, bar_and_readout},
        {"numeric bar beyond its maximum", numeric_bar, 70.0, 170.0, bar_and_readout},
        {"list box selection inside the rows", list_box, 0LL, 2LL, list_and_bar},
        {"list box selection scrolls the rows", list_box, 0LL, 5LL, list_and_bar},
        {"shorter text message", [] { return message(0); }, std::string("Hello world"), std::string("Hi"), whole},
        {"framed text message", [] { return message(0x02); }, std::string("Hello"), std::string("Bye"), whole},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Panel drawn;
        auto control = c.make();
        ControlState state;
        lay_out_control(control, drawn.env());
        // The starting value is set before the first full draw, so the second set_value below is
        // the only step whose painting is measured.
        ASSERT_EQ(code(set_value(drawn.env(), control, state, c.from)), 0);
        draw_control(drawn.env(), control, state, true, false);
        // This has to be a copy, because the next set_value paints straight onto drawn.surface.
        const platform::Surface before = drawn.surface;
        // For "Hello world" changing to "Hi" the area must be that of the longer text, whose
        // pixels have to be cleared.
        const Rect allowed = c.changed(control);  // before a text message is laid out anew
        ASSERT_EQ(code(set_value(drawn.env(), control, state, c.to)), 0);

        // The reference goes directly to the final value on its own panel and state, so nothing
        // left over from the starting value can reach it.
        Panel fresh;
        auto reference = c.make();
        ControlState reference_state;
        lay_out_control(reference, fresh.env());
        ASSERT_EQ(code(set_value(fresh.env(), reference, reference_state, c.to)), 0);
        draw_control(fresh.env(), reference, reference_state, true, false);

        EXPECT_EQ(test::difference(drawn.surface, fresh.surface), Rect{});
        const Rect moved = test::difference(before, drawn.surface);
        // Guards against an empty test: two values that look alike would satisfy the comparison
        // above without any redraw having been exercised.
        EXPECT_FALSE(moved.empty());
        EXPECT_TRUE(inside(moved, allowed)) << moved.left << "," << moved.top << "," << moved.right << ","
                                            << moved.bottom;
    }
}

uir::ControlRecord text_box(int rows) {
    uir::TextBoxAttributes t;
    t.row_count = static_cast<std::uint8_t>(rows);
    t.visible_width = 12;
    t.background_colour = 15;
    t.text_colour = 0;
    return make_control(ControlType::TextBox, t);
}

TEST(ControlDrawing, TextBoxAppendScrollsOrDrawsOnlyTheNewRow) {
    struct Case {
        const char* name;
        int rows;
        int lines_before;  // appended before the full drawing
        int changed_row;   // first row whose pixels may change
    };
    // With two rows holding "first" and "second", adding "third" leaves "second" and "third", so
    // row 0 changes too. With three rows and one line, "second" lands in row 1 and row 0 must stay
    // untouched.
    const Case cases[] = {
        {"full box scrolls up one line", 2, 2, 0},
        {"a one-row box is replaced", 1, 1, 0},
        {"room left: only the new row", 3, 1, 1},
    };
    const char* texts[] = {"first", "second", "third"};
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        Panel drawn;
        auto box = text_box(k.rows);
        ControlState state;
        lay_out_control(box, drawn.env());
        // For a text box set_value appends a line instead of replacing the text, so the calls
        // build up the content one row at a time.
        for (int i = 0; i < k.lines_before; ++i) set_value(drawn.env(), box, state, std::string(texts[i]));
        draw_control(drawn.env(), box, state, true, false);
        const platform::Surface before = drawn.surface;
        // The line after those already added. lines_before may be at most 2, because texts has
        // three entries.
        set_value(drawn.env(), box, state, std::string(texts[k.lines_before]));

        Panel fresh;
        auto reference = text_box(k.rows);
        ControlState reference_state;
        lay_out_control(reference, fresh.env());
        // The bound is inclusive, so the reference receives the earlier lines and the new one
        // before its single full draw.
        for (int i = 0; i <= k.lines_before; ++i) set_value(fresh.env(), reference, reference_state, std::string(texts[i]));
        draw_control(fresh.env(), reference, reference_state, true, false);

        EXPECT_EQ(test::difference(drawn.surface, fresh.surface), Rect{});
        const Rect moved = test::difference(before, drawn.surface);
        // 16 is the fake font's cell height. With the control at y 30 and changed_row 1, no pixel
        // above y 46 may change.
        const int first_row_top = box.control_y + 16 * k.changed_row;
        EXPECT_GE(moved.top, first_row_top);
        // One is subtracted because bottom is inclusive: two rows from y 30 end at pixel 61.
        EXPECT_LE(moved.bottom, box.control_y + 16 * k.rows - 1);
        // The new line sits in the next free row, or in the last row once the box is full: min(2,
        // 1) gives row 1 for the full two-row box, min(1, 2) gives row 1 for the three-row box.
        EXPECT_TRUE(test::shows_text(drawn.surface, drawn.fonts->slot(0), box.control_x,
                                     box.control_y + 16 * std::min(k.lines_before, k.rows - 1),
                                     texts[k.lines_before], 0));
    }
}

TEST(ControlDrawing, LabelShowsFocusBoxAndDimming) {
    struct Case {
        const char* name;
        std::uint16_t flags;
        bool focused;
        int corner;  // label_rect's top-left pixel
        int ink;     // colour of the label text
    };
    const int label_colour = 1;
    // Focus swaps the two colours, so corner and ink trade places. The last case has no flags at
    // all, which leaves control_enabled unset and turns the ink to 8.
    const Case cases[] = {
        {"plain label on the panel background", uir::control_enabled, false, Panel::background, label_colour},
        {"focused label is inverted", uir::control_enabled, true, label_colour, Panel::background},
        {"label box has a raised edge", uir::control_enabled | uir::control_label_box, false, 15, label_colour},
        {"disabled label is dimmed", 0, false, Panel::background, 8},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        Panel panel;
        auto c = make_control(ControlType::Led, uir::LedAttributes{});
        c.label = "Lamp";
        c.label_x = 10;
        c.label_y = 5;
        c.label_colour = label_colour;
        c.control_flags = k.flags;
        lay_out_control(c, panel.env());
        ControlState state;
        draw_control(panel.env(), c, state, true, k.focused);
        // shows_text only tells ink from anything else, so this pixel is what checks the label's
        // background or edge colour.
        EXPECT_EQ(panel.surface.pixel(c.label_rect.left, c.label_rect.top), k.corner);
        EXPECT_TRUE(test::shows_text(panel.surface, panel.fonts->slot(0), 10, 5, "Lamp", k.ink));
    }
}

TEST(ControlDrawing, HiddenControlsDrawNothing) {
    Panel panel;
    auto c = slide();
    c.label = "Hidden";
    c.control_flags |= uir::control_hidden;
    lay_out_control(c, panel.env());
    const platform::Surface before = panel.surface;
    ControlState state;
    // Focus is passed as true so that neither the slide, its label nor a focus mark may appear.
    draw_control(panel.env(), c, state, true, true);
    EXPECT_EQ(test::difference(before, panel.surface), Rect{});
}

TEST(ControlDrawing, EntryShowsItsScrolledTextAndABlockCursorWhileFocused) {
    uir::EntryAttributes e;
    e.data_type = DataType::String;
    e.max_length = 8;
    e.visible_width = 4;
    e.text_buffer = "abcdefgh";
    e.background_colour = 15;
    e.text_colour = 0;
    auto make = [&] { return make_control(ControlType::EntryControl, e); };

    Panel plain, focused;
    auto a = make(), b = make();
    ControlState sa, sb;
    // Scroll 3 and width 4 show characters 3 to 6 of the buffer, "defg". Cursor 5 is counted in
    // the whole text, so it falls in shown cell 5 - 3 = 2, which starts at x 40 + 2 * 8 = 56.
    sa.entry.scroll = sb.entry.scroll = 3;
    sa.entry.cursor = sb.entry.cursor = 5;
    lay_out_control(a, plain.env());
    lay_out_control(b, focused.env());
    draw_control(plain.env(), a, sa, true, false);
    draw_control(focused.env(), b, sb, true, true);
    EXPECT_TRUE(test::shows_text(plain.surface, plain.fonts->slot(0), 40, 30, "defg", 0));
    // The cursor's cell is the third one shown.
    EXPECT_EQ(test::difference(plain.surface, focused.surface), (Rect{56, 30, 63, 45}));
    // The fake glyphs leave their top two rows blank, so this pixel held the background 15 before
    // the cursor inverted it with 15, giving 0.
    EXPECT_EQ(focused.surface.pixel(56, 30), 15 ^ 15);

    Panel display_only;
    auto d = make();
    // Assigned, not added, so the event input mode from make_control is replaced. The control
    // stays enabled and is drawn as focused, which leaves the mode as the only reason for the
    // cursor to be absent.
    d.control_flags = uir::control_enabled | uir::control_mode_bits(uir::ControlMode::DisplayOnly);
    ControlState sd = sa;
    lay_out_control(d, display_only.env());
    draw_control(display_only.env(), d, sd, true, true);
    EXPECT_EQ(test::difference(plain.surface, display_only.surface), Rect{});  // no cursor
}

TEST(ControlDrawing, NumericBarReadoutShowsTheValueOrRangeMarks) {
    struct Case {
        const char* name;
        double value;
        const char* readout;
    };
    // Values outside 0 to 100 are accepted by set_value and shown as marks filling the
    // five-character readout, not clamped to the nearest limit.
    const Case cases[] = {
        {"within range", 42.5, "42.5"},
        {"below the minimum", -1.0, "-----"},
        {"above the maximum", 101.0, "+++++"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        Panel panel;
        auto c = numeric_bar();
        lay_out_control(c, panel.env());
        ControlState state;
        ASSERT_EQ(code(set_value(panel.env(), c, state, k.value)), 0);
        draw_control(panel.env(), c, state, true, false);
        const auto& n = std::get<uir::NumericBarAttributes>(c.attributes);
        EXPECT_TRUE(test::shows_text(panel.surface, panel.fonts->slot(0), n.readout_rect.left + 2, n.readout_rect.top + 1,
                                     k.readout, 15));
    }
}

TEST(ControlDrawing, PictureIsDecodedFromItsFileAtItsPosition) {
    const int w = 5, h = 3;
    std::vector<std::uint8_t> pixels(w * h);
    // 5 has no common factor with 16, so the 15 pixels all get different colours and a shifted or
    // swapped pixel shows up.
    for (int i = 0; i < w * h; ++i) pixels[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>((i * 5 + 1) % 16);
    const std::vector<std::uint8_t> pcx = uir::encode_pcx(w, h, pixels);
    // Puts the image at a non-zero offset, so drawing succeeds only if image_position is honoured.
    const std::string leading = "resource bytes before the image";

    struct Case {
        const char* name;
        std::function<void(std::vector<std::uint8_t>&)> spoil;
        // Added only to the path stored in the control; the file itself is always written under
        // the plain name.
        std::string path_suffix;
        bool drawn;
    };
    const std::vector<Case> cases = {
        {"a good image is drawn pixel for pixel", [](std::vector<std::uint8_t>&) {}, "", true},
        {"a wrong manufacturer byte draws nothing", [](std::vector<std::uint8_t>& d) { d[0] = 11; }, "", false},
        {"a wrong encoding byte draws nothing", [](std::vector<std::uint8_t>& d) { d[2] = 0; }, "", false},
        {"a missing file draws nothing", [](std::vector<std::uint8_t>&) {}, ".missing", false},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.name);
        std::vector<std::uint8_t> data = pcx;
        k.spoil(data);
        const std::string path = testing::TempDir() + "controls_picture_test.uir";
        {
            // The enclosing block closes the stream, so all bytes are flushed to disk before the
            // control is drawn.
            std::ofstream out(path, std::ios::binary);
            out << leading;
            out.write(reinterpret_cast<const char*>(data.data()), static_cast<std::streamsize>(data.size()));
            out << "trailing";
        }
        uir::PictureAttributes p;
        p.image_path = path + k.path_suffix;
        p.image_position = static_cast<std::uint32_t>(leading.size());
        p.image_length = static_cast<std::uint32_t>(data.size());
        p.image_width = w;
        p.image_height = h;
        auto c = make_control(ControlType::Picture, p, 20, 10);
        Panel panel;
        lay_out_control(c, panel.env());
        const platform::Surface before = panel.surface;
        ControlState state;
        draw_control(panel.env(), c, state, true, false);
        if (k.drawn) {
            for (int y = 0; y < h; ++y)
                for (int x = 0; x < w; ++x)
                    EXPECT_EQ(panel.surface.pixel(20 + x, 10 + y), pixels[static_cast<std::size_t>(y * w + x)]);
            // The last pixel is (14 * 5 + 1) % 16 = 7, the same as the panel background, so it
            // does not count as changed. The box still reaches (24, 12) because other pixels in
            // that row and column differ.
            EXPECT_EQ(test::difference(before, panel.surface), (Rect{20, 10, 24, 12}));
        } else {
            EXPECT_EQ(test::difference(before, panel.surface), Rect{});
        }
        std::remove(path.c_str());
    }
}

}  // namespace
}  // namespace endplate::ui
