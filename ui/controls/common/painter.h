#pragma once

// Drawing in panel coordinates on the panel's surface, for the control types
// and for graphs and strip charts.

#include <span>
#include <string_view>

#include "platform/drawing/surface.h"
#include "ui/controls/common/control_env.h"
#include "ui/controls/common/draw_context.h"

namespace endplate::ui {

// The panel's surface seen in panel coordinates, with the scheme's colours.
// The surface's clip rectangle and exclusive-or mode are put back as they
// were when the painter goes.
class Painter {
public:
    explicit Painter(const DrawContext& draw)
        : dc_(draw), s_(draw.surface), saved_clip_(draw.surface.clip()), saved_xor_(draw.surface.xor_mode()) {}
    explicit Painter(const ControlEnv& env) : Painter(env.draw) {}
    ~Painter() {
        s_.set_clip(saved_clip_);
        s_.set_xor(saved_xor_);
    }
    Painter(const Painter&) = delete;
    Painter& operator=(const Painter&) = delete;

    platform::Surface& surface() const { return s_; }
    const DrawContext& draw() const { return dc_; }
    platform::Rect at(const platform::Rect& r) const { return r.moved(dc_.origin_x, dc_.origin_y); }
    int colour(uir::ColourWord word) const { return dc_.colour(word); }
    int background() const { return dc_.colour(dc_.panel_background); }
    int dark() const { return dc_.dark(); }

    // Clips to r within the clip the painter found. An empty intersection
    // clips everything away: it is kept empty rather than handed on with
    // reversed edges that could still cover pixels.
    void clip(const platform::Rect& r) const {
        const platform::Rect wanted = intersect(at(r), saved_clip_);
        s_.set_clip(wanted.empty() ? platform::Rect{0, 0, -1, -1} : wanted);
    }
    void set_xor(bool on) const { s_.set_xor(on); }

    void fill(const platform::Rect& r, int colour) const { s_.fill_rect(at(r), colour); }
    void frame(const platform::Rect& r, int colour) const { s_.frame_rect(at(r), colour); }
    void edge(const platform::Rect& r, bool raised) const { s_.edge_3d(at(r), raised, dc_.light(), dc_.dark()); }
    void box(const platform::Rect& r, bool raised, int fill) const {
        s_.box_3d(at(r), raised, fill, dc_.light(), dc_.dark());
    }
    void line(int x0, int y0, int x1, int y1, int colour) const {
        s_.line(x0 + dc_.origin_x, y0 + dc_.origin_y, x1 + dc_.origin_x, y1 + dc_.origin_y, colour);
    }
    void marker(int x, int y, int shape, int colour) const {
        s_.marker(x + dc_.origin_x, y + dc_.origin_y, shape, colour);
    }
    void invert(const platform::Rect& r) const { s_.invert_rect(at(r)); }
    void ellipse(const platform::Rect& r, int colour, bool filled) const { s_.ellipse(at(r), colour, filled); }
    void arc(const platform::Rect& r, double from, double to, int colour) const { s_.arc(at(r), from, to, colour); }
    void scroll(const platform::Rect& r, int dx, int dy, int fill) const { s_.scroll(at(r), dx, dy, fill); }
    void blit_row(int x, int y, std::span<const std::uint8_t> row) const {
        s_.blit_row(x + dc_.origin_x, y + dc_.origin_y, row);
    }
    int text(const platform::Font& f, int x, int y, std::string_view t, int colour, int background = -1) const {
        return s_.text(f, x + dc_.origin_x, y + dc_.origin_y, t, colour, background);
    }
    int text_aligned(const platform::Font& f, int x, int y, platform::TextAlign align, std::string_view t, int colour,
                     int background = -1) const {
        return s_.text_aligned(f, x + dc_.origin_x, y + dc_.origin_y, align, t, colour, background);
    }
    void text_vertical(const platform::Font& f, int x, int y, std::string_view t, int colour,
                       int background = -1) const {
        s_.text_vertical(f, x + dc_.origin_x, y + dc_.origin_y, t, colour, background);
    }

private:
    const DrawContext& dc_;
    platform::Surface& s_;
    platform::Rect saved_clip_;
    bool saved_xor_;
};

// Narrows the clip rectangle (panel coordinates) for its lifetime.
class ClipScope {
public:
    ClipScope(const Painter& p, const platform::Rect& r) : s_(p.surface()), saved_(s_.clip()) {
        s_.set_clip(platform::intersect(saved_, p.at(r)));
    }
    ~ClipScope() { s_.set_clip(saved_); }
    ClipScope(const ClipScope&) = delete;
    ClipScope& operator=(const ClipScope&) = delete;

private:
    platform::Surface& s_;
    platform::Rect saved_;
};

// A filled triangle pointing up or down, centred in r less a 2-pixel margin.
void triangle(const Painter& p, const platform::Rect& r, bool up, int colour);

}  // namespace endplate::ui
