// The decoration: its frame's rectangle and the etched frame.

#include "ui/controls/control/decoration.h"

namespace endplate::ui {

using platform::Rect;

void lay_out(const ControlEnv&, uir::ControlRecord& c, ControlState&, uir::DecorationAttributes&) {
    c.label_rect = {};
    const int x = c.control_x, y = c.control_y;
    c.control_rect = to_rect16({x, y, x + c.label_x, y + c.label_y});
}

void draw(const ControlEnv&, uir::ControlRecord& c, ControlState&, uir::DecorationAttributes&, const DrawPass& pass) {
    const Painter& p = pass.painter;
    const Rect r = to_rect(c.control_rect);
    p.edge(r, true);
    p.frame(r.grown(-1), p.background());
    p.frame(r.grown(-2), p.background());
    p.edge(r.grown(-3), false);
}

}  // namespace endplate::ui
