// The driver's own dashing, for dash patterns no dashed pen can carry
// (elements that shrink to zero device units, say): the path is flattened
// and every "on" piece is stroked as a polyline with the solid pen already
// selected, so its caps and joins still apply; zero-length pieces become
// dots of one pixel.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

#include "graphics/drivers/win32_driver.h"
#include "graphics/drivers/win32_internal.h"
#include "graphics/flatten.h"

using namespace pellix::gdi;

namespace win32_driver {

// Measures how long 1000 logical units become along either axis and returns the larger scale.
// Device points are whole pixels, so a long vector keeps the fraction: at 0.24 pixels per unit it
// gives 240 / 1000, where a single unit would round to nothing. Subtracting the mapped origin
// removes any offset. If the mapping fails, the scale is taken as 1.
double PixelsPerUnit(const DeviceContext& dc) {
    Point p[3] = {{0, 0}, {1000, 0}, {0, 1000}};
    if (!LPtoDP(dc, p, 3)) return 1;
    return std::max(std::hypot(p[1].x - p[0].x, p[1].y - p[0].y), std::hypot(p[2].x - p[0].x, p[2].y - p[0].y)) / 1000;
}

namespace {

// Segments this short (device units) do not advance the pattern.
constexpr double SHORT_SEGMENT = 1.5;
// A pattern finer than a pixel, or one that would cut the path into more
// pieces than this, is drawn solid: its pieces could not be told apart.
constexpr double MAX_PIECES = 200000;

// Fills the shared buffer with the path as plain points, replacing what an earlier call left
// there. Markers are ignored, since a stroke has no parts to intersect.
void flatten(const ::PathElement* path, int count) {
    FlattenBuffer& f = Flatten_Area;
    f.tolerance = PS_GState.flatness * PS_GState.flatness;
    f.point_count = 0;
    f.subpath_count = 0;
    auto add = [&](float x, float y) {
        // When the buffer is full the last point is overwritten, so the index stays in range and
        // the line still ends at the latest point.
        const int i = f.point_count < FLATTEN_MAX_POINTS ? f.point_count++ : FLATTEN_MAX_POINTS - 1;
        f.points[i] = FlattenPoint{static_cast<int32_t>(x), static_cast<int32_t>(y)};
    };
    for (int i = 0; i < count; ++i) {
        const ::PathElement& e = path[i];
        switch (e.kind) {
        case PATH_MOVETO:
            // Beyond the subpath limit no new start is stored, and the points run on in the last
            // subpath.
            if (f.subpath_count < FLATTEN_MAX_SUBPATHS) f.subpath_starts[f.subpath_count++] = f.point_count;
            add(e.x, e.y);
            break;
        case PATH_LINETO:
        // A closepath is added as a line to the point it carries, because the closing side has to
        // be present as points to be dashed.
        case PATH_CLOSEPATH: add(e.x, e.y); break;
        case PATH_CURVE_CONTROL:
            if (i + 2 < count && f.point_count > 0) {
                const FlattenPoint p = f.points[f.point_count - 1];
                Path_FlattenCurve(static_cast<float>(p.x), static_cast<float>(p.y), e.x, e.y, path[i + 1].x,
                                  path[i + 1].y, path[i + 2].x, path[i + 2].y);
                if (f.point_count > FLATTEN_MAX_POINTS) f.point_count = FLATTEN_MAX_POINTS;
                i += 2;
            }
            break;
        default: break;
        }
    }
    if (f.point_count >= FLATTEN_MAX_POINTS) StrokeWarning("Too many points in path");
    if (f.subpath_count >= FLATTEN_MAX_SUBPATHS) StrokeWarning("Too many subpathes in path");
    // An end mark after the last start lets subpath s run from its own start to the next one
    // without a special case. Subpaths of 4 and 3 points give 0, 4, 7. The array needs room for
    // one entry more than the subpath limit.
    f.subpath_starts[f.subpath_count] = f.point_count;
}

// Strokes one piece with the pen the caller has selected; the colour argument serves only the dot.
// The piece must hold at least one point.
void draw_piece(DeviceContext& dc, const std::vector<PointF>& points, ColorRef colour) {
    if (points.size() >= 2) {
        BeginPath(dc);
        Polyline(dc, points.data(), static_cast<int>(points.size()));
        EndPath(dc);
        if (!StrokePath(dc)) StrokeWarning("Win98-dash-StrokePath failed.");
        return;
    }
    const PointF p = points.front();
    MoveToEx(dc, p.x, p.y);
    if (!LineTo(dc, p.x, p.y)) {
        StrokeWarning("WARNING: ", "use Ellipse to draw dotted line");
        Ellipse(dc, p.x - 1, p.y - 1, p.x + 1, p.y + 1);
    }
    // A GDI line leaves out its end pixel, so one of no length may light nothing; setting the
    // pixel makes the dot show.
    SetPixel(dc, p.x, p.y, colour);
}

// The dash state at the start of every subpath: the offset reduced modulo
// the whole on/off cycle first, so that a huge offset costs nothing.
struct Phase {
    int index = 0;
    bool on = true;
    double left = 0;  // device units left in the current piece
};

// Finds the element the offset falls in and what is left of it. An odd pattern repeats only after
// two rounds, as on and off swap: for dashes [3] and offset 4 the cycle is 6, one element is
// passed, and the phase is off with 2 left. A negative offset is brought into the cycle first: -1
// in [3 2] counts as 4. The cycle must not be zero, which the period test in OwnDashing rules out.
Phase start_phase(const GState& g, double scale) {
    const int n = g.dash_count;
    double sum = 0;
    for (int i = 0; i < n; ++i) sum += g.dash[i];
    const double cycle = n % 2 ? 2 * sum : sum;
    double rem = std::fmod(static_cast<double>(g.dash_offset), cycle);
    if (rem < 0) rem += cycle;
    Phase phase;
    while (g.dash[phase.index] < rem) {
        rem -= g.dash[phase.index];
        phase.index = (phase.index + 1) % n;
        phase.on = !phase.on;
    }
    phase.left = (g.dash[phase.index] - rem) * scale;
    return phase;
}

// Collects points until the current element is used up, then draws them if it is an "on" one. For
// a line from 0 to 10 with dashes [4 2] at scale 1 the cuts fall at 4, 6 and 10, and 0 to 4 and 6
// to 10 are drawn.
void dash_subpath(DeviceContext& dc, const FlattenPoint* p, int n, const GState& g, double scale, ColorRef colour) {
    Phase phase = start_phase(g, scale);
    std::vector<PointF> piece{PointF{static_cast<double>(p[0].x), static_cast<double>(p[0].y)}};
    auto next_piece = [&](PointF at) {
        if (phase.on) draw_piece(dc, piece, colour);
        phase.index = (phase.index + 1) % g.dash_count;
        phase.on = !phase.on;
        phase.left = g.dash[phase.index] * scale;
        piece.assign(1, at);
    };
    for (int j = 0; j + 1 < n; ++j) {
        const PointF a{static_cast<double>(p[j].x), static_cast<double>(p[j].y)};
        const PointF b{static_cast<double>(p[j + 1].x), static_cast<double>(p[j + 1].y)};
        const double dx = b.x - a.x, dy = b.y - a.y;
        const double len = std::hypot(dx, dy);
        if (len <= SHORT_SEGMENT) {
            // The end of a short segment still joins the piece, so the dash follows the bend; a
            // repeated point is left out.
            if (len > 0) piece.push_back(b);
            continue;
        }
        double done = 0;
        // One segment may hold many cuts. An element of zero length does not advance along the
        // line but still moves the pattern on, and its piece keeps a single point, which
        // draw_piece makes a dot.
        while (len - done >= phase.left) {
            done += phase.left;
            const PointF cut{a.x + dx * done / len, a.y + dy * done / len};
            if (phase.left > 0) piece.push_back(cut);
            next_piece(cut);
        }
        // What remains of the element carries over to the next segment, so a dash bends round a
        // corner as one polyline and gets the pen's join.
        phase.left -= len - done;
        piece.push_back(b);
    }
    // The path may end inside a dash, which is drawn as far as it got. A piece of one point has
    // only just begun and is left out.
    if (phase.on && piece.size() >= 2) draw_piece(dc, piece, colour);
}

// Relies on the end mark flatten stores after the last start. Gaps between subpaths are not
// counted.
double path_length(const FlattenBuffer& f) {
    double length = 0;
    for (int s = 0; s < f.subpath_count; ++s)
        for (int j = f.subpath_starts[s]; j + 1 < f.subpath_starts[s + 1]; ++j)
            length += std::hypot(f.points[j + 1].x - f.points[j].x, f.points[j + 1].y - f.points[j].y);
    return length;
}

}  // namespace

void OwnDashing(DeviceContext& dc, const ::PathElement* path, int count, float scale) {
    const GState& g = PS_GState;
    flatten(path, count);
    const FlattenBuffer& f = Flatten_Area;
    double sum = 0;
    for (int i = 0; i < g.dash_count; ++i) sum += g.dash[i];
    const double period = sum * scale;
    // The order matters: the period is known to be nonzero before the length is divided by it.
    // With dashes adding up to 5 and a scale of 0.5 the period is 2.5 units; at 0.24 pixels per
    // unit that is 0.6 pixels, so the line is drawn solid.
    const bool dashed = g.dash_count > 0 && period * PixelsPerUnit(dc) >= 1 && path_length(f) / period < MAX_PIECES;
    if (dashed && (Win32_Trace() & WIN32_TRACE_DASHES) && f.point_count > 0) {
        char text[200];
        const FlattenPoint first = f.points[0], last = f.points[f.point_count - 1];
        std::snprintf(text, sizeof text, "%d points, %d pathes/ %d,%d...%d,%d / %g[0]..%g[%d]", f.point_count,
                      f.subpath_count, first.x, first.y, last.x, last.y, static_cast<double>(g.dash[0]),
                      static_cast<double>(g.dash[g.dash_count - 1]), g.dash_count - 1);
        StrokeWarning("Draw dashed path of ", text);
    }
    for (int s = 0; s < f.subpath_count; ++s) {
        const int first = f.subpath_starts[s];
        const int n = f.subpath_starts[s + 1] - first;
        if (n <= 0) continue;
        if (dashed) {
            dash_subpath(dc, &f.points[first], n, g, scale, g.color);
            continue;
        }
        std::vector<PointF> points;
        for (int j = 0; j < n; ++j) points.push_back(PointF{static_cast<double>(f.points[first + j].x),
                                                            static_cast<double>(f.points[first + j].y)});
        // A subpath of a single point draws nothing when solid.
        if (points.size() >= 2) draw_piece(dc, points, g.color);
    }
}

}  // namespace win32_driver
