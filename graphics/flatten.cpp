/*
 * Replaces the curves of a path by straight lines and writes the result back over the same path.
 * Path_Flatten collects the points and the start of each subpath in the shared Flatten_Area, then
 * resets the path and rebuilds it from there. Curves are halved until their control points lie
 * near the chord or the depth limit is reached. Buffer and tolerance are program-wide, so one
 * flattening must finish before another begins.
 */
#include "graphics/flatten.h"

#include <algorithm>

#include "graphics/report.h"

FlattenBuffer Flatten_Area = {{}, 0, {}, 0, 100.0f};

namespace {

void append_point(float x, float y) {
    FlattenBuffer& f = Flatten_Area;
    // Coordinates lose their fraction toward zero: 12.9 becomes 12 and -12.9 becomes -12. When the
    // buffer is full, the last point is overwritten, so the line still ends at the newest point.
    const FlattenPoint p{static_cast<int32_t>(x), static_cast<int32_t>(y)};
    if (f.point_count < FLATTEN_MAX_POINTS)
        f.points[f.point_count++] = p;
    else
        f.points[FLATTEN_MAX_POINTS - 1] = p;
}

struct P {
    float x, y;
};
P mid(P a, P b) { return {(a.x + b.x) * 0.5f, (a.y + b.y) * 0.5f}; }

void flatten(P p0, P p1, P p2, P p3, int depth) {
    const float dx = p3.x - p0.x, dy = p3.y - p0.y;
    const float chord = dx * dx + dy * dy;
    if (!(chord > 0)) return;
    const auto off_chord = [&](P p) {
        const float cross = dx * (p.y - p0.y) - dy * (p.x - p0.x);
        // This is the squared distance from the chord's line, which avoids a square root.
        return cross * cross / chord;
    };
    if (depth < FLATTEN_MAX_DEPTH && (off_chord(p1) > Flatten_Area.tolerance || off_chord(p2) > Flatten_Area.tolerance)) {
        // de Casteljau at t = 0.5
        const P a = mid(p0, p1), m = mid(p1, p2), c = mid(p2, p3);
        const P ab = mid(a, m), bc = mid(m, c), centre = mid(ab, bc);
        flatten(p0, a, ab, centre, depth + 1);
        flatten(centre, bc, c, p3, depth + 1);
        return;
    }
    append_point(p3.x, p3.y);
}

}  // namespace

float Flatness_Clamp(float flatness) {
    if (!(flatness >= 0.2f)) return 0.2f;  // NaN included
    return std::min(flatness, 100.0f);
}

void Path_FlattenCurve(float x0, float y0, float x1, float y1, float x2, float y2, float x3, float y3) {
    flatten(P{x0, y0}, P{x1, y1}, P{x2, y2}, P{x3, y3}, 0);
}

void Path_Flatten(const PathBuilder& b, float flatness) {
    FlattenBuffer& f = Flatten_Area;
    const float clamped = Flatness_Clamp(flatness);
    // Squared to match off_chord: flatness 2 gives 4, so a control point 3 units away, giving 9,
    // splits the curve.
    f.tolerance = clamped * clamped;
    f.point_count = 0;
    f.subpath_count = 0;
    PathDescriptor* path = b.path;
    const PathElement* e = path->elements;
    for (int i = 0; i < path->count; ++i) {
        switch (e[i].kind) {
        case PATH_MOVETO:
            if (f.subpath_count < FLATTEN_MAX_SUBPATHS) f.subpath_starts[f.subpath_count++] = f.point_count;
            append_point(e[i].x, e[i].y);
            break;
        case PATH_LINETO:
        case PATH_CLOSEPATH:
            append_point(e[i].x, e[i].y);
            break;
        case PATH_CURVE_CONTROL:
            // The curve starts at the element before it, so one at index 0 or cut off at the end
            // is skipped.
            if (i + 2 < path->count && i > 0) {
                Path_FlattenCurve(e[i - 1].x, e[i - 1].y, e[i].x, e[i].y, e[i + 1].x, e[i + 1].y, e[i + 2].x,
                                  e[i + 2].y);
            }
            i += 2;
            break;
        default:
            break;  // markers and stray curve ends
        }
    }
    // This closing entry gives the last subpath its end in the loop below.
    f.subpath_starts[f.subpath_count] = f.point_count;
    // The elements may be dropped now, as their points are in the buffer.
    Path_Reset(path);
    if (f.point_count >= path->base_capacity) Graphics_Report("WARNING: Too long path in: ", "flattenpath");
    if (f.subpath_count >= FLATTEN_MAX_SUBPATHS) Graphics_Report("WARNING: Too many Sub Pathes in ", "flattenpath");
    for (int s = 0; s < f.subpath_count; ++s) {
        for (int k = f.subpath_starts[s]; k < f.subpath_starts[s + 1]; ++k) {
            if (path->count >= path->capacity) break;
            const float x = static_cast<float>(f.points[k].x), y = static_cast<float>(f.points[k].y);
            path->elements[path->count++] = PathElement{k == f.subpath_starts[s] ? PATH_MOVETO : PATH_LINETO, x, y};
            b.point[0] = x;
            b.point[1] = y;
        }
    }
}
