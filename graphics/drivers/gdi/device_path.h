// A path in device coordinates, as a path bracket records it: every point
// went through the logical-to-device map when it was added and was clamped
// to a range cairo's fixed-point arithmetic holds.
#pragma once

#include <cairo.h>
#include <vector>

#include "graphics/drivers/gdi/gdi_types.h"

namespace pellix::gdi {

enum class PathOp { move, line, curve, close };

struct PathElement {
    PathOp op;
    PointF p[3];  // line/move: p[0]; curve: two controls and the end
};

struct DevicePath {
    std::vector<PathElement> elements;
};

// Largest device coordinate handed to cairo (its 24.8 fixed point holds
// about 8.3 million; the margin keeps pen widths and dashes inside).
inline constexpr double kDeviceLimit = 4194304.0;

// NaN becomes 0, infinities and huge values the limit.
double clamp_device(double v);
PointF clamp_device(PointF p);

// Appends the path to cr's current path in cr's user space.
void device_path_to_cairo(const DevicePath& path, cairo_t* cr);

// Straight segments only: curves flattened to within `tolerance` device
// units; each figure is a list of points, a closed one repeats no point.
struct FlatPolygon {
    std::vector<std::vector<PointF>> figures;
};
FlatPolygon device_path_flatten(const DevicePath& path, double tolerance);

}  // namespace pellix::gdi
