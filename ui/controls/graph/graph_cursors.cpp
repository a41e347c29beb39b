// The cursors of graphs: placement, exclusive-or drawing with the active
// cursor's arrows, and moving them by keys and by the mouse.

#include <algorithm>
#include <climits>
#include <optional>

#include "platform/backends/keycodes.h"
#include "ui/controls/graph/graph_internal.h"

namespace endplate::ui {

namespace keys = platform::keys;

namespace {

// Keeps the cursor records in step with what is on the screen. A key or a press is first turned
// into a target pixel, or into a plot and point, and move_cursor then erases the cursor, updates
// its record and axis values, and draws it again. Since a second identical exclusive-or draw
// removes the first, GraphRuntime's cursor_marks and arrows remember what is drawn and where. Code
// that paints below a shown cursor therefore has to call hide_cursors before and show_cursors
// after. Mode 0 cursors go to any pixel of the plot area, mode 1 cursors go from point to point,
// and other modes do not move.
struct Pixel {
    int x = 0;
    int y = 0;
};

// If the range is inverted, hi wins, because the upper bound is applied last.
int clamp_int(int v, int lo, int hi) { return std::min(std::max(v, lo), hi); }

// Both edges count as inside, so a cursor may stand on the right or bottom edge itself.
void clamp_to_plot(const uir::GraphAttributes& g, uir::CursorRecord& cursor) {
    const platform::Rect pr = to_rect(g.plot_rect);
    cursor.pixel_x = static_cast<std::int16_t>(clamp_int(cursor.pixel_x, pr.left, pr.right));
    cursor.pixel_y = static_cast<std::int16_t>(clamp_int(cursor.pixel_y, pr.top, pr.bottom));
}

// A cursor in another mode can still become the active one through Page Up and Page Down, but a
// press cannot take hold of it.
bool movable(const uir::CursorRecord& cursor) { return cursor.cursor_mode == 0 || cursor.cursor_mode == 1; }

// Gives null for the -1 of a cursor without a plot and for an index past the end of the list. The
// pointer leads into runtime.plots, so it holds only until that vector changes.
const Plot* attached(const uir::CursorRecord& cursor, const GraphRuntime& runtime) {
    if (cursor.attached_plot < 0 || cursor.attached_plot >= static_cast<int>(runtime.plots.size())) return nullptr;
    return &runtime.plots[static_cast<std::size_t>(cursor.attached_plot)];
}

// The pixel of point i of a plot when it lies inside the plot area.
std::optional<Pixel> point_pixel(const uir::GraphAttributes& g, const Plot& plot, int i) {
    if (i < 0 || i >= plot.count) return std::nullopt;
    const platform::Rect pr = to_rect(g.plot_rect);
    const auto x = value_to_pixel(g.x_axis, plot.x(i), pr.left, pr.right);
    // The range runs from bottom to top because rows grow downward while values grow upward.
    const auto y = value_to_pixel(g.y_axis, plot.y(i), pr.bottom, pr.top);
    // A value may give no pixel, or one beyond the plot area. Both are refused here, so callers
    // can treat a result as a place where a cursor can stand.
    if (!x || !y || !pr.contains(*x, *y)) return std::nullopt;
    return Pixel{*x, *y};
}

// The inside point nearest to (x, y) by the given measure, or -1.
template <class Distance>
int nearest_point(const uir::GraphAttributes& g, const Plot& plot, Distance distance) {
    int best = -1;
    long long best_distance = LLONG_MAX;
    for (int i = 0; i < plot.count; ++i) {
        const auto p = point_pixel(g, plot, i);
        if (!p) continue;
        // The measure may return nothing to leave a point out, which is how the Ctrl+arrow keys
        // search one side only.
        const std::optional<long long> d = distance(*p);
        // The strict comparison keeps the lowest index among equals: with points at x 10 and 14
        // and a pointer at 12, the first of them wins.
        if (d && *d < best_distance) {
            best = i;
            best_distance = *d;
        }
    }
    return best;
}

// The height of the points plays no part, so on a steep curve the result can lie far from the
// pointer in y.
int nearest_in_x(const uir::GraphAttributes& g, const Plot& plot, int x) {
    return nearest_point(g, plot, [x](Pixel p) -> std::optional<long long> { return std::llabs(p.x - x); });
}
int nearest_in_y(const uir::GraphAttributes& g, const Plot& plot, int y) {
    return nearest_point(g, plot, [y](Pixel p) -> std::optional<long long> { return std::llabs(p.y - y); });
}

// From point `from`, `steps` inside points onward (or back when negative),
// stopping at the last inside point in that direction.
int step_points(const uir::GraphAttributes& g, const Plot& plot, int from, int steps) {
    const int direction = steps > 0 ? 1 : -1;
    // Returned unchanged when no inside point follows. Home and End pass -1 and the point count
    // here, so the caller has to check the range of the result.
    int at = from;
    // Points outside the plot area are passed over without using up a step. From 2 with 2 steps,
    // if point 3 is outside, the loop visits 3, 4 and 5 and ends at 5.
    for (int i = from + direction, left = std::abs(steps); i >= 0 && i < plot.count && left > 0; i += direction) {
        if (!point_pixel(g, plot, i)) continue;
        at = i;
        --left;
    }
    return at;
}

// The value that turns the background into the cursor's colour: for cursor colour 15 on background
// 1 it is 14, and 1 ^ 14 gives 15. A cursor colour below 0 gives -1, which means do not draw; a
// background below 0 counts as 0.
int xor_colour(const Painter& c, uir::ColourWord cursor, uir::ColourWord background) {
    const int a = c.colour(cursor);
    if (a < 0) return -1;
    return a ^ std::max(c.colour(background), 0);
}

// Draws at (x, y) and not at the record's own pixel, so the same call can erase a cursor at its
// marked place. It erases exactly only while the colours, styles and plot area are those it was
// drawn with. The caller sets the clip.
void xor_cursor(const Painter& c, const uir::GraphAttributes& g, const uir::CursorRecord& cursor, int x, int y) {
    const int colour = xor_colour(c, cursor.cursor_colour, g.plot_area_colour);
    if (colour < 0) return;
    const platform::Rect pr = to_rect(g.plot_rect);
    const int style = cursor.line_style;
    // Style 0 has both lines, 1 the vertical, 2 the horizontal and 4 a short cross. Any other
    // style leaves at most the marker.
    const bool vertical = style == 0 || style == 1 || style == 4;
    const bool horizontal = style == 0 || style == 2 || style == 4;
    // The long reach is cut to the plot area below, so those lines run from edge to edge, while
    // style 4 ends 10 pixels from the centre.
    const int reach = style == 4 ? 10 : 32767;
    const int top = std::max(pr.top, y - reach);
    const int bottom = std::min(pr.bottom, y + reach);
    const int left = std::max(pr.left, x - reach);
    const int right = std::min(pr.right, x + reach);
    // Without a marker the lines run through the centre. With one they keep 4 pixels away to leave
    // it room, because pixels drawn twice in exclusive-or cancel out.
    const bool through = cursor.point_style == platform::marker_none;
    const int gap = through ? 0 : 4;
    c.set_xor(true);
    if (vertical) {
        if (through) {
            c.fill({x, top, x, bottom}, colour);
        } else {
            c.fill({x, top, x, y - gap}, colour);
            c.fill({x, y + gap, x, bottom}, colour);
        }
    }
    if (horizontal) {
        // Where the lines cross, the pixel is the vertical line's.
        const int skip = through ? (vertical ? 1 : 0) : gap;
        // A skip of 1 leaves out the shared pixel, which a second exclusive-or would turn back
        // into background. With x = 50 the horizontal parts end at 49 and resume at 51.
        if (skip == 0) {
            c.fill({left, y, right, y}, colour);
        } else {
            c.fill({left, y, x - skip, y}, colour);
            c.fill({x + skip, y, right, y}, colour);
        }
    }
    if (!through) c.marker(x, y, cursor.point_style, colour);
    c.set_xor(false);
}

// Arrows above and below mark the column, those at the sides mark the row. They are centred 6
// pixels outside the plot area, so the caller needs a clip wider than that area and a colour made
// against graph_colour.
void xor_arrows(const Painter& c, const uir::GraphAttributes& g, int x, int y, int colour) {
    const platform::Rect pr = to_rect(g.plot_rect);
    c.set_xor(true);
    c.marker(x, pr.top - 6, platform::marker_arrow_down, colour);
    c.marker(x, pr.bottom + 6, platform::marker_arrow_up, colour);
    c.marker(pr.left - 6, y, platform::marker_arrow_right, colour);
    c.marker(pr.right + 6, y, platform::marker_arrow_left, colour);
    c.set_xor(false);
}

// A stored index past the last cursor is read as the last one. With no cursors the result is 0, so
// callers check the count before they use it as an index.
int active_index(const uir::GraphAttributes& g) {
    return clamp_int(g.active_cursor, 0, std::max(cursor_count(g) - 1, 0));
}

// Takes cursor `index` off the screen, puts it at the pixel (and point), and
// draws it there with the arrows that follow it. True when it moved.
bool move_cursor(const Painter& c, const uir::ControlRecord& control, uir::GraphAttributes& g, GraphRuntime& runtime,
                 int index, Pixel to, int plot, int point) {
    uir::CursorRecord& cursor = g.cursors[static_cast<std::size_t>(index)];
    const platform::Rect pr = to_rect(g.plot_rect);
    // Clamping comes before the comparison, so a key at the edge changes nothing: with the right
    // edge at 200, a cursor at 200 and a target of 210, the target becomes 200 and nothing is
    // redrawn.
    to.x = clamp_int(to.x, pr.left, pr.right);
    to.y = clamp_int(to.y, pr.top, pr.bottom);
    if (to.x == cursor.pixel_x && to.y == cursor.pixel_y && plot == cursor.attached_plot && point == cursor.point_index)
        return false;
    // Read before the arrows are erased, since erasing clears the flag and they must come back
    // only if they were there.
    const bool arrows_shown = runtime.arrows.drawn;
    c.clip(to_rect(control.control_rect).grown(-1));
    update_arrows(c, control, g, runtime, false);
    DrawnMark& mark = runtime.cursor_marks[static_cast<std::size_t>(index)];
    c.clip(pr);
    // The old figure has to go before the record changes, and from the marked place, which is
    // where it was really drawn.
    if (mark.drawn) xor_cursor(c, g, cursor, mark.x, mark.y);
    // Only pixels count here: a new plot or point at the same pixel updates the record but returns
    // false.
    const bool moved = to.x != cursor.pixel_x || to.y != cursor.pixel_y;
    cursor.pixel_x = static_cast<std::int16_t>(to.x);
    cursor.pixel_y = static_cast<std::int16_t>(to.y);
    cursor.attached_plot = plot;
    cursor.point_index = static_cast<std::int16_t>(point);
    update_cursor_values(g, cursor);
    // A cursor that was off the screen stays off it and only has its record changed.
    if (mark.drawn) {
        xor_cursor(c, g, cursor, cursor.pixel_x, cursor.pixel_y);
        mark = {true, cursor.pixel_x, cursor.pixel_y, 0};
    }
    c.clip(to_rect(control.control_rect).grown(-1));
    update_arrows(c, control, g, runtime, arrows_shown);
    return moved;
}

// Refuses a point outside the plot area, so an attached cursor does not go where it cannot be
// seen. The plot index must be valid; drag_to and graph_key make sure of that first.
bool move_to_point(const Painter& c, const uir::ControlRecord& control, uir::GraphAttributes& g, GraphRuntime& runtime,
                   int index, int plot, int point) {
    const auto p = point_pixel(g, runtime.plots[static_cast<std::size_t>(plot)], point);
    if (!p) return false;
    return move_cursor(c, control, g, runtime, index, *p, plot, point);
}

// Only proposes a target, which may lie outside the plot area, since move_cursor clamps it. No
// result tells graph_key that the key is not used.
std::optional<Pixel> free_key_target(const uir::GraphAttributes& g, const uir::CursorRecord& cursor,
                                     std::uint16_t key) {
    const platform::Rect pr = to_rect(g.plot_rect);
    Pixel p{cursor.pixel_x, cursor.pixel_y};
    // A plain arrow key moves 10 pixels, with Shift 1 pixel, and with Ctrl to the edge. Home is
    // the lower left corner, the minimum of both axes, and End the upper right, the maximum of
    // both.
    switch (key) {
        case keys::left: p.x -= 10; break;
        case keys::right: p.x += 10; break;
        case keys::up: p.y -= 10; break;
        case keys::down: p.y += 10; break;
        case keys::left | keys::shift: p.x -= 1; break;
        case keys::right | keys::shift: p.x += 1; break;
        case keys::up | keys::shift: p.y -= 1; break;
        case keys::down | keys::shift: p.y += 1; break;
        case keys::home: p = {pr.left, pr.bottom}; break;
        case keys::end: p = {pr.right, pr.top}; break;
        case keys::left | keys::ctrl: p.x = pr.left; break;
        case keys::right | keys::ctrl: p.x = pr.right; break;
        case keys::up | keys::ctrl: p.y = pr.top; break;
        case keys::down | keys::ctrl: p.y = pr.bottom; break;
        default: return std::nullopt;
    }
    return p;
}

// The plot and point an attached cursor moves to for a key, or nothing when
// the key is not one of its keys.
std::optional<std::pair<int, int>> attached_key_target(const uir::GraphAttributes& g, const GraphRuntime& runtime,
                                                       const uir::CursorRecord& cursor, std::uint16_t key) {
    const int plots = static_cast<int>(runtime.plots.size());
    const bool switch_plot = key == (keys::page_up | keys::shift) || key == (keys::page_down | keys::shift);
    const Plot* plot = attached(cursor, runtime);
    if (switch_plot) {
        if (plots == 0) return std::nullopt;
        const int forward = key == (keys::page_down | keys::shift) ? 1 : -1;
        // Adding plots before the remainder keeps the index from going negative: back from plot 0
        // of 3 is (0 - 1 + 3) % 3 = 2. A cursor without a plot enters at the first plot going
        // forward and at the last going back.
        int next = plot ? (cursor.attached_plot + forward + plots) % plots : (forward > 0 ? 0 : plots - 1);
        const int point = nearest_in_x(g, runtime.plots[static_cast<std::size_t>(next)], cursor.pixel_x);
        // The next plot has no inside point, so the cursor keeps its place. Without a plot that is
        // -1, which graph_key tests before it is used as an index.
        if (point < 0) return std::pair{cursor.attached_plot, static_cast<int>(cursor.point_index)};
        return std::pair{next, point};
    }
    // Apart from switching plots, the keys need a plot to step along.
    if (plot == nullptr) return std::nullopt;
    const int at = cursor.point_index;
    const int cx = cursor.pixel_x;
    const int cy = cursor.pixel_y;
    auto nearest_where = [&](auto accept) {
        return nearest_point(g, *plot, [&](Pixel p) -> std::optional<long long> {
            if (!accept(p)) return std::nullopt;
            const long long dx = p.x - cx;
            const long long dy = p.y - cy;
            // Squared distances order the points just as real ones do, so no root is needed: 3
            // across and 4 down gives 25.
            return dx * dx + dy * dy;
        });
    };
    int to = at;
    switch (key) {
        // Forward means onward in the order of the points, which need not be to the right or
        // upward on the screen.
        case keys::right:
        case keys::up: to = step_points(g, *plot, at, 1); break;
        case keys::left:
        case keys::down: to = step_points(g, *plot, at, -1); break;
        // Shift lengthens the step here to ten inside points, whereas for a free cursor it
        // shortens it.
        case keys::right | keys::shift:
        case keys::up | keys::shift: to = step_points(g, *plot, at, 10); break;
        case keys::left | keys::shift:
        case keys::down | keys::shift: to = step_points(g, *plot, at, -10); break;
        // Starting one place before the list, or for End one place after it, makes the first step
        // land on the outermost inside point.
        case keys::home: to = step_points(g, *plot, -1, 1); break;
        case keys::end: to = step_points(g, *plot, plot->count, -1); break;
        // The strict comparison rules out the present point. If that side is empty the search
        // gives -1.
        case keys::left | keys::ctrl: to = nearest_where([&](Pixel p) { return p.x < cx; }); break;
        case keys::right | keys::ctrl: to = nearest_where([&](Pixel p) { return p.x > cx; }); break;
        case keys::up | keys::ctrl: to = nearest_where([&](Pixel p) { return p.y < cy; }); break;
        case keys::down | keys::ctrl: to = nearest_where([&](Pixel p) { return p.y > cy; }); break;
        default: return std::nullopt;
    }
    // Catches the -1 of an empty search, and the -1 or count that Home and End get back when the
    // plot has no inside point.
    if (to < 0 || to >= plot->count) to = at;  // nothing in that direction
    return std::pair{cursor.attached_plot, to};
}

// Horizontal changes the column and holds the row, Vertical the reverse.
enum class Drag { Free, Horizontal, Vertical };

// Moves a dragged cursor toward the pointer; an attached cursor snaps to the
// point of its plot nearest in x (in y for a vertical drag).
bool drag_to(const Painter& c, const uir::ControlRecord& control, uir::GraphAttributes& g, GraphRuntime& runtime,
             int index, Drag drag, int x, int y) {
    const uir::CursorRecord& cursor = g.cursors[static_cast<std::size_t>(index)];
    // The held coordinate comes from the cursor, so a pointer that drifts off the line has no
    // effect on it.
    Pixel to{drag == Drag::Vertical ? cursor.pixel_x : x, drag == Drag::Horizontal ? cursor.pixel_y : y};
    // An attached cursor lands on a point, so even a horizontal drag can change its row.
    if (cursor.cursor_mode == 1) {
        const Plot* plot = attached(cursor, runtime);
        if (plot == nullptr) return false;
        const int point = drag == Drag::Vertical ? nearest_in_y(g, *plot, to.y) : nearest_in_x(g, *plot, to.x);
        if (point < 0) return false;
        return move_to_point(c, control, g, runtime, index, cursor.attached_plot, point);
    }
    return move_cursor(c, control, g, runtime, index, to, cursor.attached_plot, cursor.point_index);
}

}  // namespace

// Loops over g.cursors and runtime.cursor_marks take their limit from here, so a larger stored
// count reaches no further than index 9.
int cursor_count(const uir::GraphAttributes& g) { return std::min<int>(g.cursor_count, 10); }

// Converts by proportion between the axis ends. With a plot area from 100 to 300, an axis from 0
// to 10 and the cursor at 150, fx is 0.25 and x_value 2.5.
void update_cursor_values(const uir::GraphAttributes& g, uir::CursorRecord& cursor) {
    const platform::Rect pr = to_rect(g.plot_rect);
    const int w = pr.right - pr.left;
    const int h = pr.bottom - pr.top;
    // An area without width or height would divide by zero. The fraction is then 0, which gives
    // the x minimum or the y maximum.
    const double fx = w != 0 ? static_cast<double>(cursor.pixel_x - pr.left) / w : 0.0;
    const double fy = h != 0 ? static_cast<double>(cursor.pixel_y - pr.top) / h : 0.0;
    cursor.x_value = g.x_axis.minimum + fx * (g.x_axis.maximum - g.x_axis.minimum);
    // Rows are counted from the top, where the maximum lies, so the fraction is taken off the
    // maximum.
    cursor.y_value = g.y_axis.maximum - fy * (g.y_axis.maximum - g.y_axis.minimum);
}

// Sets the cursors along a diagonal from the upper left to the lower right and detaches them from
// their plots. For 3 cursors in a width of 100, w is 25 and they stand 25, 50 and 75 pixels from
// the left.
void spread_cursors(uir::GraphAttributes& g) {
    const int n = cursor_count(g);
    const platform::Rect pr = to_rect(g.plot_rect);
    const int w = (pr.right - pr.left) / (n + 1);
    const int h = (pr.bottom - pr.top) / (n + 1);
    for (int i = 0; i < n; ++i) {
        uir::CursorRecord& cursor = g.cursors[static_cast<std::size_t>(i)];
        cursor.pixel_x = static_cast<std::int16_t>(pr.left + (i + 1) * w);
        cursor.pixel_y = static_cast<std::int16_t>(pr.top + (i + 1) * h);
        cursor.attached_plot = -1;
        cursor.point_index = 0;
        update_cursor_values(g, cursor);
    }
}

// An attached cursor takes the present pixel of its point. If that point is outside the plot area
// it keeps its old pixel, clamped. Only records change; drawing is left to the caller.
void place_cursors(uir::GraphAttributes& g, const GraphRuntime& runtime) {
    for (int i = 0; i < cursor_count(g); ++i) {
        uir::CursorRecord& cursor = g.cursors[static_cast<std::size_t>(i)];
        if (const Plot* plot = attached(cursor, runtime)) {
            if (const auto p = point_pixel(g, *plot, cursor.point_index)) {
                cursor.pixel_x = static_cast<std::int16_t>(p->x);
                cursor.pixel_y = static_cast<std::int16_t>(p->y);
            }
        }
        clamp_to_plot(g, cursor);
        update_cursor_values(g, cursor);
    }
}

// Gives mode 1 cursors that have no plot the nearest point of this one and leaves attached cursors
// alone. plot_index must be a valid index into runtime.plots.
void attach_free_cursors(uir::GraphAttributes& g, const GraphRuntime& runtime, int plot_index) {
    const Plot& plot = runtime.plots[static_cast<std::size_t>(plot_index)];
    for (int i = 0; i < cursor_count(g); ++i) {
        uir::CursorRecord& cursor = g.cursors[static_cast<std::size_t>(i)];
        if (cursor.cursor_mode != 1 || attached(cursor, runtime)) continue;
        const int point = nearest_in_x(g, plot, cursor.pixel_x);
        if (point < 0) continue;
        // Needs no check, since nearest_in_x returns only points for which point_pixel gave a
        // pixel.
        const auto p = point_pixel(g, plot, point);
        cursor.attached_plot = plot_index;
        cursor.point_index = static_cast<std::int16_t>(point);
        cursor.pixel_x = static_cast<std::int16_t>(p->x);
        cursor.pixel_y = static_cast<std::int16_t>(p->y);
        update_cursor_values(g, cursor);
    }
}

void show_cursors(const Painter& c, const uir::GraphAttributes& g, GraphRuntime& runtime) {
    c.clip(to_rect(g.plot_rect));
    for (int i = 0; i < cursor_count(g); ++i) {
        DrawnMark& mark = runtime.cursor_marks[static_cast<std::size_t>(i)];
        // Drawing a shown cursor again would erase it.
        if (mark.drawn) continue;
        const uir::CursorRecord& cursor = g.cursors[static_cast<std::size_t>(i)];
        xor_cursor(c, g, cursor, cursor.pixel_x, cursor.pixel_y);
        mark = {true, cursor.pixel_x, cursor.pixel_y, 0};
    }
}

void hide_cursors(const Painter& c, const uir::GraphAttributes& g, GraphRuntime& runtime) {
    c.clip(to_rect(g.plot_rect));
    for (int i = 0; i < cursor_count(g); ++i) {
        DrawnMark& mark = runtime.cursor_marks[static_cast<std::size_t>(i)];
        if (!mark.drawn) continue;
        // The record may have moved since the cursor was drawn, so the place comes from the mark.
        xor_cursor(c, g, g.cursors[static_cast<std::size_t>(i)], mark.x, mark.y);
        mark.drawn = false;
    }
}

bool arrows_wanted(const uir::ControlRecord& control, const uir::GraphAttributes& g, bool focused) {
    return focused && cursor_count(g) > 0 && uir::control_mode(control.control_flags) != uir::ControlMode::DisplayOnly;
}

// Compares the mark with the active cursor, erases arrows that are unwanted or out of date, then
// draws them if they are wanted and absent. Calling it again without a change draws nothing.
void update_arrows(const Painter& c, const uir::ControlRecord& control, const uir::GraphAttributes& g,
                   GraphRuntime& runtime, bool want) {
    if (cursor_count(g) == 0) return;
    c.clip(to_rect(control.control_rect).grown(-1));
    const uir::CursorRecord& cursor = g.cursors[static_cast<std::size_t>(active_index(g))];
    // The arrows stand outside the plot area, so their colour is made against graph_colour, while
    // xor_cursor uses plot_area_colour.
    const int colour = xor_colour(c, cursor.cursor_colour, g.graph_colour);
    DrawnMark& mark = runtime.arrows;
    if (mark.drawn && (!want || mark.x != cursor.pixel_x || mark.y != cursor.pixel_y || mark.colour != colour)) {
        // The marked colour is used because the active cursor, and with it the colour, may have
        // changed since the arrows were drawn.
        xor_arrows(c, g, mark.x, mark.y, mark.colour);
        mark.drawn = false;
    }
    if (want && !mark.drawn && colour >= 0) {
        xor_arrows(c, g, cursor.pixel_x, cursor.pixel_y, colour);
        mark = {true, cursor.pixel_x, cursor.pixel_y, colour};
    }
}

InputOutcome graph_key(const ControlEnv& env, uir::ControlRecord& control, GraphRuntime& runtime, std::uint16_t key) {
    uir::GraphAttributes* graph = graph_attributes(control);
    if (graph == nullptr || runtime.strip_chart || cursor_count(*graph) == 0) return {};
    uir::GraphAttributes& g = *graph;
    const int n = cursor_count(g);
    const int active = active_index(g);
    Painter c(env.draw);
    if (key == keys::page_up || key == keys::page_down) {
        g.active_cursor = static_cast<std::uint8_t>((active + (key == keys::page_down ? 1 : n - 1)) % n);
        update_arrows(c, control, g, runtime, arrows_wanted(control, g, true));
        // Reported like a move, so that a program showing the active
        // cursor's readings follows the change.
        return {true, n > 1};
    }
    const uir::CursorRecord& cursor = g.cursors[static_cast<std::size_t>(active)];
    if (cursor.cursor_mode == 0) {
        const auto to = free_key_target(g, cursor, key);
        if (!to) return {};
        return {true, move_cursor(c, control, g, runtime, active, *to, cursor.attached_plot, cursor.point_index)};
    }
    if (cursor.cursor_mode == 1) {
        const auto to = attached_key_target(g, runtime, cursor, key);
        if (!to) return {};
        if (to->first < 0) return {true, false};
        return {true, move_to_point(c, control, g, runtime, active, to->first, to->second)};
    }
    return {};
}

namespace {

// The cursor a press at (x, y) takes hold of, and how it is dragged.
struct Grab {
    // Stays -1 when the press takes nothing, which graph_mouse_press tests.
    int cursor = -1;
    Drag drag = Drag::Free;
};

// The order in which cursors are looked at: the active one first.
std::vector<int> search_order(int n, int active) {
    // Where cursors overlap or are equally near, coming first lets the active one win.
    std::vector<int> order{active};
    for (int i = 0; i < n; ++i)
        if (i != active) order.push_back(i);
    return order;
}

// What a press takes, tried in turn: a movable cursor's point within 2
// pixels; inside the plot area a cursor's vertical line (dragged
// horizontally) or horizontal line (dragged vertically) within 2 pixels, or
// else the nearest movable cursor; the active cursor by its arrows, beside
// the plot area within 6 pixels.
Grab grab_at(const uir::GraphAttributes& g, int active, int x, int y) {
    const platform::Rect pr = to_rect(g.plot_rect);
    const std::vector<int> order = search_order(cursor_count(g), active);
    auto cursor_at = [&](int i) -> const uir::CursorRecord& { return g.cursors[static_cast<std::size_t>(i)]; };
    for (int i : order) {
        const auto& k = cursor_at(i);
        if (movable(k) && std::abs(x - k.pixel_x) <= 2 && std::abs(y - k.pixel_y) <= 2) return {i, Drag::Free};
    }
    if (pr.contains(x, y)) {
        for (int i : order) {
            const auto& k = cursor_at(i);
            if (!movable(k)) continue;
            // Style 4 is not tested for its lines, so away from its centre it is found by the
            // nearest search. For style 0 at (50, 80), a press at (51, 120) takes the vertical
            // line.
            if ((k.line_style == 0 || k.line_style == 1) && std::abs(x - k.pixel_x) <= 2) return {i, Drag::Horizontal};
            if ((k.line_style == 0 || k.line_style == 2) && std::abs(y - k.pixel_y) <= 2) return {i, Drag::Vertical};
        }
        // The drag stays Free, so the first drag_to brings this cursor to the pointer.
        Grab nearest;
        long long best = LLONG_MAX;
        for (int i : order) {
            const auto& k = cursor_at(i);
            const long long dx = x - k.pixel_x;
            const long long dy = y - k.pixel_y;
            if (movable(k) && dx * dx + dy * dy < best) {
                best = dx * dx + dy * dy;
                nearest.cursor = i;
            }
        }
        if (nearest.cursor >= 0) return nearest;
    }
    // Only the active cursor has arrows, so no other can be taken from outside the plot area.
    if (!movable(cursor_at(active))) return {};
    const bool in_columns = x >= pr.left && x <= pr.right;
    const bool in_rows = y >= pr.top && y <= pr.bottom;
    // The arrows above and below stand for the column, so they drag horizontally. With the bottom
    // edge at 200, rows 201 to 206 count.
    if (in_columns && ((y >= pr.top - 6 && y < pr.top) || (y > pr.bottom && y <= pr.bottom + 6)))
        return {active, Drag::Horizontal};
    if (in_rows && ((x >= pr.left - 6 && x < pr.left) || (x > pr.right && x <= pr.right + 6)))
        return {active, Drag::Vertical};
    return {};
}

// Makes `cursor` the active one; its arrows follow it when they are shown.
void activate_cursor(const Painter& c, const uir::ControlRecord& control, uir::GraphAttributes& g,
                     GraphRuntime& runtime, int cursor) {
    // Saves erasing and redrawing the arrows for nothing.
    if (cursor == active_index(g)) return;
    const bool shown = runtime.arrows.drawn;
    update_arrows(c, control, g, runtime, false);
    g.active_cursor = static_cast<std::uint8_t>(cursor);
    update_arrows(c, control, g, runtime, shown);
}

// Drags the grabbed cursor with the pointer until the button is released;
// true when it moved.
bool follow_drag(const ControlEnv& env, const Painter& c, const uir::ControlRecord& control, uir::GraphAttributes& g,
                 GraphRuntime& runtime, const Grab& grab) {
    bool moved = false;
    while (env.backend->pointer().left_down) {
        const platform::InputEvent event = env.poll(true);
        if (event.kind == platform::InputEvent::Kind::Quit) break;
        // The release is handled like a movement, so the cursor ends where the button came up.
        if (event.kind != platform::InputEvent::Kind::MouseMove && event.kind != platform::InputEvent::Kind::MouseUp)
            continue;
        // drag_to stands before the || so that it runs for each event; after it, the cursor would
        // stop following once moved was true. Event positions are on the screen and are made
        // relative to the panel.
        moved = drag_to(c, control, g, runtime, grab.cursor, grab.drag, event.x - env.panel_screen_x,
                        event.y - env.panel_screen_y) ||
                moved;
        if (env.show) env.show();
    }
    return moved;
}

}  // namespace

InputOutcome graph_mouse_press(const ControlEnv& env, uir::ControlRecord& control, GraphRuntime& runtime, int x,
                               int y) {
    uir::GraphAttributes* graph = graph_attributes(control);
    if (graph == nullptr || runtime.strip_chart || cursor_count(*graph) == 0) return {};
    // The student cannot operate a graph that only displays.
    if (uir::control_mode(control.control_flags) == uir::ControlMode::DisplayOnly) return {};
    uir::GraphAttributes& g = *graph;
    const Grab grab = grab_at(g, active_index(g), x, y);
    if (grab.cursor < 0) return {};
    Painter c(env.draw);
    activate_cursor(c, control, g, runtime, grab.cursor);
    // The press is itself the first drag step, so a click without movement can already move the
    // cursor.
    bool moved = drag_to(c, control, g, runtime, grab.cursor, grab.drag, x, y);
    // follow_drag comes first in the || so that the drag is followed even if the press already
    // moved the cursor. Without a backend the press is all there is.
    if (env.backend != nullptr) moved = follow_drag(env, c, control, g, runtime, grab) || moved;
    return {true, moved};
}

}  // namespace endplate::ui
