// Path brackets and figure calls. Inside a bracket the calls record device
// points; outside, the drawing calls paint at once with the selected pen
// (and brush, for closed shapes).
#include <cmath>

#include "graphics/drivers/gdi/device_context.h"
#include "graphics/drivers/gdi/painter.h"

namespace pellix::gdi {

namespace {

// A path that EndPath has closed no longer counts as recording, so the drawing calls paint
// directly again while the finished path waits to be consumed.
bool recording(const DC& dc) { return dc.path_state == PathState::open; }

// Returns false so that a caller can record the error and leave in one statement. A later success
// does not clear last_error in these calls.
bool fail(DC& dc, int error) {
    dc.last_error = error;
    return false;
}

// The point is transformed at the moment it is recorded, so a later change of the world transform
// does not move what is already in the path.
void add_move(const DC& dc, DevicePath& path, double x, double y) {
    path.elements.push_back({PathOp::move, {logical_to_device(dc, x, y)}});
}

void add_line(const DC& dc, DevicePath& path, double x, double y) {
    path.elements.push_back({PathOp::line, {logical_to_device(dc, x, y)}});
}

// A figure starts at the current position when a segment comes without a
// MoveToEx before it (also right after CloseFigure).
void ensure_figure(DC& dc) {
    if (dc.figure_open) return;
    // CloseFigure leaves the current position alone, so after lines to (10,0) and (10,10) and a
    // CloseFigure, the next LineTo starts its figure at (10,10), not at the closed figure's first
    // point.
    add_move(dc, dc.path, dc.state.current_position.x, dc.state.current_position.y);
    dc.figure_open = true;
}

// The four quarter arcs of the ellipse inscribed in the box, as Bézier
// curves built in logical units so that world transforms shape them.
void add_ellipse(const DC& dc, DevicePath& path, double left, double top, double right,
                 double bottom) {
    const double k = 0.5522847498307936;  // 4/3·(√2 − 1)
    // The box 0,0 to 100,50 gives centre (50,25) and radii 50 and 25. The outline starts at
    // (100,25), and its first curve runs to (50,50) with control points near (100,38.8) and
    // (77.6,50). Swapped edges make a radius negative, which still gives the same ellipse.
    double cx = (left + right) / 2, cy = (top + bottom) / 2;
    double rx = (right - left) / 2, ry = (bottom - top) / 2;
    add_move(dc, path, cx + rx, cy);
    auto curve = [&](double x1, double y1, double x2, double y2, double x3, double y3) {
        path.elements.push_back({PathOp::curve,
                                 {logical_to_device(dc, x1, y1), logical_to_device(dc, x2, y2),
                                  logical_to_device(dc, x3, y3)}});
    };
    curve(cx + rx, cy + k * ry, cx + k * rx, cy + ry, cx, cy + ry);
    curve(cx - k * rx, cy + ry, cx - rx, cy + k * ry, cx - rx, cy);
    curve(cx - rx, cy - k * ry, cx - k * rx, cy - ry, cx, cy - ry);
    curve(cx + k * rx, cy - ry, cx + rx, cy - k * ry, cx + rx, cy);
    path.elements.push_back({PathOp::close, {}});
}

// Takes the finished path out of the context: the painting calls consume it.
bool take_closed_path(DC& dc, DevicePath* out) {
    // The check comes before anything is moved, so a failed call leaves a path that is still being
    // recorded intact. EndPath must have run first.
    if (dc.path_state != PathState::closed) return fail(dc, ERROR_CAN_NOT_COMPLETE);
    *out = std::move(dc.path);
    // A moved-from path has no guaranteed content, so it is replaced by a fresh one. With the
    // state back at none, a second painting call fails until a new bracket has been completed.
    dc.path = DevicePath{};
    dc.path_state = PathState::none;
    return true;
}

}  // namespace

bool BeginPath(DC& dc) {
    // Starting a bracket discards whatever path was there, open or finished, without an error.
    dc.path = DevicePath{};
    dc.path_state = PathState::open;
    dc.figure_open = false;
    return true;
}

bool EndPath(DC& dc) {
    if (dc.path_state != PathState::open) return fail(dc, ERROR_CAN_NOT_COMPLETE);
    // The elements stay in the context until one of the consuming calls takes them or BeginPath or
    // AbortPath drops them.
    dc.path_state = PathState::closed;
    return true;
}

// Works in whatever state the path is, so it also drops a finished path that nobody painted.
bool AbortPath(DC& dc) {
    dc.path = DevicePath{};
    dc.path_state = PathState::none;
    dc.figure_open = false;
    return true;
}

bool CloseFigure(DC& dc) {
    if (!recording(dc) || !dc.figure_open) return fail(dc, ERROR_CAN_NOT_COMPLETE);
    dc.path.elements.push_back({PathOp::close, {}});
    // Makes the next segment go through ensure_figure, which opens a new figure. A second
    // CloseFigure in a row therefore fails.
    dc.figure_open = false;
    return true;
}

bool MoveToEx(DC& dc, double x, double y, PointF* old) {
    // The old position must be handed out before the next line overwrites it. It is in logical
    // units, like the stored position.
    if (old) *old = dc.state.current_position;
    dc.state.current_position = {x, y};
    if (recording(dc)) {
        add_move(dc, dc.path, x, y);
        dc.figure_open = true;
    }
    return true;
}

bool LineTo(DC& dc, double x, double y) {
    if (recording(dc)) {
        // Must run before the current position changes, because a new figure starts at the old
        // one.
        ensure_figure(dc);
        add_line(dc, dc.path, x, y);
        dc.state.current_position = {x, y};
        return true;
    }
    DevicePath segment;
    add_move(dc, segment, dc.state.current_position.x, dc.state.current_position.y);
    add_line(dc, segment, x, y);
    // The segment already holds device points by now, so moving the position does not affect what
    // is stroked.
    dc.state.current_position = {x, y};
    paint_stroke(dc, segment, dc.state.pen);
    return true;
}

bool PolyBezierTo(DC& dc, const PointF* points, int count) {
    // A curve takes three points: two controls and an end, its start being the end of the one
    // before. A count of 6 gives two curves and 4 is refused. Zero is accepted, even with null
    // points.
    if (count < 0 || count % 3 != 0 || (count > 0 && !points))
        return fail(dc, ERROR_INVALID_PARAMETER);
    DevicePath immediate;
    bool into_path = recording(dc);
    if (into_path)
        ensure_figure(dc);
    else
        add_move(dc, immediate, dc.state.current_position.x, dc.state.current_position.y);
    DevicePath& target = into_path ? dc.path : immediate;
    for (int i = 0; i < count; i += 3) {
        target.elements.push_back(
            {PathOp::curve,
             {logical_to_device(dc, points[i].x, points[i].y),
              logical_to_device(dc, points[i + 1].x, points[i + 1].y),
              logical_to_device(dc, points[i + 2].x, points[i + 2].y)}});
    }
    // The guard keeps a count of 0 from reading points[-1], and the position then stays where it
    // was.
    if (count > 0) dc.state.current_position = points[count - 1];
    if (!into_path) paint_stroke(dc, immediate, dc.state.pen);
    return true;
}

// Unlike LineTo and PolyBezierTo, this starts at its own first point and neither reads nor moves
// the current position.
bool Polyline(DC& dc, const PointF* points, int count) {
    if (count < 2 || !points) return fail(dc, ERROR_INVALID_PARAMETER);
    DevicePath immediate;
    bool into_path = recording(dc);
    DevicePath& target = into_path ? dc.path : immediate;
    add_move(dc, target, points[0].x, points[0].y);
    for (int i = 1; i < count; ++i) add_line(dc, target, points[i].x, points[i].y);
    // Leaves the figure open, so that a CloseFigure after a recorded polyline can close it.
    if (into_path)
        dc.figure_open = true;
    else
        paint_stroke(dc, immediate, dc.state.pen);
    return true;
}

bool Ellipse(DC& dc, double left, double top, double right, double bottom) {
    if (recording(dc)) {
        add_ellipse(dc, dc.path, left, top, right, bottom);
        // add_ellipse ends with its own close, so a following segment has to begin a new figure at
        // the current position, which the ellipse did not change.
        dc.figure_open = false;
        return true;
    }
    DevicePath shape;
    add_ellipse(dc, shape, left, top, right, bottom);
    // The fill goes first so that the outline is painted over its edge.
    paint_fill(dc, shape, dc.state.fill_mode, dc.state.brush);
    paint_stroke(dc, shape, dc.state.pen);
    return true;
}

bool FillPath(DC& dc) {
    DevicePath path;
    if (!take_closed_path(dc, &path)) return false;
    paint_fill(dc, path, dc.state.fill_mode, dc.state.brush);
    return true;
}

bool StrokePath(DC& dc) {
    DevicePath path;
    if (!take_closed_path(dc, &path)) return false;
    paint_stroke(dc, path, dc.state.pen);
    return true;
}

bool StrokeAndFillPath(DC& dc) {
    DevicePath path;
    // The path is taken once for both paints. FillPath followed by StrokePath would not do the
    // same, since the first consumes the path and the second fails.
    if (!take_closed_path(dc, &path)) return false;
    paint_fill(dc, path, dc.state.fill_mode, dc.state.brush);
    paint_stroke(dc, path, dc.state.pen);
    return true;
}

bool PolyPolygon(DC& dc, const PointF* points, const int* counts, int polygons) {
    if (polygons <= 0 || !points || !counts) return fail(dc, ERROR_INVALID_PARAMETER);
    // The polygons are gathered in one shape and filled together, so the fill mode acts across
    // them: with ALTERNATE, a square inside another becomes a hole. Painting after the loop also
    // means that a bad count fails before anything is drawn.
    DevicePath shape;
    const PointF* p = points;
    for (int i = 0; i < polygons; ++i) {
        if (counts[i] < 2) return fail(dc, ERROR_INVALID_PARAMETER);
        add_move(dc, shape, p[0].x, p[0].y);
        for (int k = 1; k < counts[i]; ++k) add_line(dc, shape, p[k].x, p[k].y);
        shape.elements.push_back({PathOp::close, {}});
        // The points of the polygons lie one after another: counts of 3 and 4 use points 0 to 2
        // and 3 to 6.
        p += counts[i];
    }
    paint_fill(dc, shape, dc.state.fill_mode, dc.state.brush);
    paint_stroke(dc, shape, dc.state.pen);
    return true;
}

bool Polygon(DC& dc, const PointF* points, int count) {
    // The address of the by-value parameter serves as a counts array of one entry. PolyPolygon
    // makes the null and minimum-count checks.
    return PolyPolygon(dc, points, &count, 1);
}

bool SetPixel(DC& dc, double x, double y, ColorRef color) {
    PointF d = logical_to_device(dc, x, y);
    Point p{round_to_int(d.x), round_to_int(d.y)};
    // The clip holds device pixels, so both tests use the transformed point. A pixel outside
    // returns false without setting last_error.
    if (p.x < 0 || p.y < 0 || p.x >= dc.width() || p.y >= dc.height()) return false;
    if (dc.state.clip && !dc.state.clip->contains(p.x, p.y)) return false;
    paint_pixel(dc, p.x, p.y, color);
    return true;
}

int GetLastError(const DC& dc) { return dc.last_error; }

std::optional<Region> PathToRegion(DC& dc) {
    DevicePath path;
    // Consumes the path like the painting calls. No value means that no finished path was there;
    // an outline that covers no pixel centre gives an empty region instead.
    if (!take_closed_path(dc, &path)) return std::nullopt;
    cairo_rectangle_int_t device{0, 0, dc.width(), dc.height()};
    return region_from_polygon(device_path_flatten(path, 0.1), dc.state.fill_mode, device);
}

RegionKind SelectClipRgn(DC& dc, const Region* region) {
    if (region)
        dc.state.clip = *region;
    else
        dc.state.clip.reset();
    // Has to follow the change of state.clip, so that the context is told once the new clip is in
    // place. A null region removes the clip, which is reported as SIMPLEREGION.
    dc.clip_changed();
    return region ? region->kind() : SIMPLEREGION;
}

bool FillRgn(DC& dc, const Region& region, const Brush& brush) {
    DevicePath shape;
    for (const cairo_rectangle_int_t& r : region.rectangles()) {
        double x0 = r.x, y0 = r.y, x1 = x0 + r.width, y1 = y0 + r.height;
        // The corners go through the logical-to-device transform here, whereas SetPixel compares
        // the selected clip region with device pixels directly.
        add_move(dc, shape, x0, y0);
        add_line(dc, shape, x1, y0);
        add_line(dc, shape, x1, y1);
        add_line(dc, shape, x0, y1);
        shape.elements.push_back({PathOp::close, {}});
    }
    // Rectangles of a region never overlap, so the rule does not matter.
    paint_fill(dc, shape, WINDING, brush);
    return true;
}

}  // namespace pellix::gdi
