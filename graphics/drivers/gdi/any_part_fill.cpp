#include "graphics/drivers/gdi/any_part_fill.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <vector>

#include "graphics/drivers/gdi/pixel_mask.h"
#include "graphics/drivers/gdi/thin_stroke.h"

namespace pellix::gdi {

namespace {

// Flattening tolerance of the edges, device pixels.
constexpr double kEdgeTolerance = 0.1;

// Each figure of the path as the closed polyline a fill makes of it. A
// moveto that no segment or closepath follows makes no figure: it paints
// nothing.
FlatPolygon closed_figures(const DevicePath& path) {
    DevicePath drawn;
    const std::vector<PathElement>& e = path.elements;
    for (std::size_t i = 0; i < e.size(); ++i)
        if (e[i].op != PathOp::move || (i + 1 < e.size() && e[i + 1].op != PathOp::move)) drawn.elements.push_back(e[i]);
    FlatPolygon poly = device_path_flatten(drawn, kEdgeTolerance);
    for (auto& figure : poly.figures)
        if (!figure.empty()) figure.push_back(figure.front());
    return poly;
}

// Calls visit(x, y) for the pixels of `within` whose open square the
// segment from a to b passes through: not those it only runs along the
// edge of or touches at a corner. With the pixels whose centres the shape
// covers these are all the pixels the shape covers any part of.
template <typename Visit>
void for_each_pixel_crossed(const PixelMask& within, PointF a, PointF b, Visit&& visit) {
    double x0 = fixed_grid(a.x), y0 = fixed_grid(a.y), x1 = fixed_grid(b.x), y1 = fixed_grid(b.y);
    if (x0 > x1) {
        std::swap(x0, x1);
        std::swap(y0, y1);
    }
    const double rows_from = within.y0, rows_to = within.y0 + within.height;
    // Rows whose open interval meets the open interval (lo, hi), or the row
    // holding lo inside it when lo = hi.
    auto rows = [&](double column, double lo, double hi) {
        if (lo > hi) std::swap(lo, hi);
        if (lo == hi) {
            if (lo != std::floor(lo)) visit(static_cast<int>(column), static_cast<int>(std::floor(lo)));
            return;
        }
        const double last = std::min(std::ceil(hi) - 1, rows_to - 1);
        for (double r = std::max(std::floor(lo), rows_from); r <= last; ++r)
            visit(static_cast<int>(column), static_cast<int>(r));
    };
    if (x0 == x1) {
        if (x0 != std::floor(x0)) rows(std::floor(x0), y0, y1);
        return;
    }
    const double slope = (y1 - y0) / (x1 - x0);
    const double last = std::min(std::ceil(x1) - 1, within.x0 + within.width - 1.0);
    for (double c = std::max(std::floor(x0), static_cast<double>(within.x0)); c <= last; ++c) {
        const double xa = std::max(c, x0), xb = std::min(c + 1, x1);
        if (!(xb > xa)) continue;
        rows(c, fixed_grid(y0 + (xa - x0) * slope), fixed_grid(y0 + (xb - x0) * slope));
    }
}

double area_of(const std::vector<PointF>& figure) {
    double twice = 0;
    for (std::size_t i = 1; i < figure.size(); ++i)
        twice += figure[i - 1].x * figure[i].y - figure[i].x * figure[i - 1].y;
    return std::fabs(twice) / 2;
}

// The path as one rectangle with its sides along the axes and some area,
// as rules, boxes and backgrounds are drawn, on gs's fixed-point grid (a
// rectangle built of relative lines may miss its corners by a hair).
std::optional<DeviceBox> axis_rectangle(const FlatPolygon& poly) {
    if (poly.figures.size() != 1 || poly.figures[0].size() != 5) return std::nullopt;  // four corners, closed
    std::vector<PointF> f;
    for (const PointF& p : poly.figures[0]) f.push_back({fixed_grid(p.x), fixed_grid(p.y)});
    DeviceBox box{f[0].x, f[0].y, f[0].x, f[0].y};
    for (std::size_t i = 1; i < f.size(); ++i) {
        if (f[i].x != f[i - 1].x && f[i].y != f[i - 1].y) return std::nullopt;
        box = {std::min(box.x0, f[i].x), std::min(box.y0, f[i].y), std::max(box.x1, f[i].x), std::max(box.y1, f[i].y)};
    }
    for (const PointF& p : f)
        if ((p.x != box.x0 && p.x != box.x1) || (p.y != box.y0 && p.y != box.y1)) return std::nullopt;
    if (!(box.x1 > box.x0 && box.y1 > box.y0)) return std::nullopt;
    return box;
}

}  // namespace

void paint_any_part_fill(DC& dc, const DevicePath& path, PolyFillMode rule, const Brush& brush) {
    const DeviceBox reach = box_around(path, 2);
    PaintScope scope(dc, reach);
    if (scope.nothing()) return;
    set_source_brush(dc.cairo(), brush, dc.state.bk_mode == OPAQUE, dc.state.bk_color);
    const FlatPolygon figures = closed_figures(path);
    if (const std::optional<DeviceBox> box = axis_rectangle(figures)) {
        // The pixels it touches make a rectangle of their own: painted
        // without a mask, which a page-sized fill at print resolution would
        // cost tens of megabytes.
        const double x0 = std::floor(box->x0), y0 = std::floor(box->y0);
        cairo_rectangle(dc.cairo(), x0, y0, std::ceil(box->x1) - x0, std::ceil(box->y1) - y0);
        cairo_fill(dc.cairo());
        return;
    }
    paint_through_mask(dc, reach, [&](const PixelMask& mask) {
        cairo_t* m = cairo_create(mask.surface);
        cairo_translate(m, -mask.x0, -mask.y0);
        cairo_set_antialias(m, CAIRO_ANTIALIAS_NONE);
        cairo_set_fill_rule(m, rule == ALTERNATE ? CAIRO_FILL_RULE_EVEN_ODD : CAIRO_FILL_RULE_WINDING);
        device_path_to_cairo(path, m);
        cairo_fill(m);
        cairo_destroy(m);
        cairo_surface_flush(mask.surface);
        auto mark = [&](int x, int y) { mask.mark(x, y); };
        for (const auto& figure : figures.figures) {
            for (std::size_t i = 1; i < figure.size(); ++i) for_each_pixel_crossed(mask, figure[i - 1], figure[i], mark);
            // A figure of no area on pixel boundaries crosses no pixel.
            constexpr double NO_AREA = 1e-6;  // square pixels
            if (area_of(figure) >= NO_AREA) continue;
            bool drawn = false;
            for (std::size_t i = 1; i < figure.size(); ++i) {
                if (figure[i].x == figure[i - 1].x && figure[i].y == figure[i - 1].y) continue;
                for_each_thin_pixel(mask, figure[i - 1], figure[i], mark);
                drawn = true;
            }
            if (!drawn) for_each_thin_pixel(mask, figure.front(), figure.front(), mark);
        }
    });
}

}  // namespace pellix::gdi
