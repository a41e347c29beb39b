#pragma once

// Rectangles as the records store them (uir::Rect16) and as the platform
// draws them (platform::Rect), both with inclusive edges.

#include <algorithm>
#include <cstdint>

#include "platform/drawing/geometry.h"
#include "ui/resource/records.h"

namespace endplate::ui {

inline platform::Rect to_rect(const uir::Rect16& r) { return {r.left, r.top, r.right, r.bottom}; }

// Edges beyond the 16 bits of a record saturate.
inline uir::Rect16 to_rect16(const platform::Rect& r) {
    auto edge = [](int v) { return static_cast<std::int16_t>(std::clamp(v, -32768, 32767)); };
    return {edge(r.left), edge(r.top), edge(r.right), edge(r.bottom)};
}

}  // namespace endplate::ui
