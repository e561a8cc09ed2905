#include "graphics/drivers/gdi/thin_stroke.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "graphics/drivers/gdi/dash_walk.h"
#include "graphics/drivers/gdi/pixel_mask.h"

namespace pellix::gdi {

namespace {

// Flattening tolerance, device pixels.
constexpr double kTolerance = 0.1;
// A pattern that would cut the path into more pieces than this is drawn
// solid: at that density it looks solid anyway.
constexpr double kMaxPieces = 1e6;

void mark_segment(const PixelMask& mask, PointF a, PointF b) {
    for_each_thin_pixel(mask, a, b, [&](int x, int y) { mask.mark(x, y); });
}

void mark_piece(const PixelMask& mask, const std::vector<PointF>& piece, bool dots) {
    if (piece.size() < 2) return;
    bool drawn = false;
    for (std::size_t i = 1; i < piece.size(); ++i) {
        if (piece[i].x == piece[i - 1].x && piece[i].y == piece[i - 1].y) continue;
        mark_segment(mask, piece[i - 1], piece[i]);
        drawn = true;
    }
    // A piece of no length is a dot with round or square caps, nothing with
    // flat ones.
    if (!drawn && dots) mark_segment(mask, piece.front(), piece.front());
}

// Marks one figure, its dash pattern started afresh as PostScript starts
// it at every subpath.
void mark_figure(const PixelMask& mask, const std::vector<PointF>& figure, const DashPattern* pattern, bool dots) {
    if (!pattern) {
        mark_piece(mask, figure, dots);
        return;
    }
    dash_figure(figure, *pattern, [&](const std::vector<PointF>& piece) { mark_piece(mask, piece, dots); });
}

double length_of(const FlatPolygon& poly) {
    double total = 0;
    for (const auto& figure : poly.figures)
        for (std::size_t i = 1; i < figure.size(); ++i)
            total += std::hypot(figure[i].x - figure[i - 1].x, figure[i].y - figure[i - 1].y);
    return total;
}

}  // namespace

void paint_thin_stroke(DC& dc, const DevicePath& path, const Pen& pen, double dash_scale) {
    const DeviceBox reach = box_around(path, 2);
    PaintScope scope(dc, reach);
    if (scope.nothing()) return;
    const FlatPolygon poly = dash_polylines(path, kTolerance);
    DashPattern pattern;
    double period = 0;
    for (double d : pen.dashes) {
        pattern.lengths.push_back(d * dash_scale);
        period += d * dash_scale;
    }
    if (pen.dashes.size() % 2) period *= 2;  // an odd pattern repeats with on and off swapped
    const bool dashed = !pen.dashes.empty() && period > 0 && std::isfinite(period) &&
                        length_of(poly) / period <= kMaxPieces;
    if (dashed) {
        pattern.offset = std::fmod(pen.dash_offset * dash_scale, period);
        if (pattern.offset < 0) pattern.offset += period;
    }
    const bool dots = pen.end_cap != PS_ENDCAP_FLAT;
    set_source_color(dc.cairo(), pen.color);
    paint_through_mask(dc, reach, [&](const PixelMask& mask) {
        for (const auto& figure : poly.figures)
            if (!figure.empty()) mark_figure(mask, figure, dashed ? &pattern : nullptr, dots);
    });
}

}  // namespace pellix::gdi
