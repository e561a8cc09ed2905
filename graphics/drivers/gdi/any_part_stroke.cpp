#include "graphics/drivers/gdi/any_part_stroke.h"

#include <algorithm>
#include <cmath>

#include "graphics/drivers/gdi/pixel_mask.h"

namespace pellix::gdi {

namespace {

// Where a line's centre goes across it: the count of pixels a pen of
// `width` pixels covers parts of is its width rounded plus one when its
// edges stay clear of pixel boundaries, which they do centred on a pixel
// centre (odd counts) or boundary (even counts).
// A width a rounding hair below a half pixel counts as the half it is.
double snapped(double centre, double width) {
    constexpr double ROUNDING_HAIR = 1e-4;
    const long count = std::lround(width + ROUNDING_HAIR) + 1;
    return count % 2 ? std::floor(centre) + 0.5 : std::round(centre);
}

// Whether two coordinates are the same on a grid of 1/256 pixel: a line
// rotated a right angle is meant to be parallel to the axis, though its
// single-precision ends may differ in the last bits.
bool same(double a, double b) { return std::lround(a * 256) == std::lround(b * 256); }

PointF end_of(const PathElement& e) { return e.op == PathOp::curve ? e.p[2] : e.p[0]; }
PointF& end_of(PathElement& e) { return e.op == PathOp::curve ? e.p[2] : e.p[0]; }

}  // namespace

DevicePath stroke_adjusted(const DevicePath& path, double width) {
    DevicePath out = path;
    std::vector<PathElement>& e = out.elements;
    // Index of the element holding the previous point and of the figure's
    // start; the tests use the path as given, so a point moved for one
    // segment does not make its neighbour look parallel to an axis.
    std::size_t previous = e.size(), start = e.size();
    auto adjust = [&](std::size_t a, std::size_t b) {
        const PointF p = end_of(path.elements[a]), q = end_of(path.elements[b]);
        if (same(p.y, q.y) && !same(p.x, q.x)) {
            const double y = snapped(p.y, width);
            end_of(e[a]).y = y;
            end_of(e[b]).y = y;
        } else if (same(p.x, q.x) && !same(p.y, q.y)) {
            const double x = snapped(p.x, width);
            end_of(e[a]).x = x;
            end_of(e[b]).x = x;
        }
    };
    for (std::size_t i = 0; i < e.size(); ++i) {
        switch (e[i].op) {
        case PathOp::move:
            start = i;
            previous = i;
            break;
        case PathOp::line:
            if (previous < e.size()) adjust(previous, i);
            previous = i;
            break;
        case PathOp::curve: previous = i; break;
        case PathOp::close:
            if (previous < e.size() && start < e.size() && previous != start) adjust(previous, start);
            previous = start;
            break;
        }
    }
    return out;
}

void paint_any_part(DC& dc, const DeviceBox& reach, const std::function<void(cairo_t*)>& outline) {
    paint_through_mask(dc, reach, [&](const PixelMask& mask) {
        cairo_t* m = cairo_create(mask.surface);
        cairo_translate(m, -mask.x0, -mask.y0);
        // Antialiased coverage tells which pixels the outline reaches at
        // all; a pixel an edge only borders gets none.
        cairo_set_antialias(m, CAIRO_ANTIALIAS_DEFAULT);
        outline(m);
        cairo_destroy(m);
    });
}

}  // namespace pellix::gdi
