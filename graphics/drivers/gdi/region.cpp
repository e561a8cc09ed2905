/*
 * Owns a cairo region as a value and builds regions from polygons by scan conversion. Polygon
 * figures become non-horizontal edges, each pixel row collects its crossings with them, and the
 * spans inside by the fill rule become rectangles one pixel high, which cairo joins into a region.
 * Combining works on a copy, while offsetting changes the region in place. A moved-from region may
 * hold no cairo region, and the query methods allow for that.
 */
#include "graphics/drivers/gdi/region.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace pellix::gdi {

Region::Region() : region_(cairo_region_create()) {}

Region::Region(const std::vector<cairo_rectangle_int_t>& rects)
    : region_(cairo_region_create_rectangles(rects.data(), static_cast<int>(rects.size()))) {}

Region::Region(const Region& other) : region_(cairo_region_copy(other.region_)) {}

// Leaves the source with a null pointer, which its destructor skips.
Region::Region(Region&& other) noexcept : region_(std::exchange(other.region_, nullptr)) {}

Region& Region::operator=(const Region& other) {
    if (this != &other) {
        // Copied before the old region is released, so the old one is still there while the copy
        // is made.
        cairo_region_t* copy = cairo_region_copy(other.region_);
        if (region_) cairo_region_destroy(region_);
        region_ = copy;
    }
    return *this;
}

Region& Region::operator=(Region&& other) noexcept {
    // The swap hands the old region to the source, whose destructor releases it; assigning to
    // itself changes nothing.
    std::swap(region_, other.region_);
    return *this;
}

Region::~Region() {
    if (region_) cairo_region_destroy(region_);
}

bool Region::contains(int x, int y) const {
    return region_ && cairo_region_contains_point(region_, x, y);
}

RegionKind Region::kind() const {
    // A null region, as left by a move, is an error here, whereas an empty one is a NULLREGION.
    if (!region_ || cairo_region_status(region_) != CAIRO_STATUS_SUCCESS) return REGION_ERROR;
    int n = cairo_region_num_rectangles(region_);
    return n == 0 ? NULLREGION : n == 1 ? SIMPLEREGION : COMPLEXREGION;
}

std::vector<cairo_rectangle_int_t> Region::rectangles() const {
    std::vector<cairo_rectangle_int_t> out;
    if (!region_) return out;
    int n = cairo_region_num_rectangles(region_);
    out.resize(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i) cairo_region_get_rectangle(region_, i, &out[static_cast<std::size_t>(i)]);
    return out;
}

namespace {

// Edges are stored top to bottom whatever way the outline ran, so a row test needs one comparison
// order; winding keeps the lost direction.
struct Edge {
    double x0, y0, x1, y1;  // y0 < y1
    int winding;            // +1 downward in the original direction, -1 upward
};

struct Crossing {
    double x;
    int winding;
};

std::vector<Edge> polygon_edges(const FlatPolygon& polygon) {
    std::vector<Edge> edges;
    for (const auto& figure : polygon.figures) {
        std::size_t n = figure.size();
        // A single point has no edge. Two points give the same edge down and up again, which
        // encloses nothing.
        if (n < 2) continue;
        for (std::size_t i = 0; i < n; ++i) {
            PointF a = figure[i], b = figure[(i + 1) % n];  // closes every figure
            // A horizontal edge cannot cross a sample line in one point and would divide by zero
            // in the interpolation, so it is left out.
            if (a.y == b.y) continue;
            if (a.y < b.y)
                edges.push_back({a.x, a.y, b.x, b.y, 1});
            else
                edges.push_back({b.x, b.y, a.x, a.y, -1});
        }
    }
    return edges;
}

}  // namespace

// Scan conversion at pixel centres: row y samples the line y + 0.5, and a
// span [xa, xb) covers the pixels whose centre x + 0.5 falls inside it.
Region region_from_polygon(const FlatPolygon& polygon, PolyFillMode rule,
                           const cairo_rectangle_int_t& bounds) {
    std::vector<Edge> edges = polygon_edges(polygon);
    if (edges.empty() || bounds.width <= 0 || bounds.height <= 0) return Region();
    double ymin = edges[0].y0, ymax = edges[0].y1;
    for (const Edge& e : edges) {
        ymin = std::min(ymin, e.y0);
        ymax = std::max(ymax, e.y1);
    }
    // Both row limits are generous by design, and the edge test in the loop sorts out rows that
    // miss. Cutting to the bounds keeps a huge polygon from looping over rows outside.
    long row_first = std::max<long>(bounds.y, static_cast<long>(std::floor(ymin - 0.5)));
    long row_last = std::min<long>(static_cast<long>(bounds.y) + bounds.height - 1,
                                   static_cast<long>(std::ceil(ymax)));
    // The bounds are half-open: right is one past the last column.
    const double left = bounds.x, right = static_cast<double>(bounds.x) + bounds.width;

    std::vector<cairo_rectangle_int_t> rects;
    std::vector<Crossing> crossings;
    for (long row = row_first; row <= row_last; ++row) {
        double yc = static_cast<double>(row) + 0.5;
        crossings.clear();
        for (const Edge& e : edges) {
            if (yc < e.y0 || yc >= e.y1) continue;  // half-open: shared vertices count once
            // The fraction of the way down the edge. An edge from (0,0) to (4,4) meets row 1,
            // sampled at 1.5, at 0.375 and so at x 1.5.
            double t = (yc - e.y0) / (e.y1 - e.y0);
            crossings.push_back({e.x0 + (e.x1 - e.x0) * t, e.winding});
        }
        std::sort(crossings.begin(), crossings.end(),
                  [](const Crossing& a, const Crossing& b) { return a.x < b.x; });
        int winding = 0;
        for (std::size_t i = 0; i + 1 < crossings.size(); ++i) {
            // After adding crossing i, the sum describes the span up to crossing i + 1. Two nested
            // squares drawn the same way reach 2 in the middle, which is outside for ALTERNATE and
            // inside for WINDING.
            winding += crossings[i].winding;
            bool inside = rule == ALTERNATE ? (winding & 1) != 0 : winding != 0;
            if (!inside) continue;
            // A span wholly beyond one side collapses to zero width and yields no rectangle.
            double xa = std::clamp(crossings[i].x, left, right);
            double xb = std::clamp(crossings[i + 1].x, left, right);
            // Gives the first pixel whose centre is at or after the position. A span from 1.2 to
            // 3.5 gives 1 and 3, so it covers pixels 1 and 2; the centre of pixel 3 lies on the
            // end, which is excluded.
            long first = static_cast<long>(std::ceil(xa - 0.5));
            long end = static_cast<long>(std::ceil(xb - 0.5));
            if (end > first)
                rects.push_back({static_cast<int>(first), static_cast<int>(row),
                                 static_cast<int>(end - first), 1});
        }
    }
    return Region(rects);
}

RegionKind CombineRgn(Region& dest, const Region& a, const Region* b, RegionOp op) {
    // Working on a copy lets dest be the same region as a or b and leaves it unchanged when an
    // error is returned.
    Region result(a);
    cairo_status_t status = CAIRO_STATUS_SUCCESS;
    switch (op) {
    // The result is already a copy of a, so b is not needed and may be null.
    case RGN_COPY: break;
    case RGN_AND:
        if (!b) return REGION_ERROR;
        status = cairo_region_intersect(result.get(), b->get());
        break;
    case RGN_OR:
        if (!b) return REGION_ERROR;
        status = cairo_region_union(result.get(), b->get());
        break;
    }
    if (status != CAIRO_STATUS_SUCCESS) return REGION_ERROR;
    dest = std::move(result);
    return dest.kind();
}

RegionKind OffsetRgn(Region& region, int dx, int dy) {
    if (!region.get()) return REGION_ERROR;
    cairo_region_translate(region.get(), dx, dy);
    return region.kind();
}

// Region coordinates are kept within 16 bits here, like the scan area of a
// region made without a device context.
static constexpr int kPolygonRegionLimit = 32767;

std::optional<Region> CreatePolyPolygonRgn(const Point* points, const int* counts,
                                           int polygons, PolyFillMode rule) {
    if (polygons <= 0 || !points || !counts) return std::nullopt;
    FlatPolygon poly;
    const Point* p = points;
    for (int i = 0; i < polygons; ++i) {
        // Checked for each polygon before its points are read; a bad count gives up the whole
        // region.
        if (counts[i] < 2) return std::nullopt;
        auto& figure = poly.figures.emplace_back();
        // p runs on through the figures, because the points of the polygons follow one another in
        // one array.
        for (int k = 0; k < counts[i]; ++k, ++p)
            figure.push_back({static_cast<double>(p->x), static_cast<double>(p->y)});
    }
    // Reaches from -32767 to 32767 with the far edge excluded, so the last row and column are
    // 32766.
    cairo_rectangle_int_t bounds{-kPolygonRegionLimit, -kPolygonRegionLimit,
                                 2 * kPolygonRegionLimit, 2 * kPolygonRegionLimit};
    return region_from_polygon(poly, rule, bounds);
}

}  // namespace pellix::gdi
