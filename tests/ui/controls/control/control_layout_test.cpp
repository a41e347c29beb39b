#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "tests/ui/controls/control/control_fixture.h"
#include "ui/controls/control/list_box.h"

namespace endplate::ui {
namespace {

using test::make_control;
using test::Panel;
using uir::ControlType;
using uir::Rect16;

// Every case places its control's reference point at (40, 30); the fake
// font has 8 x 16 cells unless the case says otherwise.
struct LayoutCase {
    const char* name;
    std::function<uir::ControlRecord()> make;
    Rect16 control_rect;
    // The type's own computed rectangles, where it has any.
    std::function<void(const uir::ControlRecord&)> check_more = [](const uir::ControlRecord&) {};
    double aspect = 1.0;
    int font_height = 16;
};

uir::ControlRecord entry() {
    uir::EntryAttributes e;
    e.visible_width = 10;
    return make_control(ControlType::EntryControl, e);
}

uir::ControlRecord binary_switch(std::string on, std::string off) {
    uir::BinarySwitchAttributes s;
    if (!on.empty()) s.on_label = on;
    if (!off.empty()) s.off_label = off;
    return make_control(ControlType::BinarySwitch, s);
}

uir::ControlRecord slide() {
    uir::SlideAttributes s;
    s.item_count = 3;
    s.items = {test::item("a", 0), test::item("bbb", 1), test::item("cc", 2)};
    return make_control(ControlType::Slide, s);
}

uir::ControlRecord ring() {
    uir::RingAttributes r;
    r.visible_width = 6;
    return make_control(ControlType::Ring, r);
}

uir::ControlRecord button(int visible_width) {
    uir::CommandButtonAttributes b;
    b.visible_width = static_cast<std::uint8_t>(visible_width);
    auto c = make_control(ControlType::CommandButton, b);
    c.label = "OK";
    c.label_x = 50;
    c.label_y = 60;
    return c;
}

uir::ControlRecord numeric_bar(std::uint8_t flags, int visible_width) {
    uir::NumericBarAttributes n;
    n.bar_flags = flags;
    n.bar_height = 100;
    n.visible_width = static_cast<std::uint8_t>(visible_width);
    n.top_label = "100";
    n.bottom_label = "0";
    return make_control(ControlType::NumericBar, n);
}

uir::ControlRecord message(std::string text, std::uint8_t flags, int visible_width) {
    uir::TextMessageAttributes m;
    m.text = text;
    m.message_flags = flags;
    m.visible_width = static_cast<std::uint8_t>(visible_width);
    return make_control(ControlType::TextMessage, m);
}

uir::ControlRecord list_box() {
    uir::ListBoxAttributes l;
    l.visible_width = 10;
    l.row_count = 4;
    return make_control(ControlType::ListBox, l);
}

template <class Attr>
const Attr& attr(const uir::ControlRecord& c) {
    return std::get<Attr>(c.attributes);
}

TEST(ControlLayout, EveryTypeGetsItsRectangles) {
    const std::vector<LayoutCase> cases = {
        {"entry control", entry, {37, 27, 122, 48}},
        {"binary switch with labels: left edge at the wider label", [] { return binary_switch("On", "Off"); },
         {17, 28, 65, 63},
         [](const uir::ControlRecord& c) {
             const auto& s = attr<uir::BinarySwitchAttributes>(c);
             EXPECT_EQ(s.upper_rect, (Rect16{48, 30, 63, 45}));
             EXPECT_EQ(s.lower_rect, (Rect16{48, 46, 63, 61}));
             EXPECT_EQ(s.body_rect, (Rect16{46, 28, 65, 63}));
         }},
        {"binary switch without labels is its body", [] { return binary_switch("", ""); }, {46, 28, 65, 63}},
        {"slide", slide, {17, 30, 57, 77},
         [](const uir::ControlRecord& c) {
             EXPECT_EQ(attr<uir::SlideAttributes>(c).track_rect, (Rect16{42, 30, 57, 77}));
         }},
        {"ring, even font height", ring, {21, 27, 91, 48},
         [](const uir::ControlRecord& c) {
             const auto& r = attr<uir::RingAttributes>(c);
             EXPECT_EQ(r.up_arrow_rect, (Rect16{22, 28, 36, 37}));
             EXPECT_EQ(r.down_arrow_rect, (Rect16{22, 38, 36, 47}));
             EXPECT_EQ(r.text_rect, (Rect16{37, 28, 90, 47}));
         }},
        {"ring, odd font height", ring, {21, 27, 91, 47},
         [](const uir::ControlRecord& c) {
             const auto& r = attr<uir::RingAttributes>(c);
             EXPECT_EQ(r.up_arrow_rect, (Rect16{22, 28, 36, 37}));
             EXPECT_EQ(r.down_arrow_rect, (Rect16{22, 37, 36, 46}));
             EXPECT_EQ(r.text_rect, (Rect16{37, 28, 90, 46}));
         },
         1.0, 15},
        {"command button sized by its label", [] { return button(0); }, {43, 55, 71, 80},
         [](const uir::ControlRecord& c) { EXPECT_EQ(c.label_rect, (Rect16{47, 59, 67, 76})); }},
        {"command button sized by visible_width", [] { return button(13); }, {43, 55, 159, 80},
         [](const uir::ControlRecord& c) { EXPECT_EQ(c.label_rect, (Rect16{47, 59, 155, 76})); }},
        {"LED on a square-pixel display", [] { return make_control(ControlType::Led, uir::LedAttributes{}); },
         {40, 30, 55, 45}},
        {"toggle button with wide pixels", [] { return make_control(ControlType::ToggleButton, uir::ToggleButtonAttributes{}); },
         {40, 30, 60, 45}, [](const uir::ControlRecord&) {}, 640.0 / 350.0 / (4.0 / 3.0)},
        {"numeric bar with labels and readout", [] { return numeric_bar(0x03, 5); }, {12, 29, 60, 148},
         [](const uir::ControlRecord& c) {
             const auto& n = attr<uir::NumericBarAttributes>(c);
             EXPECT_EQ(n.bar_rect, (Rect16{40, 29, 60, 128}));
             EXPECT_EQ(n.readout_rect, (Rect16{17, 131, 60, 148}));
         }},
        {"numeric bar with a readout only", [] { return numeric_bar(0x01, 6); }, {9, 29, 60, 148}},
        {"numeric bar alone", [] { return numeric_bar(0, 6); }, {40, 29, 60, 128}},
        {"text message as wide as its text", [] { return message("Hello", 0, 0); }, {40, 30, 79, 45}},
        {"text message centred", [] { return message("Hello", 0x01, 0); }, {20, 30, 59, 45}},
        {"framed text message cut to visible_width", [] { return message("Hello", 0x02, 3); }, {38, 28, 65, 47},
         [](const uir::ControlRecord& c) { EXPECT_EQ(attr<uir::TextMessageAttributes>(c).text, "Hel"); }},
        {"empty text message is visible_width wide", [] { return message("", 0, 4); }, {40, 30, 71, 45}},
        {"list box grows by its scroll bar", list_box, {37, 27, 138, 96},
         [](const uir::ControlRecord& c) {
             EXPECT_EQ(attr<uir::ListBoxAttributes>(c).list_rect, (Rect16{40, 30, 119, 93}));
         }},
        {"list box scroll bar width follows the aspect ratio", list_box, {37, 27, 143, 96},
         [](const uir::ControlRecord&) {}, 640.0 / 350.0 / (4.0 / 3.0)},
        {"picture",
         [] {
             uir::PictureAttributes p;
             p.image_width = 30;
             p.image_height = 20;
             return make_control(ControlType::Picture, p);
         },
         {40, 30, 69, 49}},
        {"text box",
         [] {
             uir::TextBoxAttributes t;
             t.visible_width = 10;
             t.row_count = 3;
             return make_control(ControlType::TextBox, t);
         },
         {37, 27, 122, 80},
         [](const uir::ControlRecord& c) {
             EXPECT_EQ(attr<uir::TextBoxAttributes>(c).scroll_rect, (Rect16{40, 46, 119, 77}));
         }},
        {"decoration takes its size from the label position",
         [] {
             auto c = make_control(ControlType::Decoration, std::monostate{});
             c.label_x = 50;
             c.label_y = 20;
             return c;
         },
         {40, 30, 90, 50}},
        {"unknown type is not laid out", [] { return make_control(static_cast<ControlType>(99), std::monostate{}); },
         {0, 0, 0, 0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Panel panel(c.aspect, c.font_height);
        uir::ControlRecord control = c.make();
        lay_out_control(control, panel.env());
        EXPECT_EQ(control.control_rect, c.control_rect);
        c.check_more(control);
    }
}

TEST(ControlLayout, LabelRectangleFollowsTheTextOrIsZero) {
    Panel panel;
    auto labelled = entry();
    labelled.label = "Name";
    labelled.label_x = 10;
    labelled.label_y = 12;
    lay_out_control(labelled, panel.env());
    EXPECT_EQ(labelled.label_rect, (Rect16{7, 11, 43, 28}));

    auto bare = entry();
    bare.label_rect = {1, 2, 3, 4};
    lay_out_control(bare, panel.env());
    EXPECT_EQ(bare.label_rect, (Rect16{}));
}

TEST(ControlLayout, ListBoxThumbTravelsWithTheSelection) {
    Panel panel;
    auto c = list_box();
    auto& l = std::get<uir::ListBoxAttributes>(c.attributes);
    l.item_count = 5;
    lay_out_control(c, panel.env());
    // Bar at x 122..137; track 47..76, inner height 28, thumb 16, travel 12.
    struct Case {
        int selected;
        int count;
        platform::Rect thumb;
    };
    const Case cases[] = {{0, 5, {123, 48, 136, 63}}, {2, 5, {123, 54, 136, 69}}, {4, 5, {123, 60, 136, 75}},
                          {0, 1, {123, 48, 136, 63}}};
    for (const Case& k : cases) {
        SCOPED_TRACE(k.selected);
        l.selected_item = static_cast<std::int16_t>(k.selected);
        l.item_count = static_cast<std::int16_t>(k.count);
        const auto bar = detail::list_box_scroll_bar(l, 16, 1.0);
        EXPECT_EQ(bar.up, (platform::Rect{122, 28, 137, 46}));
        EXPECT_EQ(bar.down, (platform::Rect{122, 77, 137, 95}));
        EXPECT_EQ(bar.track, (platform::Rect{122, 47, 137, 76}));
        EXPECT_EQ(bar.thumb, k.thumb);
    }
}

}  // namespace
}  // namespace endplate::ui
