#pragma once

// Font comparisons of the glyph tests: every field and row of every glyph.

#include <gtest/gtest.h>

#include <tuple>

#include "platform/drawing/font.h"

namespace endplate::platform {

inline void expect_same_glyphs(const Font& a, const Font& b) {
    ASSERT_EQ(a.height(), b.height());
    ASSERT_EQ(a.cell_width(), b.cell_width());
    for (int code = 0; code < 256; ++code) {
        const Glyph& x = a.glyph(static_cast<std::uint8_t>(code));
        const Glyph& y = b.glyph(static_cast<std::uint8_t>(code));
        ASSERT_EQ(std::tie(x.width, x.height, x.left, x.top, x.advance, x.stride, x.rows),
                  std::tie(y.width, y.height, y.left, y.top, y.advance, y.stride, y.rows))
            << "glyph " << code;
    }
}

// Same glyphs in every slot, and the same slots falling back to the
// system font.
inline void expect_same_fonts(const FontSet& got, const FontSet& want) {
    for (int slot = 0; slot < FontSet::slot_count; ++slot) {
        SCOPED_TRACE(testing::Message() << "slot " << slot);
        EXPECT_EQ(&got.slot(slot) == &got.system(), &want.slot(slot) == &want.system());
        expect_same_glyphs(got.slot(slot), want.slot(slot));
    }
}

}  // namespace endplate::platform
