#include "ui/controls/common/painter.h"

#include <algorithm>

namespace endplate::ui {

using platform::Rect;

void triangle(const Painter& p, const Rect& r, bool up, int colour) {
    const Rect inner = r.grown(-2);
    const int half = std::min((inner.width() - 1) / 2, inner.height() - 1);
    if (half < 0) return;
    const int cx = inner.left + (inner.width() - 1) / 2;
    const int y0 = inner.top + (inner.height() - (half + 1)) / 2;
    for (int k = 0; k <= half; ++k) {
        const int row = up ? y0 + k : y0 + half - k;
        p.line(cx - k, row, cx + k, row, colour);
    }
}

}  // namespace endplate::ui
