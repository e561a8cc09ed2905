#include "graphics/drivers/gdi/any_part_stroke.h"

#include <algorithm>
#include <cmath>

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
    const int x0 = static_cast<int>(std::max(0.0, std::floor(reach.x0)));
    const int y0 = static_cast<int>(std::max(0.0, std::floor(reach.y0)));
    const int x1 = static_cast<int>(std::min<double>(dc.width(), std::ceil(reach.x1)));
    const int y1 = static_cast<int>(std::min<double>(dc.height(), std::ceil(reach.y1)));
    if (x1 <= x0 || y1 <= y0) return;
    cairo_surface_t* mask = cairo_image_surface_create(CAIRO_FORMAT_A8, x1 - x0, y1 - y0);
    if (cairo_surface_status(mask) != CAIRO_STATUS_SUCCESS) {
        cairo_surface_destroy(mask);
        return;
    }
    cairo_t* m = cairo_create(mask);
    cairo_translate(m, -x0, -y0);
    // Antialiased coverage tells which pixels the outline reaches at all;
    // a pixel an edge only borders gets none.
    cairo_set_antialias(m, CAIRO_ANTIALIAS_DEFAULT);
    outline(m);
    cairo_destroy(m);
    cairo_surface_flush(mask);
    unsigned char* data = cairo_image_surface_get_data(mask);
    const int stride = cairo_image_surface_get_stride(mask);
    for (int y = 0; y < y1 - y0; ++y) {
        unsigned char* row = data + static_cast<std::ptrdiff_t>(y) * stride;
        for (int x = 0; x < x1 - x0; ++x) row[x] = row[x] ? 255 : 0;
    }
    cairo_surface_mark_dirty(mask);
    cairo_t* cr = dc.cairo();
    dc.use_device_space();
    cairo_mask_surface(cr, mask, x0, y0);
    cairo_surface_destroy(mask);
}

}  // namespace pellix::gdi
