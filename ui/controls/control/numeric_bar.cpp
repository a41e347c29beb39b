// The numeric bar: layout, drawing of the well and the readout, values.

#include "ui/controls/control/numeric_bar.h"

#include <algorithm>
#include <cmath>

#include "ui/controls/common/number_text.h"
#include "ui/controls/control/control_shared.h"

namespace endplate::ui {

using platform::Rect;
using platform::TextAlign;
using uir::DataType;
using uir::ValueSlot;
using namespace detail;

namespace {

void draw_readout(const Painter& p, const ControlEnv& env, const uir::NumericBarAttributes& bar) {
    const Rect r = to_rect(bar.readout_rect);
    const int background = p.colour(bar.background_colour);
    p.box(r, false, background);
    std::string text;
    if (bar.bar_flags & uir::bar_above_maximum)
        text.assign(bar.visible_width, '+');
    else if (bar.bar_flags & uir::bar_below_minimum)
        text.assign(bar.visible_width, '-');
    else
        text = format_value(bar.data_type, bar.current_value, 0, bar.precision, bar.visible_width);
    ClipScope clip(p, r.grown(-1));
    p.text(font_of(env, bar.font), r.left + 2, r.top + 1, text, p.colour(bar.text_colour));
}

KitResult set_bar_slot(const ControlEnv& env, uir::ControlRecord& c, ControlState& state,
                       uir::NumericBarAttributes& bar, const ValueSlot& slot) {
    bar.current_value = slot;
    double v = real_in(bar.data_type, slot);
    const double m = real_in(bar.data_type, bar.minimum);
    const double top = real_in(bar.data_type, bar.maximum);
    const double span = real_in(bar.data_type, bar.span);
    bar.bar_flags &= static_cast<std::uint8_t>(~(uir::bar_below_minimum | uir::bar_above_maximum));
    if (v < m) {
        bar.bar_flags |= uir::bar_below_minimum;
        v = m;
    } else if (v > top) {
        bar.bar_flags |= uir::bar_above_maximum;
        v = top;
    }
    bar.drawn_fill = bar.fill_offset;
    const int inner = bar.bar_rect.bottom - bar.bar_rect.top - 2;
    // A zero span (or one that does not match the limits) must not divide
    // by zero or reach outside the well: the fill stays within it.
    double rows = span != 0.0 ? std::ceil((v - m) / span * inner) : 0.0;
    if (!std::isfinite(rows)) rows = 0.0;
    rows = std::clamp(rows, 0.0, static_cast<double>(std::max(inner, 0)));
    bar.fill_offset = static_cast<std::int16_t>(-static_cast<int>(rows));
    bar.bar_flags |= uir::bar_redraw_readout;
    redraw(env, c, state, bar);
    return KitResult::Ok;
}

}  // namespace

void lay_out(const ControlEnv& env, uir::ControlRecord& c, ControlState&, uir::NumericBarAttributes& bar) {
    lay_out_label(c, env);
    const platform::Font& f = font_of(env, bar.font);
    const int x = c.control_x, y = c.control_y;
    const Rect well{x, y - 1, x + 20, y + bar.bar_height - 2};
    bar.bar_rect = to_rect16(well);
    Rect r = well;
    if (bar.bar_flags & uir::bar_scale_labels)
        r.left -= widest(f, {text_of(bar.top_label), text_of(bar.bottom_label)}) + 4;
    if (bar.bar_flags & uir::bar_readout) {
        r.bottom += f.height() + 4;
        const Rect readout{x + 20 - f.cell_width() * bar.visible_width - 3, well.bottom + 3, x + 20, r.bottom};
        bar.readout_rect = to_rect16(readout);
        r.left = std::min(r.left, readout.left);
    } else {
        bar.readout_rect = {};
    }
    c.control_rect = to_rect16(r);
}

void draw(const ControlEnv& env, uir::ControlRecord& c, ControlState&, uir::NumericBarAttributes& bar,
          const DrawPass& pass) {
    fill_background(pass, c);
    draw_label(pass, env, c);
    const Painter& p = pass.painter;
    const Rect well = to_rect(bar.bar_rect);
    const int x = c.control_x, y = c.control_y;
    const int bottom = well.bottom;
    if (pass.full) {
        p.box(well, false, p.colour(bar.background_colour));
        if (bar.bar_flags & uir::bar_scale_labels) {
            const platform::Font& f = font_of(env, bar.font);
            const int ink = p.colour(bar.text_colour);
            p.text_aligned(f, x - 4, y, TextAlign::Right, text_of(bar.top_label), ink);
            p.text_aligned(f, x - 4, y + bar.bar_height - 2 - f.height() + 1, TextAlign::Right,
                           text_of(bar.bottom_label), ink);
        }
        if (bar.fill_offset < 0) p.fill({x + 1, bottom + bar.fill_offset, x + 19, bottom - 1}, p.colour(bar.fill_colour));
    } else if (bar.fill_offset < bar.drawn_fill) {
        p.fill({x + 1, bottom + bar.fill_offset, x + 19, bottom + bar.drawn_fill - 1}, p.colour(bar.fill_colour));
    } else if (bar.fill_offset > bar.drawn_fill) {
        p.fill({x + 1, bottom + bar.drawn_fill, x + 19, bottom + bar.fill_offset - 1}, p.colour(bar.background_colour));
    }
    if ((bar.bar_flags & uir::bar_readout) && (pass.full || (bar.bar_flags & uir::bar_redraw_readout)))
        draw_readout(p, env, bar);
    bar.drawn_fill = bar.fill_offset;
    bar.bar_flags &= static_cast<std::uint8_t>(~uir::bar_redraw_readout);
}

KitResult set_value(const ControlEnv& env, uir::ControlRecord& c, ControlState& state, uir::NumericBarAttributes& bar,
                    const ControlValue& value) {
    if (bar.data_type == DataType::String) return KitResult::WrongControlType;
    ValueSlot slot;
    if (const KitResult r = slot_of(bar.data_type, value, slot); r != KitResult::Ok) return r;
    return set_bar_slot(env, c, state, bar, slot);
}

KitResult get_value(const uir::ControlRecord&, const ControlState&, const uir::NumericBarAttributes& bar,
                    ControlValue& out) {
    out = value_of(bar.data_type, bar.current_value);
    return KitResult::Ok;
}

KitResult reset_value(const ControlEnv& env, uir::ControlRecord& c, ControlState& state,
                      uir::NumericBarAttributes& bar) {
    return set_bar_slot(env, c, state, bar, bar.default_value);
}

std::string value_text(const uir::ControlRecord&, const ControlState&, const uir::NumericBarAttributes& bar) {
    return format_value(bar.data_type, bar.current_value, 0, bar.precision, -1);
}

}  // namespace endplate::ui
