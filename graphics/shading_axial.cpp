// ShadingType 2: colour varies along the axis from (x0, y0) to (x1, y1)
// and is constant on lines perpendicular to it. The bands are long enough
// to cross the whole painted region (the clip box, else the page).
#include "graphics/device_space.h"
#include "graphics/gstate.h"
#include "graphics/shading_painters.h"
#include "graphics/shading_piece.h"

namespace {

struct Point {
    float x, y;
};

Point operator+(Point a, Point b) { return {a.x + b.x, a.y + b.y}; }
Point operator*(float k, Point a) { return {k * a.x, k * a.y}; }

// The band from axis point a to axis point b, widened by v on one side and
// w on the other.
void band(Point a, Point b, Point v, Point w, const ShadingColor& colour) {
    Shading_BeginPiece();
    Shading_MoveTo(a.x, a.y);
    const Point corners[4] = {a + v, b + v, b + w, a + w};
    for (const Point& p : corners) Shading_LineTo(p.x, p.y);
    Shading_ClosePath();
    Shading_FillPiece(colour, PATH_CLIP_NONZERO);
}

struct AxialBands {
    const ShadingRecord* s;
    Point v, w;

    void paint(Point a, float ta, const ShadingColor& ca, Point b, float tb, const ShadingColor& cb, int depth) {
        const Point m = 0.5f * (a + b);
        const float tm = (ta + tb) / 2;
        const ShadingColor cm = Shading_ColorAt(s, &tm);
        if (depth < SHADING_MAX_DEPTH && (Shading_Differs(s, cm, ca) || Shading_Differs(s, cm, cb))) {
            paint(a, ta, ca, m, tm, cm, depth + 1);
            paint(m, tm, cm, b, tb, cb, depth + 1);
            return;
        }
        band(a, b, v, w, cm);
    }
};

// The region to cover, as four corners in device space.
void region_corners(Point out[4]) {
    const GState& g = PS_GState;
    float box[4];
    if (g.clip.count > 0) {
        for (int i = 0; i < 4; ++i) box[i] = g.clip_box[i];
    } else {
        box[0] = 0;
        box[1] = -PS_Graphics.page_height * DEVICE_UNITS_PER_POINT;
        box[2] = PS_Graphics.page_width * DEVICE_UNITS_PER_POINT;
        box[3] = 0;
    }
    out[0] = {box[0], box[1]};
    out[1] = {box[2], box[1]};
    out[2] = {box[2], box[3]};
    out[3] = {box[0], box[3]};
}

}  // namespace

void Shading_PaintAxial(const ShadingRecord* s) {
    const Point p0{s->coords[0], s->coords[1]}, p1{s->coords[2], s->coords[3]};
    const Point d{p1.x - p0.x, p1.y - p0.y};
    const float length2 = d.x * d.x + d.y * d.y;
    // Coinciding end points give no axis: nothing is painted.
    if (!(length2 > 0)) return;

    Point corners[4];
    region_corners(corners);
    float tmin = 0, tmax = 0, smin = 0, smax = 0;
    for (int i = 0; i < 4; ++i) {
        Point q = corners[i];
        Matrix_ITransform(&PS_GState.CTM, &q.x, &q.y);
        const Point r{q.x - p0.x, q.y - p0.y};
        const float t = (r.x * d.x + r.y * d.y) / length2;
        const float sv = (d.y * r.x - d.x * r.y) / length2;
        if (i == 0 || t < tmin) tmin = t;
        if (i == 0 || t > tmax) tmax = t;
        if (i == 0 || sv < smin) smin = sv;
        if (i == 0 || sv > smax) smax = sv;
    }
    const Point across{d.y, -d.x};
    AxialBands bands{s, smin * across, smax * across};

    const float t0 = s->domain[0], t1 = s->domain[1];
    const ShadingColor c0 = Shading_ColorAt(s, &t0), c1 = Shading_ColorAt(s, &t1);
    if (s->extend[0]) band(p0 + tmin * d, p0, bands.v, bands.w, c0);
    bands.paint(p0, t0, c0, p1, t1, c1, 0);
    if (s->extend[1]) band(p1, p0 + tmax * d, bands.v, bands.w, c1);
}
