// The text message: layout around its text, drawing, values.

#include "ui/controls/control/text_message.h"

namespace endplate::ui {

using platform::Rect;
using platform::TextAlign;

void lay_out(const ControlEnv& env, uir::ControlRecord& c, ControlState&, uir::TextMessageAttributes& m) {
    lay_out_label(c, env);
    const platform::Font& f = font_of(env, m.font);
    if (m.visible_width != 0 && m.text && m.text->size() > m.visible_width) m.text->resize(m.visible_width);
    const std::string& text = text_of(m.text);
    const int w = (m.visible_width != 0 || text.empty()) ? f.cell_width() * m.visible_width : f.text_width(text);
    const int x = c.control_x, y = c.control_y;
    Rect r{x, y, x + w - 1, y + f.height() - 1};
    if (m.message_flags & uir::message_centred) r = r.moved(-(w / 2), 0);
    if (m.message_flags & uir::message_framed) r = r.grown(2);
    c.control_rect = to_rect16(r);
}

void draw(const ControlEnv& env, uir::ControlRecord& c, ControlState&, uir::TextMessageAttributes& m,
          const DrawPass& pass) {
    draw_label(pass, env, c);
    const Painter& p = pass.painter;
    const Rect r = to_rect(c.control_rect);
    if (m.message_flags & uir::message_erase_pending) p.fill(r, p.background());
    m.message_flags &= static_cast<std::uint8_t>(~uir::message_erase_pending);
    if (m.message_flags & uir::message_framed) p.edge(r, true);
    // Glyph-by-glyph painting leaves the pixels around the glyphs alone;
    // ordinary text output paints the character cells.
    const int background = (m.message_flags & uir::message_painted_by_pixel) ? -1 : p.background();
    const TextAlign align = (m.message_flags & uir::message_centred) ? TextAlign::Centre : TextAlign::Left;
    p.text_aligned(font_of(env, m.font), c.control_x, c.control_y, align, text_of(m.text), p.colour(m.text_colour),
                   background);
}

KitResult set_value(const ControlEnv& env, uir::ControlRecord& c, ControlState& state, uir::TextMessageAttributes& m,
                    const ControlValue& value) {
    const std::string* text = std::get_if<std::string>(&value);
    if (!text) return KitResult::WrongControlType;
    if (state.drawn && !(c.control_flags & uir::control_hidden)) {
        // The new text may be shorter: the old one's place is cleared now,
        // while its rectangle is still known.
        const DrawContext& dc = env.draw;
        dc.surface.fill_rect(to_rect(c.control_rect).moved(dc.origin_x, dc.origin_y), dc.colour(dc.panel_background));
    }
    m.text = uir::trim_trailing_blanks(*text);
    m.message_flags |= uir::message_erase_pending;
    lay_out(env, c, state, m);
    redraw(env, c, state, m);
    return KitResult::Ok;
}

KitResult get_value(const uir::ControlRecord&, const ControlState&, const uir::TextMessageAttributes& m,
                    ControlValue& out) {
    out = uir::trim_trailing_blanks(text_of(m.text));
    return KitResult::Ok;
}

std::string value_text(const uir::ControlRecord&, const ControlState&, const uir::TextMessageAttributes& m) {
    return text_of(m.text);
}

}  // namespace endplate::ui
