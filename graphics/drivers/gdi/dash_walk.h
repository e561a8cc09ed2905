// A dash pattern walked along a stroke's figures as PostScript devices
// walk it: afresh at each figure, on across its corners, and a cut the
// arithmetic puts within a hair of a corner or of the figure's end is made
// there, so that a dotted line a whole number of periods long ends on its
// last dot as gs draws it, however single precision rounded its end.
// Internal to the painter.
#pragma once

#include <functional>
#include <vector>

#include "graphics/drivers/gdi/device_path.h"

namespace pellix::gdi {

struct DashPattern {
    std::vector<double> lengths;  // in the units of the figure's points
    double offset = 0;            // into one on/off cycle
};

// How near a cut, in the figure's units, counts as at it: a 256th of a
// pixel, the grid gs and cairo round device coordinates to.
inline constexpr double kDashHair = 1.0 / 256;

// The path's figures as polylines within `tolerance`, a closed figure
// ending at its start.
FlatPolygon dash_polylines(const DevicePath& path, double tolerance);

// Hands each "on" piece of the figure to on_piece: the points it runs
// through, from its start to its end (the same point twice for a piece of
// no length, which round and square caps make a dot).
void dash_figure(const std::vector<PointF>& figure, const DashPattern& pattern,
                 const std::function<void(const std::vector<PointF>&)>& on_piece);

// Whether the pattern puts a piece of no length at the figure's end.
bool dash_ends_on_dot(const std::vector<PointF>& figure, const DashPattern& pattern);

}  // namespace pellix::gdi
