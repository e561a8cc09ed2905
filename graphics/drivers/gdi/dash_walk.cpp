/*
 * Cuts figures into the stretches that a dash pattern switches on. A path is first flattened to
 * polylines with its closing sides spelled out. Each figure is then walked on its own, carrying
 * the current entry, its on/off state and the length left in it across corners. The test for a
 * final dot repeats that walk and judges its last piece.
 */
#include "graphics/drivers/gdi/dash_walk.h"

#include <cmath>

namespace pellix::gdi {

FlatPolygon dash_polylines(const DevicePath& path, double tolerance) {
    DevicePath closed;
    PointF start{}, current{};
    for (const PathElement& e : path.elements) {
        if (e.op == PathOp::close) {
            // The closing side becomes a line of its own, unless the figure is already back at its
            // start.
            if (current.x != start.x || current.y != start.y) closed.elements.push_back({PathOp::line, {start}});
            current = start;
        } else {
            current = e.op == PathOp::curve ? e.p[2] : e.p[0];
            if (e.op == PathOp::move) start = current;
        }
        closed.elements.push_back(e);
    }
    return device_path_flatten(closed, tolerance);
}

void dash_figure(const std::vector<PointF>& figure, const DashPattern& pattern,
                 const std::function<void(const std::vector<PointF>&)>& on_piece) {
    if (figure.empty() || pattern.lengths.empty()) return;
    const std::vector<double>& d = pattern.lengths;
    const std::size_t n = d.size();
    std::size_t index = 0;
    bool on = true;
    double rem = pattern.offset;
    // With lengths {3, 2} and offset 4, this stops in the off entry with one unit left.
    while (d[index] < rem) {
        rem -= d[index];
        index = (index + 1) % n;
        on = !on;
    }
    double left = d[index] - rem;
    std::vector<PointF> piece{figure.front()};
    for (std::size_t j = 1; j < figure.size(); ++j) {
        const PointF a = figure[j - 1], b = figure[j];
        const double len = std::hypot(b.x - a.x, b.y - a.y);
        double done = 0;
        // A cut a hair past this segment's end is made on it: at the
        // figure's end it is the last one there is.
        while (len - done >= left - kDashHair) {
            done += left;
            const double t = len > 0 ? done / len : 0;
            const PointF cut{a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t};
            piece.push_back(cut);
            if (on) on_piece(piece);
            piece.assign(1, cut);
            // The on state flips apart from the index, so a single length of 3 alternates 3 on, 3
            // off.
            index = (index + 1) % n;
            on = !on;
            left = d[index];
        }
        // After a cut a hair past the end, done exceeds len; the excess is added back, keeping the
        // next segment in phase.
        left -= len - done;
        piece.push_back(b);
    }
    if (on) on_piece(piece);
}

bool dash_ends_on_dot(const std::vector<PointF>& figure, const DashPattern& pattern) {
    if (figure.size() < 2) return false;
    const PointF end = figure.back();
    bool dot = false;
    // Each piece resets the verdict, so the last one decides: lengths {0, 2} end on a dot over 4
    // units, not over 5.
    dash_figure(figure, pattern, [&](const std::vector<PointF>& piece) {
        dot = true;
        for (const PointF& p : piece)
            if (std::hypot(p.x - end.x, p.y - end.y) > kDashHair) dot = false;
    });
    return dot;
}

}  // namespace pellix::gdi
