// The menu bar's geometry and its look.

#include <algorithm>
#include <array>
#include <limits>
#include <string>

#include "ui/controls/menu/menu_parts.h"
#include "ui/resource/shortcut_keys.h"

namespace endplate::ui {

using platform::Rect;

namespace {

// Rectangles are stored in 16 bits; absurdly long texts saturate instead of
// wrapping round.
std::int16_t clamp16(long long v) {
    return static_cast<std::int16_t>(std::clamp<long long>(v, std::numeric_limits<std::int16_t>::min(),
                                                           std::numeric_limits<std::int16_t>::max()));
}

// An absent text counts as length 0. The result is 64 bits wide so that the width sums in the
// layout cannot overflow before clamp16 cuts them.
long long text_length(const uir::BlockText& text) { return text ? static_cast<long long>(text->size()) : 0; }

int colour_of(const MenuEnv& env, uir::ColourWord word) { return platform::resolve_colour(word, env.display); }

// Dimmed text: every other ink pixel of `area`, in a checkerboard fixed to the
// screen, is painted back in the paper colour. This reads the same on colour
// and monochrome displays.
void stipple(platform::Surface& s, const Rect& area, int ink, int paper) {
    if (ink < 0 || ink == paper) return;
    // Painting back needs a real colour, so a negative paper becomes 0, as in erase_menu_bar.
    if (paper < 0) paper = 0;
    const Rect r = intersect(intersect(area, s.bounds()), s.clip());
    // The start column makes x + y odd on every row: with r.left 10, row 4 starts at 11 and row 5
    // at 10.
    for (int y = r.top; y <= r.bottom; ++y)
        for (int x = r.left + ((r.left + y + 1) & 1); x <= r.right; x += 2)
            if (s.pixel(x, y) == ink) s.set_pixel(x, y, paper);
}

// Two strokes, two pixels thick, in the character cell whose top-left corner
// is (left, top): a short one down to the text's baseline and a long one up
// to the height of capitals, leaving the cell's last column free.
void check_mark(platform::Surface& s, int left, int top, int cw, int fh, int colour) {
    // With an 8 by 16 cell the strokes run from (left, top + 8) to (left + 2, top + 10) and up to
    // (left + 5, top + 4). The second pass, one pixel to the right, ends in column left + 6.
    const int a = left;
    const int b = left + std::max(1, cw / 4);
    const int c = left + std::max(cw / 4 + 1, cw - 3);
    const int bottom = top + fh * 2 / 3;
    const int rise = std::min(fh * 2 / 5, bottom - top - 1);
    for (int d = 0; d < 2; ++d) {
        s.line(a + d, bottom - (b - a), b + d, bottom, colour);
        s.line(b + d, bottom, c + d, bottom - rise, colour);
    }
}

}  // namespace

// Fills in the rectangles that drawing and input read, so it must run before either, and again
// after a text, an item or a separator changes. Item rectangles are relative to the pull-down's
// corner; title rectangles are in screen coordinates.
void lay_out_menu_bar(uir::MenuBarRecord& bar, const MenuEnv& env) {
    const int screen_width = env.display.width;
    const int cw = env.system_font.cell_width();
    const int fh = env.system_font.height();
    const int strip = env.strip_height;
    bar.bar_rect = {0, 0, clamp16(screen_width - 1), clamp16(strip - 1)};
    // W / 80 leaves room for the shadow at the right edge of the screen.
    const int limit = screen_width - 2 - screen_width / 80;

    long long x = cw;
    for (uir::MenuRecord& menu : bar.menus) {
        // One blank cell on each side of the title, and one more for the "!" that title_text adds
        // to a menu without items. With 8 pixel cells, a four-letter title takes 48 pixels, or 56
        // without items.
        const long long title_width = cw * (text_length(menu.title) + 2) + (menu.items.empty() ? cw : 0);
        menu.title_rect = {clamp16(x), 0, clamp16(x + title_width), clamp16(strip - 1)};
        menu.pull_down_x = clamp16(x);
        menu.pull_down_y = clamp16(strip);
        x += title_width;
        if (menu.items.empty()) {
            menu.pull_down_rect = {};
            continue;
        }

        long long longest_text = 0;
        long long longest_shortcut = 0;
        for (const uir::MenuItemRecord& item : menu.items) {
            longest_text = std::max(longest_text, text_length(item.text));
            if (item.shortcut != 0)
                longest_shortcut =
                    std::max(longest_shortcut, static_cast<long long>(uir::shortcut_name(item.shortcut).size()));
        }
        const long long t = longest_text + 1;
        // The cells are one for the check mark, the text, two blanks, the shortcut and one blank.
        // With 8 pixel cells, a text of 10 and a shortcut of 6 make 20 cells, so the right edge is
        // 164; without shortcuts it is 12 cells and 100.
        const long long item_width =
            longest_shortcut > 0 ? cw * (t + longest_shortcut + 3) + 4 : cw * (t + 1) + 4;

        long long y = 4;
        for (std::size_t i = 0; i < menu.items.size(); ++i) {
            uir::MenuItemRecord& item = menu.items[i];
            item.item_rect = {4, clamp16(y), clamp16(item_width), clamp16(y + fh - 1)};
            y += fh;
            // A separator takes a blank row of its own, except after the last item. draw_pull_down
            // repeats this test, and the two must agree or the line would cross an item.
            if (uir::item_has_separator(item.item_flags) && i + 1 < menu.items.size()) y += fh;
        }
        menu.pull_down_rect = {0, 0, clamp16(item_width + 4), clamp16(y + 4)};
        // x has already moved past this title, so its width is taken off again. With limit 630, a
        // pull-down 168 wide under a title at 500 would reach 668 and is moved left to 462.
        if (x - title_width + item_width + 4 > limit) menu.pull_down_x = clamp16(limit - (item_width + 4));
    }
}

void draw_menu_bar(const MenuEnv& env, const uir::MenuBarRecord& bar) { menu_detail::draw_bar(env, bar, -1); }

void erase_menu_bar(const MenuEnv& env) {
    const int colour = std::max(0, colour_of(env, env.scheme.at(0)));
    env.screen.fill_rect({0, 0, env.display.width - 1, env.strip_height - 1}, colour);
}

namespace menu_detail {

// The leading blank and the "!" are counted in the title width of lay_out_menu_bar; change both
// together.
std::string title_text(const uir::MenuRecord& menu) {
    std::string text = " ";
    if (menu.title) text += *menu.title;
    if (menu.items.empty()) text += "!";
    return text;
}

// The result may reach beyond the screen; the caller that restores the area cuts it to the
// screen's bounds.
Rect pull_down_footprint(const MenuEnv& env, const uir::MenuRecord& menu) {
    const Rect r = pull_down_on_screen(menu);
    const int off = shadow_offset(env);
    return unite(r, r.moved(off, off));
}

void draw_bar(const MenuEnv& env, const uir::MenuBarRecord& bar, int open_menu) {
    platform::Surface& s = env.screen;
    const int paper = colour_of(env, bar.bar_colour);
    const int ink = colour_of(env, bar.text_colour);
    s.fill_rect(to_rect(bar.bar_rect), paper);
    for (std::size_t i = 0; i < bar.menus.size(); ++i) {
        const uir::MenuRecord& menu = bar.menus[i];
        const Rect r = to_rect(menu.title_rect);
        s.text(env.system_font, r.left, 2, title_text(menu), ink);
        if (!menu_is_enabled(menu)) stipple(s, r, ink, paper);
        // Inverting comes last, because stipple finds the text by its ink colour and would miss it
        // in an inverted title.
        if (static_cast<int>(i) == open_menu) s.invert_rect(r);
    }
}

void draw_pull_down(const MenuEnv& env, const uir::MenuBarRecord& bar, const uir::MenuRecord& menu,
                    int highlighted) {
    platform::Surface& s = env.screen;
    const platform::Font& font = env.system_font;
    const int cw = font.cell_width();
    const int fh = font.height();
    const int paper = colour_of(env, bar.bar_colour);
    const int ink = colour_of(env, bar.text_colour);
    const int outline = colour_of(env, bar.outline_colour);

    const Rect r = pull_down_on_screen(menu);
    const int off = shadow_offset(env);
    // The shadow goes first so that the pull-down covers the part they share. Screens narrower
    // than 80 pixels get an offset of 0 and no shadow.
    if (off > 0) s.fill_rect(r.moved(off, off), 0);
    s.fill_rect(r, paper);
    s.frame_rect(r, outline);
    for (std::size_t i = 0; i < menu.items.size(); ++i) {
        const uir::MenuItemRecord& item = menu.items[i];
        const Rect ir = item_on_screen(menu, static_cast<int>(i));
        if (item.item_flags & uir::item_checked) check_mark(s, r.left + 4, ir.top, cw, fh, ink);
        if (item.text) s.text(font, r.left + 4 + cw, ir.top, *item.text, ink);
        if (const std::string_view name = uir::shortcut_name(item.shortcut); item.shortcut != 0 && !name.empty())
            s.text_aligned(font, ir.right - cw, ir.top, platform::TextAlign::Right, name, ink);
        // Runs after the check mark, text and shortcut are drawn, so that all three are dimmed.
        if (!item_is_enabled(item)) stipple(s, ir, ink, paper);
        if (uir::item_has_separator(item.item_flags) && i + 1 < menu.items.size()) {
            // The line lies in the middle of the blank row: with 16 pixel rows, an item ending at
            // 19 has its line at 27 and the next item starts at 36.
            const int y = ir.bottom + fh / 2;
            s.line(r.left, y, r.right, y, outline);
        }
    }
    if (highlighted >= 0) invert_item(env, menu, highlighted);
}

void invert_item(const MenuEnv& env, const uir::MenuRecord& menu, int item) {
    env.screen.invert_rect(item_on_screen(menu, item));
}

}  // namespace menu_detail

}  // namespace endplate::ui
