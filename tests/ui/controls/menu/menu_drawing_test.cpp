#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "platform/drawing/png.h"
#include "tests/ui/controls/menu/menu_fixture.h"

namespace endplate::ui::menu_test {
namespace {

constexpr int paper = 7;    // bar_colour
constexpr int ink = 0;      // text_colour
constexpr int outline = 4;  // outline_colour
constexpr int screen = 1;   // what lies under the bar's pull-downs

// 0 File: Open (F3, separator after), Save (checked), Gone (disabled), Quit
// 1 Dim: disabled;  2 Go: no items.
uir::MenuBarRecord drawing_bar() {
    return bar_of({
        menu("File", 0, true, alt_letter('f'),
             {item("Open", 1, enabled | separator_after, 0, shortcut_f3), item("Save", 2, enabled | uir::item_checked),
              item("Gone", 3, disabled), item("Quit", 4)}),
        menu("Dim", 256, false, 0, {item("x", 257)}),
        menu("Go", 512, true, 0),
    });
}

// Ink pixels in the glyph block of the character cell at (left, top).
int ink_in_glyph(const platform::Surface& s, int left, int top, int colour) {
    int n = 0;
    for (int y = top + 4; y <= top + 14; ++y)
        for (int x = left + 1; x <= left + 6; ++x) n += s.pixel(x, y) == colour;
    return n;
}

TEST(MenuDrawing, TheBarShowsTitlesWithBangAndDimming) {
    MenuRig rig(drawing_bar());
    const auto& s = rig.screen;
    const auto& b = rig.bar;
    EXPECT_EQ(s.pixel(639, 0), paper);
    EXPECT_EQ(s.pixel(0, 22), paper);
    EXPECT_EQ(s.pixel(0, 23), screen);
    // " File": a space, then the letters from x = 16, two pixels down.
    EXPECT_EQ(ink_in_glyph(s, b.menus[0].title_rect.left, 2, ink), 0);
    EXPECT_EQ(ink_in_glyph(s, b.menus[0].title_rect.left + 8, 2, ink), 66);
    EXPECT_EQ(s.pixel(17, 5), paper);
    EXPECT_EQ(s.pixel(17, 6), ink);
    // " Go!": the "!" in the fourth cell.
    EXPECT_EQ(ink_in_glyph(s, b.menus[2].title_rect.left + 24, 2, ink), 66);
    // A disabled title keeps every other pixel of its letters.
    EXPECT_EQ(ink_in_glyph(s, b.menus[1].title_rect.left + 8, 2, ink), 33);
    EXPECT_EQ(ink_in_glyph(s, b.menus[1].title_rect.left + 8, 2, paper), 33);
}

TEST(MenuDrawing, AnOpenPullDown) {
    MenuRig rig(drawing_bar());
    bool looked = false;
    rig.backend.push(key(keys::up));  // highlights Quit
    rig.backend.push([&] {
        looked = true;
        const auto& s = rig.screen;
        const auto& m = rig.bar.menus[0];
        const int x0 = m.pull_down_x;
        const int y0 = m.pull_down_y;
        const Rect r{x0, y0, x0 + m.pull_down_rect.right, y0 + m.pull_down_rect.bottom};
        auto item_top = [&](int i) { return y0 + m.items[static_cast<std::size_t>(i)].item_rect.top; };

        SCOPED_TRACE("open File");
        EXPECT_EQ(s.pixel(m.title_rect.left, 0), paper ^ 15) << "the open title is inverted";
        EXPECT_EQ(s.pixel(r.left, r.top + 5), outline);
        EXPECT_EQ(s.pixel(r.right, r.bottom), outline);
        EXPECT_EQ(s.pixel(r.left + 2, r.top + 2), paper);
        // The shadow: 8 pixels down and right, black.
        EXPECT_EQ(s.pixel(r.right + 8, r.bottom + 8), 0);
        EXPECT_EQ(s.pixel(r.right + 1, r.top + 7), screen);
        EXPECT_EQ(s.pixel(r.right + 9, r.bottom + 8), screen);
        // The separator, fh / 2 below Open, across the whole pull-down.
        const int sep = y0 + m.items[0].item_rect.bottom + 9;
        for (int x : {r.left, r.left + 1, r.right - 1, r.right}) EXPECT_EQ(s.pixel(x, sep), outline) << x;
        EXPECT_EQ(s.pixel(r.left + 1, sep - 1), paper);
        EXPECT_EQ(s.pixel(r.left + 1, sep + 1), paper);
        // Texts from x = 4 + cw; "F3" ends at the item's right edge less cw.
        EXPECT_EQ(ink_in_glyph(s, x0 + 4, item_top(0), ink), 0);
        EXPECT_EQ(ink_in_glyph(s, x0 + 12, item_top(0), ink), 66);
        const int shortcut_end = x0 + m.items[0].item_rect.right - 8;
        EXPECT_EQ(ink_in_glyph(s, shortcut_end - 7, item_top(0), ink), 66);
        EXPECT_EQ(ink_in_glyph(s, shortcut_end - 15, item_top(0), ink), 66);
        EXPECT_EQ(ink_in_glyph(s, shortcut_end + 1, item_top(0), ink), 0);
        // The check mark in Save's first cell.
        int check = 0;
        for (int y = item_top(1); y < item_top(1) + 19; ++y)
            for (int x = x0 + 4; x < x0 + 12; ++x) check += s.pixel(x, y) == ink;
        EXPECT_GT(check, 8);
        EXPECT_LE(check, 40);
        // Gone is dimmed; Quit is highlighted.
        EXPECT_EQ(ink_in_glyph(s, x0 + 12, item_top(2), ink), 33);
        EXPECT_EQ(s.pixel(x0 + 4, item_top(3)), paper ^ 15);
        EXPECT_EQ(ink_in_glyph(s, x0 + 12, item_top(3), ink ^ 15), 66);
        EXPECT_EQ(s.pixel(x0 + 3, item_top(3)), paper);
    });
    rig.backend.push(key(keys::esc));
    rig.offer(key(keys::alt_space));
    EXPECT_TRUE(looked);
}

// Writes the pull-down picture for the documentation when
// ENDPLATE_MENU_SCREENSHOT names the file, with the system font of 640 x 480.
TEST(MenuDrawing, Screenshot) {
    const char* path = std::getenv("ENDPLATE_MENU_SCREENSHOT");
    if (!path) GTEST_SKIP() << "set ENDPLATE_MENU_SCREENSHOT to write the picture";
    platform::DisplayMode display;
    std::string error;
    auto fonts = platform::FontSet::open(display, &error);
    ASSERT_TRUE(fonts) << error;
    const platform::Font& font = fonts->system();
    platform::Surface surface(display.width, display.height);
    uir::ColourScheme scheme;
    test::TestBackend backend;
    const int plain = 1;
    surface.fill_rect(surface.bounds(), plain);
    MenuEnv env{surface, font, display, scheme, &backend, font.height() + 4,
                [&](const Rect& r) { surface.fill_rect(r, plain); }, {},
                [&](bool wait) { return backend.poll(wait); }};
    auto bar = bar_of({
        menu("Stimulate", 0, true, alt_letter('s'),
             {item("Nerve", 1, enabled, alt_letter('n'), 3), item("Muscle...", 2, enabled | separator_after, alt_letter('m')),
              item("Keep sweeps", 3, enabled | uir::item_checked, alt_letter('k'), 48),
              item("Print", 4, disabled, alt_letter('p')), item("Clear", 5, enabled, alt_letter('c'), 70)}),
        menu("Drugs", 256, true, alt_letter('d'), {item("Tubocurarine", 257)}),
        menu("Ions", 512, false, alt_letter('i'), {item("Potassium", 513)}),
        menu("Exit", 768, true, alt_letter('x')),
    });
    bar.text_colour = 0;
    bar.bar_colour = 7;
    bar.outline_colour = 0;
    lay_out_menu_bar(bar, env);
    draw_menu_bar(env, bar);
    bool written = false;
    backend.push(key(keys::down));
    backend.push([&] { written = platform::write_png(path, surface, display, &error); });
    backend.push(key(keys::esc));
    offer_to_menu_bar(env, bar, key(alt_letter('s')));
    EXPECT_TRUE(written) << error;
}

}  // namespace
}  // namespace endplate::ui::menu_test
