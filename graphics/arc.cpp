// Arcs as Bezier curves of at most 90 degrees each.
//
// Each segment from S to E (relative to the centre) gets control points on
// the tangents at S and E placed so that the curve's midpoint lies on the
// circle: with v = (4 / cos(half the segment's angle) - 1) / 3, B the
// chord's midpoint and C half the chord, the control points are
// centre + v*B +- F*C where F = (|S|^2 - v*(S.B)) / (S.C).
#include <cmath>

#include "graphics/path_build.h"
#include "graphics/report.h"

namespace {

constexpr double DEGREES = 3.14159265358979323846 / 180.0;
constexpr double NEGLIGIBLE_SWEEP = 0.0001;

struct Vec {
    double x, y;
};
Vec operator+(Vec a, Vec b) { return {a.x + b.x, a.y + b.y}; }
Vec operator-(Vec a, Vec b) { return {a.x - b.x, a.y - b.y}; }
Vec operator*(double k, Vec a) { return {k * a.x, k * a.y}; }
double dot(Vec a, Vec b) { return a.x * b.x + a.y * b.y; }

// The curve from centre + s to centre + e with the given v, appended in
// user coordinates. 0 when it did not fit.
int append_segment(const PathBuilder& b, Vec centre, Vec s, Vec e, double v) {
    const Vec mid = 0.5 * (s + e);
    const Vec half_chord = 0.5 * (s - e);
    const double sc = dot(s, half_chord);
    const double f = sc != 0 ? (dot(s, s) - v * dot(s, mid)) / sc : 0;
    const Vec c1 = centre + v * mid + f * half_chord;
    const Vec c2 = centre + v * mid - f * half_chord;
    const Vec end = centre + e;
    return Path_CurveTo(b, static_cast<float>(c1.x), static_cast<float>(c1.y), static_cast<float>(c2.x),
                        static_cast<float>(c2.y), static_cast<float>(end.x), static_cast<float>(end.y), 0);
}

// Start of a figure: a line from the current point, or a moveto.
int start_at(const PathBuilder& b, float x, float y) {
    return b.path->count > 0 ? Path_LineTo(b, x, y, 0) : Path_MoveTo(b, x, y, 0);
}

bool unit(Vec v, Vec* out) {
    const double len = std::sqrt(dot(v, v));
    if (!(len > 0) || !std::isfinite(len)) return false;
    *out = (1.0 / len) * v;
    return true;
}

}  // namespace

int Path_Arc(const PathBuilder& b, float x, float y, float r, float angle1, float angle2, int negative) {
    if (std::fabs(r) <= 0.0001f) {
        start_at(b, x, y);
        return 1;
    }
    double from = angle1, to = angle2;
    if (!std::isfinite(from) || !std::isfinite(to)) return 1;
    // Bring the second angle round by whole turns until the sweep has the
    // arc's direction. Taking the first angle modulo 360 beforehand keeps
    // the angles small enough that 90-degree steps still change them.
    const double turns = std::floor(from / 360.0) * 360.0;
    from -= turns;
    to -= turns;
    if (!negative && from > to) to += std::ceil((from - to) / 360.0) * 360.0;
    if (negative && from < to) to -= std::ceil((to - from) / 360.0) * 360.0;
    const double sweep = to - from;
    if (std::fabs(sweep) <= NEGLIGIBLE_SWEEP) return 1;

    const Vec centre{x, y};
    const auto on_circle = [&](double degrees) {
        return Vec{r * std::cos(degrees * DEGREES), r * std::sin(degrees * DEGREES)};
    };
    const Vec first = on_circle(from);
    if (!start_at(b, static_cast<float>(x + first.x), static_cast<float>(y + first.y))) return 1;

    const double step = negative ? -90.0 : 90.0;
    // The count bounds the loop for any sweep: segments stop at the end of
    // the sweep or when the path is full, whichever comes first.
    for (long i = 0;; ++i) {
        const double f = from + i * step;
        const double remaining = to - f;
        if (std::fabs(remaining) <= NEGLIGIBLE_SWEEP || (remaining > 0) == negative) break;
        const double m = std::fabs(remaining) > 90.0 ? f + step : to;
        const double v = (4.0 / std::cos(std::fabs(m - f) * DEGREES / 2.0) - 1.0) / 3.0;
        if (!append_segment(b, centre, on_circle(f), on_circle(m), v)) break;
    }
    return 1;
}

int Path_ArcTo(const PathBuilder& b, float* x1, float* y1, float* x2, float* y2, float r) {
    if (b.path->count == 0) return 0;
    float px = b.point[0], py = b.point[1];
    Matrix_ITransform(b.ctm, &px, &py);
    if (std::fabs(r) <= 0.0001f) {
        Path_LineTo(b, *x1, *y1, 0);
        Path_LineTo(b, *x2, *y2, 0);
        *x2 = *x1;
        *y2 = *y1;
        return 1;
    }
    const Vec p0{px, py}, p1{*x1, *y1}, p2{*x2, *y2};
    Vec u1, u2, bisector;
    double s = 0;
    if (unit(p0 - p1, &u1) && unit(p2 - p1, &u2) && unit(u1 + u2, &bisector))
        s = std::fabs(u2.x * bisector.y - bisector.x * u2.y);
    if (s < 1e-6) {
        Graphics_Report("Too bad parameters of arcto, ignore it", nullptr);
        return 0;
    }
    const double d = r / s;
    const Vec centre = p1 + d * bisector;
    const double t = d * dot(u1, bisector);
    const Vec t1 = p1 + t * u1, t2 = p1 + t * u2;
    const PathElement* last = Path_Last(b.path);
    const float t1x = static_cast<float>(t1.x), t1y = static_cast<float>(t1.y);
    if (last && last->kind == PATH_CLOSEPATH)
        Path_MoveTo(b, t1x, t1y, 0);
    else
        Path_LineTo(b, t1x, t1y, 0);
    append_segment(b, centre, t1 - centre, t2 - centre, (4.0 / s - 1.0) / 3.0);
    *x1 = t1x;
    *y1 = t1y;
    *x2 = static_cast<float>(t2.x);
    *y2 = static_cast<float>(t2.y);
    return 1;
}
