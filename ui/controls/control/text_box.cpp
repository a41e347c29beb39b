// The text box: layout, drawing with the scroll of a new row, appending.

#include "ui/controls/control/text_box.h"

#include <algorithm>
#include <cstdio>
#include <string_view>

namespace endplate::ui {

using platform::Rect;

namespace {

void draw_text_row(const Painter& p, const ControlEnv& env, const uir::ControlRecord& c,
                   const uir::TextBoxAttributes& box, int row) {
    if (row < 0 || row >= box.row_count) return;
    const platform::Font& f = font_of(env, box.font);
    const int top = c.control_y + f.height() * row;
    const Rect r{c.control_x, top, c.control_rect.right - 3, top + f.height() - 1};
    p.fill(r, p.colour(box.background_colour));
    if (static_cast<std::size_t>(row) >= box.lines.size()) return;
    std::string line = box.lines[static_cast<std::size_t>(row)];
    if (line.size() > box.visible_width) line.resize(box.visible_width);
    ClipScope clip(p, r);
    p.text(f, c.control_x, top, line, p.colour(box.text_colour));
}

void store_line(const ControlEnv& env, uir::ControlRecord& c, ControlState& state, uir::TextBoxAttributes& box,
                const std::string& line) {
    if (box.row_count == 0) return;
    if (box.line_count >= box.row_count) {
        box.lines.erase(box.lines.begin());
        if (box.row_count > 1) box.scroll_pending = 1;
        box.line_count = static_cast<std::uint8_t>(box.row_count - 1);
    }
    box.lines.push_back(uir::trim_trailing_blanks(line));
    ++box.line_count;
    redraw(env, c, state, box);
}

void append_text(const ControlEnv& env, uir::ControlRecord& c, ControlState& state, uir::TextBoxAttributes& box,
                 std::string_view text) {
    constexpr std::size_t longest_line = 200;
    box.line_count = static_cast<std::uint8_t>(std::min<std::size_t>(box.line_count, box.row_count));
    box.lines.resize(box.line_count);
    std::string line;
    bool dropping = false;
    auto put = [&](char ch) {
        if (dropping) return;
        line += ch;
        if (line.size() == longest_line) {
            store_line(env, c, state, box, line);
            line.clear();
            dropping = true;
        }
    };
    for (char ch : text) {
        const auto u = static_cast<unsigned char>(ch);
        if (u == 0) break;
        if (u == '\n') {
            if (!dropping) store_line(env, c, state, box, line);
            line.clear();
            dropping = false;
        } else if (u == 7) {
            std::fputc(7, stdout);
            std::fflush(stdout);
        } else if (u == '\t') {
            for (int i = 0; i < 8; ++i) put(' ');
        } else if (u >= 32) {
            put(ch);
        }
    }
    if (!dropping) store_line(env, c, state, box, line);
}

}  // namespace

void lay_out(const ControlEnv& env, uir::ControlRecord& c, ControlState&, uir::TextBoxAttributes& box) {
    lay_out_label(c, env);
    const platform::Font& f = font_of(env, box.font);
    const int ch = f.height();
    const int x = c.control_x, y = c.control_y;
    const Rect r{x - 3, y - 3, x + f.cell_width() * box.visible_width + 2, y + ch * box.row_count + 2};
    box.scroll_rect = to_rect16({x, y + ch, r.right - 3, r.bottom - 3});
    c.control_rect = to_rect16(r);
}

void draw(const ControlEnv& env, uir::ControlRecord& c, ControlState&, uir::TextBoxAttributes& box,
          const DrawPass& pass) {
    draw_label(pass, env, c);
    const Painter& p = pass.painter;
    if (pass.full) {
        p.box(to_rect(c.control_rect), false, p.colour(box.background_colour));
        for (int row = 0; row < box.row_count; ++row) draw_text_row(p, env, c, box, row);
        box.scroll_pending = 0;
        return;
    }
    if (box.line_count == 0) return;
    if (box.scroll_pending) {
        const int ch = font_of(env, box.font).height();
        const Rect s = to_rect(box.scroll_rect);
        p.scroll({s.left, s.top - ch, s.right, s.bottom}, 0, -ch, p.colour(box.background_colour));
        box.scroll_pending = 0;
    }
    draw_text_row(p, env, c, box, box.line_count - 1);
}

KitResult set_value(const ControlEnv& env, uir::ControlRecord& c, ControlState& state, uir::TextBoxAttributes& box,
                    const ControlValue& value) {
    const std::string* text = std::get_if<std::string>(&value);
    if (!text) return KitResult::WrongControlType;
    append_text(env, c, state, box, *text);
    return KitResult::Ok;
}

KitResult reset_value(const ControlEnv& env, uir::ControlRecord& c, ControlState& state, uir::TextBoxAttributes& box) {
    box.lines.clear();
    box.line_count = 0;
    box.scroll_pending = 0;
    if (state.drawn) draw_control_of(env, c, state, box, true, state.drawn_focused);
    return KitResult::Ok;
}

std::string value_text(const uir::ControlRecord&, const ControlState&, const uir::TextBoxAttributes& box) {
    std::string joined;
    for (std::size_t i = 0; i < box.lines.size(); ++i) joined += (i ? "\n" : "") + box.lines[i];
    return joined;
}

}  // namespace endplate::ui
