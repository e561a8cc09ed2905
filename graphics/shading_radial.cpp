// ShadingType 3: colour varies over a family of circles whose centre and
// radius move linearly from the start circle to the end circle. Rings
// between neighbouring circles are filled flat; the extensions beyond the
// circles are one cone cap, or everything outside the circle when the
// circles grow toward that end.
#include <cmath>
#include <initializer_list>

#include "graphics/gstate.h"
#include "graphics/shading_painters.h"
#include "graphics/shading_piece.h"

namespace {

constexpr float DEGREES_PER_RADIAN = 57.29577951308232f;

struct Circle {
    float x, y, r, t;
};

// The hull of two circles: the far side of a, the far side of b, joined by
// their common tangents.
void hull(const Circle& a, const Circle& b) {
    const float dx = b.x - a.x, dy = b.y - a.y;
    const float distance = std::sqrt(dx * dx + dy * dy);
    const float theta = std::atan2(dy, dx) * DEGREES_PER_RADIAN;
    const float alpha = std::asin((b.r - a.r) / distance) * DEGREES_PER_RADIAN;
    Shading_BeginPiece();
    Shading_Arc(a.x, a.y, a.r, theta + 90 + alpha, theta - 90 - alpha, false);
    Shading_Arc(b.x, b.y, b.r, theta - 90 - alpha, theta + 90 + alpha, false);
    Shading_ClosePath();
}

void flat_ring(const Circle& a, const Circle& b, const ShadingColor& colour) {
    const float dx = b.x - a.x, dy = b.y - a.y;
    const float dr = b.r - a.r;
    if (dx * dx + dy * dy <= dr * dr) {
        // One circle inside the other: the annulus between them.
        Shading_BeginPiece();
        Shading_Circle(a.x, a.y, a.r, false);
        Shading_Circle(b.x, b.y, b.r, true);
        Shading_FillPiece(colour, PATH_CLIP_NONZERO);
        return;
    }
    const float distance = std::sqrt(dx * dx + dy * dy);
    if (a.r + b.r <= distance) {
        hull(a, b);
        Shading_FillPiece(colour, PATH_CLIP_NONZERO);
        return;
    }
    // Overlapping circles: the hull less each circle in turn, so the lens
    // they share (painted by the rings before) stays as it was.
    for (const Circle* c : {&a, &b}) {
        hull(a, b);
        Shading_Circle(c->x, c->y, c->r, false);
        Shading_FillPiece(colour, PATH_CLIP_EVENODD);
    }
}

void rings(const ShadingRecord* s, const Circle& a, const ShadingColor& ca, const Circle& b,
           const ShadingColor& cb, int depth) {
    const Circle m{(a.x + b.x) / 2, (a.y + b.y) / 2, (a.r + b.r) / 2, (a.t + b.t) / 2};
    const ShadingColor cm = Shading_ColorAt(s, &m.t);
    if (depth < SHADING_MAX_DEPTH && (Shading_Differs(s, cm, ca) || Shading_Differs(s, cm, cb))) {
        rings(s, a, ca, m, cm, depth + 1);
        rings(s, m, cm, b, cb, depth + 1);
        return;
    }
    flat_ring(a, b, cm);
}

// The region beyond circle `near` on the side away from `far`, in colour.
void extension(const Circle& near, const Circle& far, const ShadingColor& colour) {
    if (far.r > near.r) {
        const float dx = near.x - far.x, dy = near.y - far.y;
        const float dr = near.r - far.r;
        Shading_BeginPiece();
        if (dr * dr >= dx * dx + dy * dy) {
            Shading_Circle(near.x, near.y, near.r, false);
        } else {
            // A circle of radius 0 has no cap: its cone ends in a point.
            if (!(near.r > 0)) return;
            const float k = near.r / (far.r - near.r);
            const float ax = near.x + dx * k, ay = near.y + dy * k;
            const float to_apex = std::sqrt((ax - near.x) * (ax - near.x) + (ay - near.y) * (ay - near.y));
            const float theta = std::atan2(ay - near.y, ax - near.x) * DEGREES_PER_RADIAN;
            const float alpha = std::asin(near.r / to_apex) * DEGREES_PER_RADIAN;
            Shading_MoveTo(ax, ay);
            Shading_Arc(near.x, near.y, near.r, theta + 90 - alpha, theta + 270 + alpha, false);
            Shading_ClosePath();
        }
        Shading_FillPiece(colour, PATH_CLIP_NONZERO);
        return;
    }
    // The circles grow toward this end: everything outside it.
    Shading_BeginPiece();
    Page_RectPath();
    Shading_Circle(near.x, near.y, near.r, false);
    Shading_FillPiece(colour, PATH_CLIP_EVENODD);
}

}  // namespace

void Shading_PaintRadial(const ShadingRecord* s) {
    const float t0 = s->domain[0], t1 = s->domain[1];
    const Circle start{s->coords[0], s->coords[1], s->coords[2], t0};
    const Circle end{s->coords[3], s->coords[4], s->coords[5], t1};
    const ShadingColor c0 = Shading_ColorAt(s, &t0), c1 = Shading_ColorAt(s, &t1);
    if (s->extend[0]) extension(start, end, c0);
    rings(s, start, c0, end, c1, 0);
    if (s->extend[1]) extension(end, start, c1);
}
