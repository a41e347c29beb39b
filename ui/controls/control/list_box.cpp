// The list box: layout with its scroll bar, drawing of the rows that
// changed, keys, clicks on rows, arrows, thumb and track, values.

#include "ui/controls/control/list_box.h"

#include <algorithm>

#include "platform/backends/keycodes.h"
#include "ui/controls/control/control_shared.h"

namespace endplate::ui {

using platform::Rect;
using namespace detail;
namespace keys = platform::keys;

namespace detail {

ScrollBar list_box_scroll_bar(const uir::ListBoxAttributes& list, int ch, double aspect) {
    // The list's control_rect before it grew by the bar: list_rect lies 3
    // pixels inside it.
    const int r = list.list_rect.right + 3;
    const int t = list.list_rect.top - 3;
    const int b = list.list_rect.bottom + 3;
    const int w = static_cast<int>(aspect * ch);
    ScrollBar bar;
    bar.bar = {r, t + 1, r + w - 1, b - 1};
    bar.up = {r, t + 1, r + w - 1, t + ch + 3};
    bar.down = {r, b - ch - 3, r + w - 1, b - 1};
    bar.track = {r, t + ch + 4, r + w - 1, b - ch - 4};
    const int inner = (b - ch - 3) - (t + ch + 4) - 2;
    const int thumb_height = std::min(ch, inner);
    bar.inner_top = bar.track.top + 1;
    bar.travel = std::max(0, inner - thumb_height);
    if (thumb_height <= 0 || w < 3) return bar;
    int top = bar.inner_top;
    if (list.item_count > 1) {
        const int selected = std::clamp<int>(list.selected_item, 0, list.item_count - 1);
        top += static_cast<int>(static_cast<std::int32_t>(bar.travel) * selected / (list.item_count - 1));
    }
    bar.thumb = {r + 1, top, r + w - 2, top + thumb_height - 1};
    return bar;
}

void list_box_move(uir::ListBoxAttributes& list, int d) {
    const int count = list.item_count;
    int selected = std::clamp(list.selected_item + d, 0, std::max(0, count - 1));
    int top = list.top_item;
    if (selected < top || selected >= top + list.row_count) top += d;
    top = std::clamp(top, 0, std::max(0, count - list.row_count));
    list.selected_item = static_cast<std::int16_t>(selected);
    list.top_item = static_cast<std::int16_t>(top);
}

}  // namespace detail

namespace {

// The items that hold a text slot.
int list_items(const uir::ListBoxAttributes& l) {
    return std::min<int>(l.item_count, static_cast<int>(l.item_texts.size()));
}

void draw_list_row(const Painter& p, const ControlEnv& env, const uir::ControlRecord& c,
                   const uir::ListBoxAttributes& l, int row) {
    if (row < 0 || row >= l.row_count) return;
    const platform::Font& f = font_of(env, l.font);
    const Rect list = to_rect(l.list_rect);
    const Rect r{list.left, list.top + f.height() * row, list.right, list.top + f.height() * (row + 1) - 1};
    p.fill(r, p.colour(l.background_colour));
    const int item = l.top_item + row;
    const int count = list_items(l);
    if (item < 0 || item >= count) return;
    std::string text = text_of(l.item_texts[static_cast<std::size_t>(item)]);
    if (text.size() > l.visible_width) text.resize(l.visible_width);
    ClipScope clip(p, r);
    p.text(f, list.left, r.top, text, p.colour(l.text_colour));
    if (item == l.selected_item && takes_input(c)) p.invert(r);
}

void draw_track(const Painter& p, const ScrollBar& bar, const uir::ListBoxAttributes& l) {
    p.box(bar.track, false, p.colour(l.background_colour));
    if (!bar.thumb.empty()) p.box(bar.thumb, true, p.colour(l.text_colour));
}

}  // namespace

void lay_out(const ControlEnv& env, uir::ControlRecord& c, ControlState&, uir::ListBoxAttributes& list) {
    lay_out_label(c, env);
    const platform::Font& f = font_of(env, list.font);
    const int ch = f.height();
    const int x = c.control_x, y = c.control_y;
    Rect r{x - 3, y - 3, x + f.cell_width() * list.visible_width + 2, y + ch * list.row_count + 2};
    list.list_rect = to_rect16({x, y, r.right - 3, r.bottom - 3});
    r.right += static_cast<int>(env.draw.display.aspect * ch);
    c.control_rect = to_rect16(r);
}

void draw(const ControlEnv& env, uir::ControlRecord& c, ControlState&, uir::ListBoxAttributes& l,
          const DrawPass& pass) {
    draw_label(pass, env, c);
    const Painter& p = pass.painter;
    const int ch = font_of(env, l.font).height();
    const ScrollBar bar = list_box_scroll_bar(l, ch, env.draw.display.aspect);
    const int background = p.colour(l.background_colour);
    if (pass.full) {
        p.edge(to_rect(c.control_rect), true);
        p.box(to_rect(l.list_rect).grown(2), false, background);
        p.fill(bar.bar, background);
        p.box(bar.up, true, background);
        p.box(bar.down, true, background);
        triangle(p, bar.up, true, p.colour(l.text_colour));
        triangle(p, bar.down, false, p.colour(l.text_colour));
    }
    if (pass.full || l.drawn_top != l.top_item) {
        for (int row = 0; row < l.row_count; ++row) draw_list_row(p, env, c, l, row);
        draw_track(p, bar, l);
    } else if (l.drawn_selected != l.selected_item) {
        draw_list_row(p, env, c, l, l.drawn_selected - l.top_item);
        draw_list_row(p, env, c, l, l.selected_item - l.top_item);
        draw_track(p, bar, l);
    }
    l.drawn_top = l.top_item;
    l.drawn_selected = l.selected_item;
}

bool can_take_focus(const uir::ControlRecord&, const uir::ListBoxAttributes&) { return true; }

InputOutcome control_key(const ControlEnv& env, uir::ControlRecord& c, ControlState& state, uir::ListBoxAttributes& l,
                         std::uint16_t key) {
    const int count = list_items(l);
    int d = 0;
    switch (key) {
        case keys::home: d = -10000; break;
        case keys::end: d = 10000; break;
        case keys::up: d = -1; break;
        case keys::down: d = 1; break;
        case keys::page_up: d = -l.row_count; break;
        case keys::page_down: d = l.row_count; break;
        default: {
            if (!is_character(key)) return {};
            if (count == 0) return {true, false};
            const int found = next_starting_with(count, l.selected_item, static_cast<unsigned char>(key), [&](int i) {
                return std::string_view(text_of(l.item_texts[static_cast<std::size_t>(i)]));
            });
            if (found < 0) return {true, false};
            d = found - l.selected_item;
        }
    }
    if (count == 0) return {true, false};
    list_box_move(l, d);
    redraw_focused(env, c, state, l);
    return {true, false};
}

InputOutcome control_mouse_press(const ControlEnv& env, uir::ControlRecord& c, ControlState& state,
                                 uir::ListBoxAttributes& l, int x, int y) {
    const int count = list_items(l);
    const int ch = font_of(env, l.font).height();
    const double aspect = env.draw.display.aspect;
    const Rect list = to_rect(l.list_rect);
    auto move = [&](int d) {
        list_box_move(l, d);
        redraw_focused(env, c, state, l);
    };
    if (list.contains(x, y)) {
        const int item = l.top_item + (y - list.top) / std::max(1, ch);
        if (item < count) move(item - l.selected_item);
        return {true, false};
    }
    const ScrollBar bar = list_box_scroll_bar(l, ch, aspect);
    if (count == 0) return {true, false};
    if (bar.up.contains(x, y)) {
        repeat_while_held(env, [&] { move(-1); }, [] { return true; });
    } else if (bar.down.contains(x, y)) {
        repeat_while_held(env, [&] { move(1); }, [] { return true; });
    } else if (!bar.thumb.empty() && bar.thumb.contains(x, y)) {
        // The thumb follows the pointer; the selection is the item whose
        // place on the track is nearest the thumb's top.
        const int grab = y - bar.thumb.top;
        if (!env.backend) return {true, false};
        while (still_held(env)) {
            const int py = env.backend->pointer().y - env.panel_screen_y;
            const int top = std::clamp(py - grab, bar.inner_top, bar.inner_top + bar.travel);
            const int item = bar.travel > 0 ? ((top - bar.inner_top) * (count - 1) + bar.travel / 2) / bar.travel : 0;
            if (item != l.selected_item) {
                move(item - l.selected_item);
                present(env);
            }
            env.backend->pause_ms(drag_ms);
        }
    } else if (bar.track.contains(x, y)) {
        // Paging continues while the pointer stays beyond the thumb.
        const bool above = bar.thumb.empty() ? y < (bar.track.top + bar.track.bottom) / 2 : y < bar.thumb.top;
        auto beyond_thumb = [&] {
            if (!env.backend) return false;
            const ScrollBar now = list_box_scroll_bar(l, ch, aspect);
            const int py = env.backend->pointer().y - env.panel_screen_y;
            if (now.thumb.empty()) return true;
            return above ? py < now.thumb.top : py > now.thumb.bottom;
        };
        const int rows = std::max<int>(1, l.row_count);
        repeat_while_held(env, [&] { move(above ? -rows : rows); }, beyond_thumb);
    }
    return {true, false};
}

InputOutcome control_wheel(const ControlEnv& env, uir::ControlRecord& c, ControlState& state,
                           uir::ListBoxAttributes& l, int notches) {
    const int count = list_items(l);
    const int top = std::clamp(l.top_item + notches * wheel_rows, 0, std::max(0, count - l.row_count));
    if (count == 0 || top == l.top_item) return {true, false};
    l.top_item = static_cast<std::int16_t>(top);
    const int last_shown = std::max(top, top + l.row_count - 1);
    l.selected_item = static_cast<std::int16_t>(std::clamp<int>(l.selected_item, top, std::min(last_shown, count - 1)));
    redraw(env, c, state, l);
    return {true, false};
}

KitResult set_value(const ControlEnv& env, uir::ControlRecord& c, ControlState& state, uir::ListBoxAttributes& list,
                    const ControlValue& value) {
    if (std::holds_alternative<std::string>(value)) return KitResult::WrongControlType;
    std::optional<long long> index = whole_of(value);
    if (!index || *index < 0 || *index >= list.item_count) return KitResult::ValueOutOfRange;
    list_box_move(list, static_cast<int>(*index) - list.selected_item);
    redraw(env, c, state, list);
    return KitResult::Ok;
}

KitResult get_value(const uir::ControlRecord&, const ControlState&, const uir::ListBoxAttributes& list,
                    ControlValue& out) {
    const int n = list_items(list);
    if (n <= 0) return KitResult::WrongControlType;
    const int i = std::clamp<int>(list.selected_item, 0, n - 1);
    out = uir::trim_trailing_blanks(text_of(list.item_texts[static_cast<std::size_t>(i)]));
    return KitResult::Ok;
}

KitResult reset_value(const ControlEnv& env, uir::ControlRecord& c, ControlState& state, uir::ListBoxAttributes& list) {
    list.top_item = 0;
    list.selected_item = 0;
    redraw(env, c, state, list);
    return KitResult::Ok;
}

std::string value_text(const uir::ControlRecord& c, const ControlState& state, const uir::ListBoxAttributes& list) {
    ControlValue v;
    return get_value(c, state, list, v) == KitResult::Ok ? std::get<std::string>(v) : std::string{};
}

}  // namespace endplate::ui
