// Aliased strokes thinner than a pixel as PostScript raster devices draw
// them: one pixel per step along the line's longer axis, the pixel the
// line passes through at the middle of that step (a line at y = 1.83
// lights row 1, where a one-pixel GDI pen lights the row whose centre is
// nearest, row 2), and every dash lighting the pixels it passes through,
// however short: a dotted line's dots a fraction of a pixel long do not
// vanish. Internal to the painter.
#pragma once

#include <algorithm>
#include <cmath>

#include "graphics/drivers/gdi/device_context.h"
#include "graphics/drivers/gdi/painter.h"
#include "graphics/drivers/gdi/pixel_mask.h"

namespace pellix::gdi {

// A coordinate on gs's fixed-point grid of 1/256 pixel: a line on a pixel
// boundary that single precision put a hair off it stays on it.
inline double fixed_grid(double v) { return std::round(v * 256) / 256; }

// Calls visit(x, y) for the pixels of `within` that a line thinner than a
// pixel lights from a to b: in each column (or row) the segment crosses
// along its longer axis, the pixel it passes through at the column's
// middle, or at its end where it ends inside the column. A segment of no
// length lights the pixel holding its point.
template <typename Visit>
void for_each_thin_pixel(const PixelMask& within, PointF a, PointF b, Visit&& visit) {
    a = {fixed_grid(a.x), fixed_grid(a.y)};
    b = {fixed_grid(b.x), fixed_grid(b.y)};
    const double dx = b.x - a.x, dy = b.y - a.y;
    const bool along_x = std::fabs(dx) >= std::fabs(dy);
    const double from = along_x ? std::min(a.x, b.x) : std::min(a.y, b.y);
    const double to = along_x ? std::max(a.x, b.x) : std::max(a.y, b.y);
    auto pixel_of = [](double v) { return static_cast<int>(std::floor(fixed_grid(v))); };
    if (!(to > from)) {
        visit(pixel_of(a.x), pixel_of(a.y));
        return;
    }
    // Only the columns (rows) of the mask: coordinates reach millions.
    const double lowest = along_x ? within.x0 : within.y0;
    const double highest = lowest + (along_x ? within.width : within.height) - 1;
    const double first = std::max(std::floor(from), lowest), last = std::min(std::ceil(to) - 1, highest);
    for (double c = first; c <= last; ++c) {
        const double at = std::clamp(c + 0.5, from, to);
        if (along_x)
            visit(static_cast<int>(c), pixel_of(a.y + (at - a.x) * dy / dx));
        else
            visit(pixel_of(a.x + (at - a.y) * dx / dy), static_cast<int>(c));
    }
}

// Strokes path (device space) with the pen's colour and dashes; the dash
// lengths and offset are multiplied by `dash_scale` (device pixels per pen
// unit along the path).
void paint_thin_stroke(DC& dc, const DevicePath& path, const Pen& pen, double dash_scale);

}  // namespace pellix::gdi
