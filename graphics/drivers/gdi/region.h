// Regions: sets of whole device pixels kept as cairo's banded rectangle
// lists, so that intersection, union and offset are exact and a region
// becomes a pixel-aligned cairo clip without loss.
#pragma once

#include <cairo.h>
#include <optional>
#include <vector>

#include "graphics/drivers/gdi/device_path.h"
#include "graphics/drivers/gdi/gdi_types.h"

namespace pellix::gdi {

class Region {
public:
    Region();  // empty
    explicit Region(const std::vector<cairo_rectangle_int_t>& rects);
    Region(const Region& other);
    Region(Region&& other) noexcept;
    Region& operator=(const Region& other);
    Region& operator=(Region&& other) noexcept;
    ~Region();

    cairo_region_t* get() const { return region_; }
    bool contains(int x, int y) const;
    RegionKind kind() const;
    std::vector<cairo_rectangle_int_t> rectangles() const;

private:
    cairo_region_t* region_;
};

// Pixels whose centres lie inside the polygon under the fill rule,
// restricted to `bounds` (the rows and columns scanned).
Region region_from_polygon(const FlatPolygon& polygon, PolyFillMode rule,
                           const cairo_rectangle_int_t& bounds);

// dest = a op b (b unused for RGN_COPY). dest may be a or b.
RegionKind CombineRgn(Region& dest, const Region& a, const Region* b, RegionOp op);
RegionKind OffsetRgn(Region& region, int dx, int dy);
// A region from `polygons` closed polygons given in device units, counts[i]
// points each, taken one after the other from `points`; std::nullopt when a
// count is below 2.
std::optional<Region> CreatePolyPolygonRgn(const Point* points, const int* counts,
                                           int polygons, PolyFillMode rule);

}  // namespace pellix::gdi
