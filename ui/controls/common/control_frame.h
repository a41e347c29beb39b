#pragma once

// What every control type draws and lays out alike: its label, and the
// drawing pass a type's drawing runs in. A type's file provides
// `draw(env, control, state, attributes, pass)`; the templates here reach it
// for a full drawing or a redrawing after a change.

#include "platform/drawing/geometry.h"
#include "platform/drawing/surface.h"
#include "ui/controls/common/control_env.h"
#include "ui/controls/common/painter.h"
#include "ui/controls/common/rectangles.h"
#include "ui/resource/records.h"

namespace endplate::ui {

// One drawing of a control. `full` repaints everything; otherwise only what
// differs from the drawn-state fields. `focused`: the control has the input
// focus and its panel is active. `label_stands`: the label drawn last time
// is still right and nothing of this drawing paints over it.
struct DrawPass {
    Painter& painter;
    bool full = false;
    bool focused = false;
    bool label_stands = false;
};

// Labels and captions of disabled controls are drawn in dark grey.
inline constexpr int dimmed_colour = 8;

// The width of the label text in the control's label_font; 0 without a label.
int label_width(const uir::ControlRecord& control, const platform::FontSet& fonts);

// The label's rectangle around a text `width` pixels wide at the label's
// position, in the label's font.
platform::Rect label_area(const uir::ControlRecord& control, const ControlEnv& env, int width);
// label_rect around the label's text, or zero without a label.
void lay_out_label(uir::ControlRecord& control, const ControlEnv& env);

// The label, inverted while focused, dimmed while disabled; nothing when it
// stands from the last drawing or the control has none.
void draw_label(const DrawPass& pass, const ControlEnv& env, const uir::ControlRecord& control);

// For bodies that leave part of control_rect unpainted: a full drawing
// starts from the panel background.
void fill_background(const DrawPass& pass, const uir::ControlRecord& control);

// Draws a control of the type `Attr` with its label; nothing while hidden.
template <class Attr>
void draw_control_of(const ControlEnv& env, uir::ControlRecord& control, ControlState& state, Attr& attributes,
                     bool full, bool focused) {
    if (control.control_flags & uir::control_hidden) return;
    if (!state.drawn) full = true;
    // A label is drawn again only when its look may have changed. Nothing but
    // the control's full drawing paints over a label that lies outside the
    // control's rectangle.
    const bool label_stands = !full && focused == state.drawn_focused &&
                              intersect(to_rect(control.label_rect), to_rect(control.control_rect)).empty();
    state.drawn = true;
    state.drawn_focused = focused;
    Painter painter(env);
    draw(env, control, state, attributes, DrawPass{painter, full, focused, label_stands});
}

// Draws the control again where its state changed, if it has been drawn
// since its panel was shown, with the focus mark it last had.
template <class Attr>
void redraw(const ControlEnv& env, uir::ControlRecord& control, ControlState& state, Attr& attributes) {
    if (state.drawn) draw_control_of(env, control, state, attributes, false, state.drawn_focused);
}

// Draws the control after input; a key or press reaches only the focused
// control of the active panel, so it carries the focus mark.
template <class Attr>
void redraw_focused(const ControlEnv& env, uir::ControlRecord& control, ControlState& state, Attr& attributes) {
    if (state.drawn) draw_control_of(env, control, state, attributes, false, true);
}

}  // namespace endplate::ui
