// Drawing of graphs and strip charts: the control box, title, plot area,
// grid, tick marks and labels, axis names and the plots.

#include <algorithm>
#include <cmath>

#include "ui/controls/graph/graph_internal.h"

namespace endplate::ui {

namespace {

// The k-th division boundary whose label value is 0 on a linear axis, or -1.
int zero_division(const uir::AxisRecord& axis) {
    // A logarithmic axis has no zero.
    if (logarithmic(axis)) return -1;
    // Both ends are included, so a zero on the edge of the plot area is found too.
    for (int k = 0; k <= axis.divisions; ++k)
        if (tick_value(axis, k) == 0) return k;
    return -1;
}

// These two fill a rectangle one pixel thick, with both end pixels given as part of it.
void vertical(const Painter& c, int x, int top, int bottom, int colour) { c.fill({x, top, x, bottom}, colour); }
void horizontal(const Painter& c, int y, int left, int right, int colour) { c.fill({left, y, right, y}, colour); }

void draw_tick_labels(const ControlEnv& env, const Painter& c, const uir::GraphAttributes& g,
                      const GraphRuntime& runtime) {
    const platform::Rect pr = to_rect(g.plot_rect);
    const platform::Font& font = font_of(env, g.tick_label_font);
    const int colour = c.colour(g.tick_label_colour);
    const int background = c.colour(g.graph_colour);
    // The x labels of a strip chart are drawn by draw_strip_chart_x_labels instead.
    if ((g.x_axis.axis_flags & uir::axis_tick_labels) && !runtime.strip_chart) {
        const int top = pr.bottom + x_label_offset(env, g);
        // A label step of 0 would keep the loop from ending, so it is at least 1. With a step of 2
        // and 10 divisions, boundaries 0, 2, 4, 6, 8 and 10 get a mark and a label.
        const int step = std::max(runtime.x_label_step, 1);
        for (int i = 0; i <= g.x_axis.divisions; i += step) {
            const int x = pr.left + i * g.x_axis.division_pixels;
            vertical(c, x, pr.bottom + 2, pr.bottom + 6, colour);
            c.text_aligned(font, x, top, platform::TextAlign::Centre, tick_label(g.x_axis, i), colour, background);
        }
    }
    if (g.y_axis.axis_flags & uir::axis_tick_labels) {
        const int step = std::max(runtime.y_label_step, 1);
        for (int i = 0; i <= g.y_axis.divisions; i += step) {
            // Counted up from the bottom edge, where the axis has its minimum.
            const int y = pr.bottom - i * g.y_axis.division_pixels;
            horizontal(c, y, pr.left - 6, pr.left - 2, colour);
            // Right alignment puts the end of each label 8 pixels left of the plot area, clear of
            // the tick mark, and half the font height centres it on the mark.
            c.text_aligned(font, pr.left - 8, y - font.height() / 2, platform::TextAlign::Right,
                           tick_label(g.y_axis, i), colour, background);
        }
    }
}

void draw_axis_names(const ControlEnv& env, const Painter& c, const uir::ControlRecord& control,
                     const uir::GraphAttributes& g) {
    const platform::Rect pr = to_rect(g.plot_rect);
    const platform::Rect cr = to_rect(control.control_rect);
    const platform::Font& font = font_of(env, g.axis_name_font);
    const int colour = c.colour(g.axis_name_colour);
    const int background = c.colour(g.graph_colour);
    // The name is centred under the plot area, with its last row 3 pixels above the control's
    // bottom edge: for a bottom of 100 and a height of 8 it starts at row 90 and ends at 97.
    if (g.x_axis.axis_name && !g.x_axis.axis_name->empty())
        c.text_aligned(font, (pr.left + pr.right) / 2, cr.bottom - 3 - font.height() + 1, platform::TextAlign::Centre,
                       *g.x_axis.axis_name, colour, background);
    if (g.y_axis.axis_name && !g.y_axis.axis_name->empty()) {
        const int w = font.text_width(*g.y_axis.axis_name);
        // Starting half the text's length above the middle centres the name along the plot area's
        // height.
        c.text_vertical(font, cr.left + 5, (pr.top + pr.bottom) / 2 - w / 2, *g.y_axis.axis_name, colour, background);
    }
}

}  // namespace

// Draws the grid within `area`, which may be a part of the plot area, so a strip can be drawn
// alone. The clip is left at that part, and callers set their own again afterwards.
void draw_grid(const Painter& c, const uir::GraphAttributes& g, bool strip_chart, const platform::Rect& area) {
    const platform::Rect pr = to_rect(g.plot_rect);
    c.clip(intersect(pr, area));
    const int colour = c.colour(g.grid_colour);
    const uir::AxisRecord& xa = g.x_axis;
    const uir::AxisRecord& ya = g.y_axis;
    const int xdp = xa.division_pixels;
    const int ydp = ya.division_pixels;
    // The number of pixels by which a strip chart's grid is shifted to the left; other graphs have
    // none.
    const int phase = strip_chart ? xa.grid_phase : 0;

    if (xa.axis_flags & uir::axis_grid) {
        // Unshifted, the last boundary is the right edge itself and needs no line. Shifted, it
        // comes inside: with 10 divisions of 20 pixels and a phase of 5 it lies 195 pixels from
        // the left.
        const int last = phase != 0 ? xa.divisions : xa.divisions - 1;
        for (int k = 1; k <= last; ++k) {
            const int x = pr.left + k * xdp - phase;
            if (x >= area.left && x <= area.right) vertical(c, x, pr.top, pr.bottom, colour);
        }
        // With an increment of 1 each division is a decade, and the lines for 2 to 9 go in at
        // their logarithms: in a division of 50 pixels, 2 falls at 15 and 5 at 35.
        if (logarithmic(xa) && xa.increment == 1)
            for (int k = 0; k < xa.divisions; ++k)
                for (int m = 2; m <= 9; ++m)
                    vertical(c, pr.left + k * xdp + static_cast<int>(std::lround(std::log10(m) * xdp)), pr.top,
                             pr.bottom, colour);
    }
    if (ya.axis_flags & uir::axis_grid) {
        // Boundary 0 and the last one are the edges of the plot area, so they get no line.
        for (int k = 1; k < ya.divisions; ++k) horizontal(c, pr.bottom - k * ydp, pr.left, pr.right, colour);
        if (logarithmic(ya) && ya.increment == 1)
            for (int k = 0; k < ya.divisions; ++k)
                for (int m = 2; m <= 9; ++m)
                    horizontal(c, pr.bottom - k * ydp - static_cast<int>(std::lround(std::log10(m) * ydp)), pr.left,
                               pr.right, colour);
    }
    // Minor ticks on the zero lines, five to a division: the y axis' bit
    // asks for them on the vertical line at x = 0, the x axis' bit on the
    // horizontal line at y = 0. On a strip chart they scroll with the grid.
    if ((ya.axis_flags & uir::axis_zero_line_ticks) && !strip_chart) {
        if (const int k = zero_division(xa); k >= 0) {
            const int x = pr.left + k * xdp;
            for (int j = 0; j < 5 * ya.divisions; ++j)
                horizontal(c, pr.bottom - (j / 5) * ydp - (j % 5) * ydp / 5, x - 3, x + 3, colour);
        }
    }
    if (xa.axis_flags & uir::axis_zero_line_ticks) {
        if (const int k = zero_division(ya); k >= 0) {
            const int y = pr.bottom - k * ydp;
            // Runs one division further than the axis, because a shifted grid uncovers part of it
            // at the right. Ticks beyond `area` are left out below.
            for (int j = 0; j <= 5 * (xa.divisions + 1); ++j) {
                const int x = pr.left + (j / 5) * xdp + (j % 5) * xdp / 5 - phase;
                if (x >= area.left && x <= area.right) vertical(c, x, y - 3, y + 3, colour);
            }
        }
    }
}

// Joins and marks the points in their stored order. It sets no clip, and points can lie outside
// the plot area, so the caller clips to it first.
void draw_plot(const Painter& c, const uir::GraphAttributes& g, const Plot& plot) {
    const platform::Rect pr = to_rect(g.plot_rect);
    // Keeps the colour within 0 to 15.
    const int colour = plot.colour & 15;
    // Style 0 draws lines, 1 lines with markers and 2 markers alone.
    const bool lines = plot.plot_style == 0 || plot.plot_style == 1;
    const bool markers = (plot.plot_style == 1 || plot.plot_style == 2) && plot.point_style != platform::marker_none;
    // A frequency of 0 or less marks each point, which also keeps the remainder below from
    // dividing by zero. With 3, points 0, 3 and 6 are marked, counted by index even across gaps.
    const int every = std::max(plot.marker_frequency, 1);
    bool have_previous = false;
    int px = 0;
    int py = 0;
    for (int i = 0; i < plot.count; ++i) {
        const auto x = value_to_pixel(g.x_axis, plot.x(i), pr.left, pr.right);
        const auto y = value_to_pixel(g.y_axis, plot.y(i), pr.bottom, pr.top);
        if (!x || !y) {
            have_previous = false;  // a gap in the line
            continue;
        }
        if (lines && have_previous) c.line(px, py, *x, *y, colour);
        if (markers && i % every == 0) c.marker(*x, *y, plot.point_style, colour);
        px = *x;
        py = *y;
        have_previous = true;
    }
}

// Call it once the plots are on the screen. undrawn is the index of the first plot still to be
// drawn, so setting it to the size says that none is left.
void forget_drawn_plots(uir::GraphAttributes& g, GraphRuntime& runtime) {
    runtime.undrawn = runtime.plots.size();
    if (!(g.graph_flags & uir::graph_plots_not_kept)) return;
    runtime.plots.clear();
    runtime.undrawn = 0;
    // The plots are gone, and an old index would attach the cursor to whatever plot is added next.
    // The cursors keep their pixels.
    for (int i = 0; i < cursor_count(g); ++i) g.cursors[static_cast<std::size_t>(i)].attached_plot = -1;
}

void draw_undrawn_plots(const ControlEnv& env, uir::GraphAttributes& g, GraphRuntime& runtime) {
    if (runtime.undrawn >= runtime.plots.size()) return;
    Painter c(env.draw);
    c.clip(to_rect(g.plot_rect));
    // The cursors must come off before the plots are painted: exclusive-or over changed pixels
    // would leave traces instead of restoring the picture.
    hide_cursors(c, g, runtime);
    for (std::size_t i = runtime.undrawn; i < runtime.plots.size(); ++i) draw_plot(c, g, runtime.plots[i]);
    // Cursors are drawn from their pixels alone, so this works whether or not the plots are kept
    // afterwards.
    show_cursors(c, g, runtime);
    forget_drawn_plots(g, runtime);
}

// Paints from the background up: box, title, frame, grid, labels and names, then the plots, and
// the cursors and arrows last, since they are exclusive-or drawings over the finished picture.
void draw_whole_graph(const ControlEnv& env, const uir::ControlRecord& control, uir::GraphAttributes& g,
                      GraphRuntime& runtime, bool focused) {
    Painter c(env.draw);
    const platform::Rect cr = to_rect(control.control_rect);
    const platform::Rect pr = to_rect(g.plot_rect);
    const int background = c.colour(g.graph_colour);
    c.box(cr, true, background);
    const platform::Rect inside = cr.grown(-1);
    c.clip(inside);

    if (g.title && !g.title->empty()) {
        const platform::Font& font = font_of(env, g.title_font);
        // Centres the title in the space above the plot area: with 30 pixels of space and a font
        // height of 10 it starts 10 pixels down.
        c.text_aligned(font, (cr.left + cr.right) / 2, cr.top + (pr.top - cr.top - font.height()) / 2,
                       platform::TextAlign::Centre, *g.title, c.colour(g.title_colour), background);
    }
    c.box(to_rect(g.frame_rect), false, c.colour(g.plot_area_colour));
    draw_grid(c, g, runtime.strip_chart, pr);
    // draw_grid left the clip on the plot area, and the labels stand outside it.
    c.clip(inside);
    draw_tick_labels(env, c, g, runtime);
    if (runtime.strip_chart) draw_strip_chart_x_labels(env, c, g, runtime, true);
    c.clip(inside);
    draw_axis_names(env, c, control, g);

    c.clip(pr);
    // The box has painted over the old cursors and arrows. With marks still set, show_cursors
    // would skip them and update_arrows would erase what is no longer there.
    runtime.cursor_marks = {};
    runtime.arrows = {};
    // A strip chart has traces in place of plots and shows no cursors or arrows.
    if (runtime.strip_chart) {
        draw_traces(c, g);
        return;
    }
    for (const Plot& plot : runtime.plots) draw_plot(c, g, plot);
    forget_drawn_plots(g, runtime);
    show_cursors(c, g, runtime);
    c.clip(inside);
    update_arrows(c, control, g, runtime, arrows_wanted(control, g, focused));
}

}  // namespace endplate::ui
