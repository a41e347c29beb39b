#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "platform/drawing/font.h"
#include "platform/drawing/geometry.h"

namespace endplate::platform {

// Marker shapes: 0 to 10 are the kit's 5 x 5 point markers, 11 draws nothing;
// the four arrows mark the active cursor of a graph.
enum MarkerShape : int {
    marker_none = 11,
    marker_arrow_up = 20,
    marker_arrow_down = 21,
    marker_arrow_left = 22,
    marker_arrow_right = 23,
};

enum class TextAlign { Left, Centre, Right };

// An in-memory framebuffer of palette indices (0 to 15) with the kit's
// drawing primitives. Every colour argument is a palette index; a negative
// one paints nothing (a resolved 0x1000 colour word). All drawing is clipped
// to the clip rectangle. In exclusive-or mode every pixel written is XORed
// with the colour instead, so drawing the same thing twice restores it.
class Surface {
public:
    Surface(int width, int height);

    int width() const { return width_; }
    int height() const { return height_; }
    Rect bounds() const { return {0, 0, width_ - 1, height_ - 1}; }
    std::uint8_t pixel(int x, int y) const { return pixels_[static_cast<std::size_t>(y) * width_ + x]; }
    std::span<const std::uint8_t> pixels() const { return pixels_; }

    void set_clip(const Rect& clip);  // intersected with the bounds
    void reset_clip();
    Rect clip() const { return clip_; }
    void set_xor(bool on) { xor_ = on; }
    bool xor_mode() const { return xor_; }

    void set_pixel(int x, int y, int colour);
    void fill_rect(const Rect& r, int colour);
    void frame_rect(const Rect& r, int colour);  // one-pixel outline
    void line(int x0, int y0, int x1, int y1, int colour);
    // A one-pixel 3-D edge on the border of r: raised has light top and left
    // sides and dark bottom and right ones; sunken the opposite.
    void edge_3d(const Rect& r, bool raised, int light, int dark);
    // edge_3d, then the interior filled with `fill`.
    void box_3d(const Rect& r, bool raised, int fill, int light, int dark);
    void ellipse(const Rect& bounds, int colour, bool filled);
    // Degrees counter-clockwise from 3 o'clock, from start to end: (90, 160)
    // is the short upper-left arc, (160, 90) the other 290 degrees. The
    // angles are those of the ellipse drawn as a circle, so an ellipse that
    // is round on the screen gives screen angles.
    void arc(const Rect& bounds, double start_degrees, double end_degrees, int colour);
    void invert_rect(const Rect& r);  // every index XORed with 15
    // Moves the pixels of `area` by (dx, dy) within it; what is uncovered is
    // filled with `fill` (left as it was when fill is negative).
    void scroll(const Rect& area, int dx, int dy, int fill);
    void marker(int centre_x, int centre_y, int shape, int colour);
    void blit_row(int x, int y, std::span<const std::uint8_t> indices);
    // Copies `area` of `source` (in its coordinates, clipped to its bounds)
    // with its top-left at (x, y), as blit_row does row by row.
    void blit(const Surface& source, const Rect& area, int x, int y);

    // Text with the top of the character cell at y. A background of -1 paints
    // only the glyph pixels. Returns the width drawn.
    int text(const Font& font, int x, int y, std::string_view text, int colour, int background = -1);
    int text_aligned(const Font& font, int x, int y, TextAlign align, std::string_view text, int colour,
                     int background = -1);  // x: the text's first column, its centre (the first
                                            // column is x - width / 2) or its last column
    // Text rotated a quarter turn counter-clockwise, read from bottom to top,
    // the baseline side to the right; (x, y) is the top-left of its bounding box.
    void text_vertical(const Font& font, int x, int y, std::string_view text, int colour, int background = -1);

    // What changed since the last take_damage(), for a back-end to present.
    Rect take_damage();
    // The same, as at most max_damage_rects rectangles that do not overlap
    // one another; their union is what take_damage() would have returned.
    // Changes far apart, such as a point on the left of a chart and a label
    // on its right, stay apart, so that less has to be copied.
    static constexpr int max_damage_rects = 4;
    std::vector<Rect> take_damage_rects();
    void damage(const Rect& r);

private:
    // A horizontal run from x0 to x1 on row y, clipped; damage is recorded.
    void paint_span(int y, int x0, int x1, int colour);
    // The same, the damage added to `touched` instead.
    void paint_span(int y, int x0, int x1, int colour, Rect& touched);
    // One pixel already known to lie inside the clip rectangle.
    void put(int x, int y, std::uint8_t colour) {
        std::uint8_t& p = pixels_[static_cast<std::size_t>(y) * width_ + x];
        p = xor_ ? static_cast<std::uint8_t>(p ^ colour) : colour;
    }
    void draw_glyph(const Glyph& glyph, int left, int top, std::uint8_t colour);
    // Adds r, already inside the bounds, to the damage rectangles.
    void add_damage(const Rect& r);
    // Calls visit(y, x0, x1) for the outline runs of the ellipse in `bounds`
    // on the rows inside the clip rectangle; each pixel is visited once.
    template <class Visit>
    void ellipse_outline(const Rect& bounds, Visit visit) const;

    int width_;
    int height_;
    std::vector<std::uint8_t> pixels_;
    Rect clip_;
    std::array<Rect, max_damage_rects> damage_{};
    int damage_count_ = 0;
    bool xor_ = false;
};

}  // namespace endplate::platform
