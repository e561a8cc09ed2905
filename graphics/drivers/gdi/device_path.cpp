/*
 * Replays a recorded device path into cairo or reduces it to straight-sided figures, and bounds
 * the coordinates such paths hold. Flattening walks the elements in order while tracking the open
 * figure, its start and the current point; each curve is split recursively and its points go
 * straight into the open figure.
 */
#include "graphics/drivers/gdi/device_path.h"

#include <algorithm>
#include <cmath>

namespace pellix::gdi {

double clamp_device(double v) {
    // Comparisons with NaN are false, so std::clamp could not pull it into range; it has to be
    // caught first.
    if (std::isnan(v)) return 0;
    return std::clamp(v, -kDeviceLimit, kDeviceLimit);
}

PointF clamp_device(PointF p) { return {clamp_device(p.x), clamp_device(p.y)}; }

void device_path_to_cairo(const DevicePath& path, cairo_t* cr) {
    for (const PathElement& e : path.elements) {
        switch (e.op) {
        case PathOp::move: cairo_move_to(cr, e.p[0].x, e.p[0].y); break;
        case PathOp::line: cairo_line_to(cr, e.p[0].x, e.p[0].y); break;
        case PathOp::curve:
            cairo_curve_to(cr, e.p[0].x, e.p[0].y, e.p[1].x, e.p[1].y, e.p[2].x, e.p[2].y);
            break;
        case PathOp::close: cairo_close_path(cr); break;
        }
    }
}

// Subdivides at the midpoint until the control points lie within the
// tolerance of the chord; the depth cap bounds the work on hostile curves.
static void flatten_curve(PointF p0, PointF p1, PointF p2, PointF p3, double tolerance,
                          int depth, std::vector<PointF>& out) {
    auto distance_to_chord = [&](PointF q) {
        double dx = p3.x - p0.x, dy = p3.y - p0.y;
        double len = std::hypot(dx, dy);
        // A curve that ends where it starts has no chord direction; the distance to that point
        // avoids dividing by zero.
        if (len == 0) return std::hypot(q.x - p0.x, q.y - p0.y);
        return std::fabs((q.x - p0.x) * dy - (q.y - p0.y) * dx) / len;
    };
    if (depth >= 16 ||
        std::max(distance_to_chord(p1), distance_to_chord(p2)) <= tolerance) {
        // Only the end is stored, as p0 is already in the figure. Depth 16 allows at most 65536
        // points per curve.
        out.push_back(p3);
        return;
    }
    auto mid = [](PointF a, PointF b) { return PointF{(a.x + b.x) / 2, (a.y + b.y) / 2}; };
    // De Casteljau's split at one half: m lies on the curve, ending the first half and starting
    // the second.
    PointF a = mid(p0, p1), b = mid(p1, p2), c = mid(p2, p3);
    PointF ab = mid(a, b), bc = mid(b, c), m = mid(ab, bc);
    flatten_curve(p0, a, ab, m, tolerance, depth + 1, out);
    flatten_curve(m, bc, c, p3, tolerance, depth + 1, out);
}

FlatPolygon device_path_flatten(const DevicePath& path, double tolerance) {
    FlatPolygon poly;
    std::vector<PointF>* figure = nullptr;
    PointF start, current;
    auto open_figure = [&](PointF at) {
        poly.figures.emplace_back();
        // Growing the vector may move the figures, so the pointer is taken again after each
        // addition.
        figure = &poly.figures.back();
        figure->push_back(at);
        start = at;
    };
    for (const PathElement& e : path.elements) {
        switch (e.op) {
        case PathOp::move:
            open_figure(e.p[0]);
            current = e.p[0];
            break;
        case PathOp::line:
            // Reached after a close, or when the path begins without a move; current is then (0,
            // 0).
            if (!figure) open_figure(current);
            figure->push_back(e.p[0]);
            current = e.p[0];
            break;
        case PathOp::curve:
            if (!figure) open_figure(current);
            flatten_curve(current, e.p[0], e.p[1], e.p[2], tolerance, 0, *figure);
            current = e.p[2];
            break;
        case PathOp::close:
            // The next segment starts a new figure at the closed one's start.
            figure = nullptr;
            current = start;
            break;
        }
    }
    return poly;
}

}  // namespace pellix::gdi
