#include "platform/drawing/surface.h"

#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <numbers>

namespace endplate::platform {

namespace {

// Line arithmetic needs more than 64 bits when both ends lie far outside
// the surface on opposite sides.
__extension__ using Wide = __int128;

constexpr std::uint8_t index_of(int colour) { return static_cast<std::uint8_t>(colour & 15); }

// The point markers 0 to 10 and the four cursor arrows, 5 x 5 around the centre.
using MarkerBitmap = std::array<const char*, 5>;

constexpr std::array<MarkerBitmap, 11> point_markers{{
    {"#####", "#...#", "#...#", "#...#", "#####"},  // 0 square
    {"#####", "#####", "#####", "#####", "#####"},  // 1 filled square
    {"#...#", ".#.#.", "..#..", ".#.#.", "#...#"},  // 2 diagonal cross
    {"..#..", "..#..", "#####", "..#..", "..#.."},  // 3 plus
    {".###.", "#...#", "#...#", "#...#", ".###."},  // 4 circle
    {".###.", "#####", "#####", "#####", ".###."},  // 5 filled circle
    {"..#..", ".#.#.", "#...#", ".#.#.", "..#.."},  // 6 diamond
    {"..#..", ".###.", "#####", ".###.", "..#.."},  // 7 filled diamond
    {"..#..", ".#.#.", ".#.#.", "#...#", "#####"},  // 8 triangle
    {"..#..", ".###.", ".###.", "#####", "#####"},  // 9 filled triangle
    {".....", ".....", "..#..", ".....", "....."},  // 10 point
}};

constexpr std::array<MarkerBitmap, 4> arrow_markers{{
    {"..#..", ".###.", "#####", "..#..", "..#.."},  // up
    {"..#..", "..#..", "#####", ".###.", "..#.."},  // down
    {"..#..", ".##..", "#####", ".##..", "..#.."},  // left
    {"..#..", "..##.", "#####", "..##.", "..#.."},  // right
}};

const MarkerBitmap* marker_bitmap(int shape) {
    if (shape >= 0 && shape < static_cast<int>(point_markers.size()))
        return &point_markers[static_cast<std::size_t>(shape)];
    if (shape >= marker_arrow_up && shape <= marker_arrow_right)
        return &arrow_markers[static_cast<std::size_t>(shape - marker_arrow_up)];
    return nullptr;
}

// The columns of one row of an ellipse: the pixels whose centres lie inside it.
struct RowExtent {
    long long left;
    long long right;
};

struct EllipseGeometry {
    double cx, cy, rx, ry;
    long long top, bottom;

    explicit EllipseGeometry(const Rect& b)
        : cx((static_cast<double>(b.left) + b.right) / 2),
          cy((static_cast<double>(b.top) + b.bottom) / 2),
          rx((static_cast<double>(b.right) - b.left + 1) / 2),
          ry((static_cast<double>(b.bottom) - b.top + 1) / 2),
          top(b.top),
          bottom(b.bottom) {}

    RowExtent row(long long y) const {
        const double t = (static_cast<double>(y) - cy) / ry;
        const double half = rx * std::sqrt(std::max(0.0, 1.0 - t * t));
        RowExtent e{static_cast<long long>(std::ceil(cx - half)), static_cast<long long>(std::floor(cx + half))};
        if (e.left > e.right) e = {static_cast<long long>(std::floor(cx)), static_cast<long long>(std::ceil(cx))};
        return e;
    }
};

// A rectangle from wide coordinates, pulled into the range of int.
Rect clamped_rect(long long left, long long top, long long right, long long bottom) {
    auto c = [](long long v) {
        return static_cast<int>(std::clamp<long long>(v, std::numeric_limits<int>::min(),
                                                      std::numeric_limits<int>::max()));
    };
    return {c(left), c(top), c(right), c(bottom)};
}

}  // namespace

Surface::Surface(int width, int height)
    : width_(std::max(width, 0)),
      height_(std::max(height, 0)),
      pixels_(static_cast<std::size_t>(width_) * height_, 0),
      clip_(bounds()) {
    add_damage(bounds());
}

void Surface::set_clip(const Rect& clip) { clip_ = intersect(clip, bounds()); }

void Surface::reset_clip() { clip_ = bounds(); }

namespace {

long long area_of(const Rect& r) { return r.empty() ? 0 : static_cast<long long>(r.width()) * r.height(); }

bool overlap(const Rect& a, const Rect& b) { return !intersect(a, b).empty(); }

// Two changed areas are copied as one when that copies few pixels that did
// not change: a row or a column of them is cheaper than a second rectangle.
constexpr long long merge_slack = 256;

}  // namespace

void Surface::add_damage(const Rect& r) {
    if (r.empty()) return;
    const auto rects = std::span(damage_).first(static_cast<std::size_t>(damage_count_));
    for (Rect& d : rects)
        if (intersect(d, r) == r) return;
    // The cheapest rectangle to grow; one that overlaps r is always grown.
    Rect* best = nullptr;
    long long best_waste = 0;
    for (Rect& d : rects) {
        const long long waste = area_of(unite(d, r)) - area_of(d) - area_of(r);
        if (overlap(d, r)) {
            best = &d;
            best_waste = std::numeric_limits<long long>::min();
            break;
        }
        if (!best || waste < best_waste) {
            best = &d;
            best_waste = waste;
        }
    }
    if (best && (best_waste <= merge_slack || damage_count_ == max_damage_rects)) {
        *best = unite(*best, r);
        return;
    }
    damage_[static_cast<std::size_t>(damage_count_++)] = r;
}

std::vector<Rect> Surface::take_damage_rects() {
    std::vector<Rect> out(damage_.begin(), damage_.begin() + damage_count_);
    damage_count_ = 0;
    // Growing one rectangle may have made it overlap another: those become one.
    for (bool merged = true; merged;) {
        merged = false;
        for (std::size_t i = 0; i < out.size() && !merged; ++i)
            for (std::size_t j = i + 1; j < out.size(); ++j)
                if (overlap(out[i], out[j])) {
                    out[i] = unite(out[i], out[j]);
                    out.erase(out.begin() + static_cast<std::ptrdiff_t>(j));
                    merged = true;
                    break;
                }
    }
    return out;
}

Rect Surface::take_damage() {
    Rect d{};
    for (const Rect& r : std::span(damage_).first(static_cast<std::size_t>(damage_count_))) d = unite(d, r);
    damage_count_ = 0;
    return d;
}

void Surface::damage(const Rect& r) { add_damage(intersect(r, bounds())); }

void Surface::paint_span(int y, int x0, int x1, int colour) {
    Rect touched{};
    paint_span(y, x0, x1, colour, touched);
    add_damage(touched);
}

void Surface::paint_span(int y, int x0, int x1, int colour, Rect& touched) {
    if (colour < 0 || y < clip_.top || y > clip_.bottom) return;
    x0 = std::max(x0, clip_.left);
    x1 = std::min(x1, clip_.right);
    if (x0 > x1) return;
    std::uint8_t* p = &pixels_[static_cast<std::size_t>(y) * width_ + x0];
    const std::size_t n = static_cast<std::size_t>(x1 - x0 + 1);
    const std::uint8_t c = index_of(colour);
    if (xor_) {
        for (std::size_t i = 0; i < n; ++i) p[i] ^= c;
    } else {
        std::memset(p, c, n);
    }
    touched = unite(touched, Rect{x0, y, x1, y});
}

void Surface::set_pixel(int x, int y, int colour) {
    if (colour < 0 || !clip_.contains(x, y)) return;
    put(x, y, index_of(colour));
    add_damage(Rect{x, y, x, y});
}

void Surface::fill_rect(const Rect& r, int colour) {
    const Rect a = intersect(r, clip_);
    if (colour < 0 || a.empty()) return;
    const std::size_t n = static_cast<std::size_t>(a.width());
    const std::uint8_t c = index_of(colour);
    for (int y = a.top; y <= a.bottom; ++y) {
        std::uint8_t* p = &pixels_[static_cast<std::size_t>(y) * width_ + a.left];
        if (xor_) {
            for (std::size_t i = 0; i < n; ++i) p[i] ^= c;
        } else {
            std::memset(p, c, n);
        }
    }
    add_damage(a);
}

void Surface::frame_rect(const Rect& r, int colour) {
    if (colour < 0 || r.empty()) return;
    Rect touched{};
    paint_span(r.top, r.left, r.right, colour, touched);
    if (r.bottom == r.top) {
        add_damage(touched);
        return;
    }
    paint_span(r.bottom, r.left, r.right, colour, touched);
    const int y0 = std::max(r.top + 1, clip_.top);
    const int y1 = std::min(r.bottom - 1, clip_.bottom);
    for (int y = y0; y <= y1; ++y) {
        paint_span(y, r.left, r.left, colour, touched);
        if (r.right != r.left) paint_span(y, r.right, r.right, colour, touched);
    }
    add_damage(touched);
}

void Surface::line(int x0, int y0, int x1, int y1, int colour) {
    if (colour < 0 || clip_.empty()) return;
    if (y0 == y1) {
        paint_span(y0, std::min(x0, x1), std::max(x0, x1), colour);
        return;
    }
    const std::uint8_t c = index_of(colour);
    long long dx = static_cast<long long>(x1) - x0;
    long long dy = static_cast<long long>(y1) - y0;
    const bool x_major = std::llabs(dx) >= std::llabs(dy);
    // Walk the major axis upwards so that a line and its reverse give the
    // same pixels; the minor coordinate at step i is round(i * minor / major),
    // halves rounded towards the far end.
    if ((x_major && dx < 0) || (!x_major && dy < 0)) {
        std::swap(x0, x1);
        std::swap(y0, y1);
        dx = -dx;
        dy = -dy;
    }
    const long long major = x_major ? dx : dy;
    const long long minor_delta = x_major ? dy : dx;
    const long long minor = std::llabs(minor_delta);
    const int sign = minor_delta < 0 ? -1 : 1;
    const long long start = x_major ? x0 : y0;
    const long long minor_start = x_major ? y0 : x0;
    const long long lo = std::max<long long>(start, x_major ? clip_.left : clip_.top);
    const long long hi = std::min<long long>(start + major, x_major ? clip_.right : clip_.bottom);
    if (lo > hi) return;
    const long long minor_lo = x_major ? clip_.top : clip_.left;
    const long long minor_hi = x_major ? clip_.bottom : clip_.right;

    const Wide denominator = static_cast<Wide>(2) * major;
    const Wide numerator = static_cast<Wide>(2) * (lo - start) * minor + major;
    long long q = static_cast<long long>(numerator / denominator);
    long long r = static_cast<long long>(numerator % denominator);
    const long long step = 2 * minor;
    const long long wrap = 2 * major;
    Rect touched{};
    for (long long m = lo; m <= hi; ++m) {
        const long long n = minor_start + sign * q;
        if (n >= minor_lo && n <= minor_hi) {
            const int px = static_cast<int>(x_major ? m : n);
            const int py = static_cast<int>(x_major ? n : m);
            put(px, py, c);
            touched = unite(touched, Rect{px, py, px, py});
        } else if ((sign > 0 && n > minor_hi) || (sign < 0 && n < minor_lo)) {
            break;
        }
        r += step;
        if (r >= wrap) {
            r -= wrap;
            ++q;
        }
    }
    add_damage(touched);
}

void Surface::edge_3d(const Rect& r, bool raised, int light, int dark) {
    if (r.empty()) return;
    Rect touched{};
    // Light: the top row but its last pixel, and the left column but its
    // last pixel; dark: the rest of the border. No pixel is painted twice.
    const int top_left = raised ? light : dark;
    const int bottom_right = raised ? dark : light;
    if (r.right > r.left) paint_span(r.top, r.left, r.right - 1, top_left, touched);
    paint_span(r.top, r.right, r.right, bottom_right, touched);
    if (r.bottom == r.top) {
        add_damage(touched);
        return;
    }
    const int y0 = std::max(r.top + 1, clip_.top);
    const int y1 = std::min(r.bottom - 1, clip_.bottom);
    for (int y = y0; y <= y1; ++y) {
        paint_span(y, r.left, r.left, top_left, touched);
        if (r.right != r.left) paint_span(y, r.right, r.right, bottom_right, touched);
    }
    paint_span(r.bottom, r.left, r.right, bottom_right, touched);
    add_damage(touched);
}

void Surface::box_3d(const Rect& r, bool raised, int fill, int light, int dark) {
    edge_3d(r, raised, light, dark);
    fill_rect(clamped_rect(r.left + 1LL, r.top + 1LL, r.right - 1LL, r.bottom - 1LL), fill);
}

template <class Visit>
void Surface::ellipse_outline(const Rect& bounds, Visit visit) const {
    const EllipseGeometry g(bounds);
    const long long y0 = std::max<long long>(bounds.top, clip_.top);
    const long long y1 = std::min<long long>(bounds.bottom, clip_.bottom);
    for (long long y = y0; y <= y1; ++y) {
        const RowExtent here = g.row(y);
        long long left_end = here.right;
        long long right_start = here.left;
        // A run reaches under the end of the neighbouring rows, so that the
        // outline stays connected; the first and last rows are drawn whole.
        if (y > g.top && y < g.bottom) {
            const RowExtent above = g.row(y - 1);
            const RowExtent below = g.row(y + 1);
            left_end = std::clamp(std::max(above.left, below.left) - 1, here.left, here.right);
            right_start = std::clamp(std::min(above.right, below.right) + 1, here.left, here.right);
        }
        if (left_end + 1 >= right_start) {
            visit(static_cast<int>(y), here.left, here.right);
        } else {
            visit(static_cast<int>(y), here.left, left_end);
            visit(static_cast<int>(y), right_start, here.right);
        }
    }
}

static int clamp_to_int(long long v) {
    return static_cast<int>(
        std::clamp<long long>(v, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
}

void Surface::ellipse(const Rect& b, int colour, bool filled) {
    if (colour < 0 || b.empty()) return;
    if (filled) {
        const EllipseGeometry g(b);
        const int y0 = std::max(b.top, clip_.top);
        const int y1 = std::min(b.bottom, clip_.bottom);
        for (int y = y0; y <= y1; ++y) {
            const RowExtent e = g.row(y);
            paint_span(y, clamp_to_int(e.left), clamp_to_int(e.right), colour);
        }
        return;
    }
    ellipse_outline(b, [&](int y, long long x0, long long x1) {
        paint_span(y, clamp_to_int(x0), clamp_to_int(x1), colour);
    });
}

void Surface::arc(const Rect& b, double start_degrees, double end_degrees, int colour) {
    if (colour < 0 || b.empty() || !std::isfinite(start_degrees) || !std::isfinite(end_degrees)) return;
    const double sweep_raw = end_degrees - start_degrees;
    const bool full = std::fabs(sweep_raw) >= 360.0;
    double start = std::fmod(start_degrees, 360.0);
    if (start < 0) start += 360.0;
    double sweep = std::fmod(sweep_raw, 360.0);
    if (sweep < 0) sweep += 360.0;
    const EllipseGeometry g(b);
    const std::uint8_t c = index_of(colour);
    Rect touched{};
    ellipse_outline(b, [&](int y, long long x0, long long x1) {
        x0 = std::max<long long>(x0, clip_.left);
        x1 = std::min<long long>(x1, clip_.right);
        for (long long x = x0; x <= x1; ++x) {
            if (!full) {
                // Angles on the ellipse scaled to a circle, so that an
                // ellipse that looks round on the screen gives screen angles.
                double angle = std::atan2((g.cy - y) / g.ry, (static_cast<double>(x) - g.cx) / g.rx) *
                               (180.0 / std::numbers::pi);
                double from_start = std::fmod(angle - start + 720.0, 360.0);
                if (from_start > sweep) continue;
            }
            put(static_cast<int>(x), y, c);
            touched = unite(touched, Rect{static_cast<int>(x), y, static_cast<int>(x), y});
        }
    });
    add_damage(touched);
}

void Surface::invert_rect(const Rect& r) {
    const Rect a = intersect(r, clip_);
    if (a.empty()) return;
    for (int y = a.top; y <= a.bottom; ++y) {
        std::uint8_t* p = &pixels_[static_cast<std::size_t>(y) * width_ + a.left];
        for (int i = 0; i < a.width(); ++i) p[i] ^= 15;
    }
    add_damage(a);
}

void Surface::scroll(const Rect& area, int dx, int dy, int fill) {
    const Rect a = intersect(area, clip_);
    if (a.empty()) return;
    const long long w = a.width();
    const long long h = a.height();
    if (std::llabs(dx) >= w || std::llabs(dy) >= h) {
        fill_rect(a, fill);
        add_damage(a);
        return;
    }
    const int n = static_cast<int>(w - std::abs(dx));
    const int dest_left = dx > 0 ? a.left + dx : a.left;
    const int src_left = dest_left - dx;
    auto move_row = [&](int y) {
        std::uint8_t* row_base = pixels_.data();
        std::memmove(row_base + static_cast<std::size_t>(y) * width_ + dest_left,
                     row_base + static_cast<std::size_t>(y - dy) * width_ + src_left, static_cast<std::size_t>(n));
    };
    if (dy > 0) {
        for (int y = a.bottom; y >= a.top + dy; --y) move_row(y);
    } else {
        for (int y = a.top; y <= a.bottom + dy; ++y) move_row(y);
    }
    if (fill >= 0) {
        const bool was_xor = xor_;
        xor_ = false;
        if (dy > 0) fill_rect({a.left, a.top, a.right, a.top + dy - 1}, fill);
        if (dy < 0) fill_rect({a.left, a.bottom + dy + 1, a.right, a.bottom}, fill);
        const int row_top = dy > 0 ? a.top + dy : a.top;
        const int row_bottom = dy < 0 ? a.bottom + dy : a.bottom;
        if (dx > 0) fill_rect({a.left, row_top, a.left + dx - 1, row_bottom}, fill);
        if (dx < 0) fill_rect({a.right + dx + 1, row_top, a.right, row_bottom}, fill);
        xor_ = was_xor;
    }
    add_damage(a);
}

void Surface::marker(int centre_x, int centre_y, int shape, int colour) {
    const MarkerBitmap* bitmap = marker_bitmap(shape);
    if (colour < 0 || bitmap == nullptr) return;
    const std::uint8_t c = index_of(colour);
    Rect touched{};
    for (int row = 0; row < 5; ++row) {
        for (int col = 0; col < 5; ++col) {
            if ((*bitmap)[static_cast<std::size_t>(row)][col] != '#') continue;
            const long long x = static_cast<long long>(centre_x) + col - 2;
            const long long y = static_cast<long long>(centre_y) + row - 2;
            if (x < clip_.left || x > clip_.right || y < clip_.top || y > clip_.bottom) continue;
            put(static_cast<int>(x), static_cast<int>(y), c);
            touched = unite(touched, Rect{static_cast<int>(x), static_cast<int>(y), static_cast<int>(x),
                                          static_cast<int>(y)});
        }
    }
    add_damage(touched);
}

void Surface::blit_row(int x, int y, std::span<const std::uint8_t> indices) {
    if (y < clip_.top || y > clip_.bottom || indices.empty()) return;
    const long long first = std::max<long long>(x, clip_.left);
    const long long last = std::min<long long>(static_cast<long long>(x) + static_cast<long long>(indices.size()) - 1,
                                               clip_.right);
    if (first > last) return;
    std::uint8_t* p = &pixels_[static_cast<std::size_t>(y) * width_ + first];
    const std::uint8_t* from = indices.data() + (first - x);
    const auto n = static_cast<std::size_t>(last - first + 1);
    if (xor_) {
        for (std::size_t i = 0; i < n; ++i) p[i] = static_cast<std::uint8_t>(p[i] ^ index_of(from[i]));
    } else {
        for (std::size_t i = 0; i < n; ++i) p[i] = index_of(from[i]);
    }
    add_damage(Rect{static_cast<int>(first), y, static_cast<int>(last), y});
}

void Surface::blit(const Surface& source, const Rect& area, int x, int y) {
    const Rect from = intersect(area, source.bounds());
    if (from.empty()) return;
    // The destination of `from`, clipped, and where it comes from.
    const long long dx = static_cast<long long>(x) - area.left;
    const long long dy = static_cast<long long>(y) - area.top;
    const long long left = std::max<long long>(from.left + dx, clip_.left);
    const long long right = std::min<long long>(from.right + dx, clip_.right);
    const long long top = std::max<long long>(from.top + dy, clip_.top);
    const long long bottom = std::min<long long>(from.bottom + dy, clip_.bottom);
    if (left > right || top > bottom) return;
    const auto n = static_cast<std::size_t>(right - left + 1);
    // Within one surface, rows moving down are copied from the bottom up.
    const bool upwards = &source == this && dy > 0;
    std::vector<std::uint8_t> row_copy;
    for (long long k = 0; k <= bottom - top; ++k) {
        const long long row = upwards ? bottom - k : top + k;
        // A surface holds only palette indices, so its rows copy unchanged.
        const std::uint8_t* src = &source.pixels_[static_cast<std::size_t>(row - dy) * source.width_ +
                                                  static_cast<std::size_t>(left - dx)];
        std::uint8_t* p = &pixels_[static_cast<std::size_t>(row) * width_ + static_cast<std::size_t>(left)];
        if (xor_ && &source == this) {
            row_copy.assign(src, src + n);
            for (std::size_t i = 0; i < n; ++i) p[i] ^= row_copy[i];
        } else if (xor_) {
            for (std::size_t i = 0; i < n; ++i) p[i] ^= src[i];
        } else {
            std::memmove(p, src, n);
        }
    }
    add_damage(Rect{static_cast<int>(left), static_cast<int>(top), static_cast<int>(right), static_cast<int>(bottom)});
}

namespace {

// The eight pixels of a glyph byte as a byte mask, leftmost pixel first.
constexpr std::array<std::array<std::uint8_t, 8>, 256> bit_masks = [] {
    std::array<std::array<std::uint8_t, 8>, 256> masks{};
    for (std::size_t byte = 0; byte < 256; ++byte)
        for (std::size_t bit = 0; bit < 8; ++bit)
            masks[byte][bit] = ((byte >> (7 - bit)) & 1) ? 0xff : 0x00;
    return masks;
}();

std::uint64_t mask_of(std::uint8_t byte) {
    std::uint64_t m;
    std::memcpy(&m, bit_masks[byte].data(), 8);
    return m;
}

}  // namespace

void Surface::draw_glyph(const Glyph& glyph, int left, int top, std::uint8_t colour) {
    const long long gy0 = std::max<long long>(0, static_cast<long long>(clip_.top) - top);
    const long long gy1 = std::min<long long>(glyph.height, static_cast<long long>(clip_.bottom) - top + 1);
    const long long gx0 = std::max<long long>(0, static_cast<long long>(clip_.left) - left);
    const long long gx1 = std::min<long long>(glyph.width, static_cast<long long>(clip_.right) - left + 1);
    if (gy0 >= gy1 || gx0 >= gx1) return;
    const std::uint64_t ink = 0x0101010101010101ULL * colour;
    // Eight pixels at a time, as a byte mask on the row, where the whole
    // group lies on the surface; columns outside the clip are masked off.
    const long long first_byte = gx0 >> 3;
    const long long last_byte = (gx1 - 1) >> 3;
    for (long long gy = gy0; gy < gy1; ++gy) {
        const std::uint8_t* bits = &glyph.rows[static_cast<std::size_t>(gy * glyph.stride)];
        std::uint8_t* row = &pixels_[static_cast<std::size_t>(top + gy) * width_];
        for (long long b = first_byte; b <= last_byte; ++b) {
            std::uint8_t byte = bits[b];
            if (byte == 0) continue;
            const long long gx = b * 8;
            if (gx < gx0) byte &= static_cast<std::uint8_t>(0xff >> (gx0 - gx));
            if (gx + 8 > gx1) byte &= static_cast<std::uint8_t>(0xff << (gx + 8 - gx1));
            if (byte == 0) continue;
            const long long x = left + gx;
            if (x >= 0 && x + 8 <= width_) {
                std::uint8_t* p = row + x;
                std::uint64_t pixels;
                std::memcpy(&pixels, p, 8);
                const std::uint64_t m = mask_of(byte);
                pixels = xor_ ? pixels ^ (ink & m) : (pixels & ~m) | (ink & m);
                std::memcpy(p, &pixels, 8);
                continue;
            }
            for (int bit = 0; bit < 8; ++bit)
                if ((byte >> (7 - bit)) & 1) {
                    std::uint8_t& p = row[x + bit];
                    p = xor_ ? static_cast<std::uint8_t>(p ^ colour) : colour;
                }
        }
    }
}

int Surface::text(const Font& font, int x, int y, std::string_view text, int colour, int background) {
    const int w = font.text_width(text);
    if (text.empty()) return 0;
    const Rect box = clamped_rect(x, y, static_cast<long long>(x) + w - 1, static_cast<long long>(y) + font.height() - 1);
    if (intersect(box, clip_).empty()) return w;
    if (background >= 0) {
        fill_rect(box, background);
        // In exclusive-or mode the cell was already XORed with the
        // background; XORing glyph pixels with both leaves them XORed with
        // the text colour alone.
        if (xor_) colour = colour < 0 ? background : (colour ^ background);
    }
    if (colour >= 0) {
        const std::uint8_t c = index_of(colour);
        long long pen = x;
        for (char ch : text) {
            const Glyph& g = font.glyph(static_cast<std::uint8_t>(ch));
            if (pen > clip_.right) break;
            const long long gl = pen + g.left;
            if (gl + g.width > clip_.left && gl <= clip_.right)
                draw_glyph(g, static_cast<int>(gl), y + g.top, c);
            pen += g.advance;
        }
        damage(box);
    }
    return w;
}

int Surface::text_aligned(const Font& font, int x, int y, TextAlign align, std::string_view text, int colour,
                          int background) {
    const int w = font.text_width(text);
    long long left = x;
    if (align == TextAlign::Centre) left = static_cast<long long>(x) - w / 2;
    if (align == TextAlign::Right) left = static_cast<long long>(x) - w + 1;
    if (left < std::numeric_limits<int>::min()) return w;
    return Surface::text(font, static_cast<int>(left), y, text, colour, background);
}

void Surface::text_vertical(const Font& font, int x, int y, std::string_view text, int colour, int background) {
    const int w = font.text_width(text);
    const int h = font.height();
    if (text.empty()) return;
    const Rect box = clamped_rect(x, y, static_cast<long long>(x) + h - 1, static_cast<long long>(y) + w - 1);
    if (intersect(box, clip_).empty()) return;
    if (background >= 0) {
        fill_rect(box, background);
        if (xor_) colour = colour < 0 ? background : (colour ^ background);
    }
    if (colour < 0) return;
    const std::uint8_t c = index_of(colour);
    // A point u along the text and v down its cell lands at
    // (x + v, y + w - 1 - u): the text reads upwards, glyph tops to the left.
    long long pen = 0;
    Rect touched{};
    for (char ch : text) {
        const Glyph& g = font.glyph(static_cast<std::uint8_t>(ch));
        for (int gy = 0; gy < g.height; ++gy) {
            const long long sx = static_cast<long long>(x) + g.top + gy;
            if (sx < clip_.left || sx > clip_.right) continue;
            for (int gx = 0; gx < g.width; ++gx) {
                if (!g.bit(gx, gy)) continue;
                const long long sy = static_cast<long long>(y) + w - 1 - (pen + g.left + gx);
                if (sy < clip_.top || sy > clip_.bottom) continue;
                put(static_cast<int>(sx), static_cast<int>(sy), c);
                touched = unite(touched, Rect{static_cast<int>(sx), static_cast<int>(sy), static_cast<int>(sx),
                                              static_cast<int>(sy)});
            }
        }
        pen += g.advance;
    }
    add_damage(touched);
}

}  // namespace endplate::platform
