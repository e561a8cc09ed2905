// Aliased strokes as PostScript raster devices paint them: every pixel
// the stroke's outline covers any part of (edges lying exactly on a pixel
// boundary leave the pixel beyond alone), and with stroke adjustment the
// lines parallel to an axis moved to where their width rounded, plus one,
// pixels come out. Off the axes such a stroke is its width plus
// |cos a| + |sin a| pixels wide across, where a pen sampling pixel centres
// would give its width alone. Internal to the painter.
#pragma once

#include <functional>

#include "graphics/drivers/gdi/device_context.h"
#include "graphics/drivers/gdi/painter.h"

namespace pellix::gdi {

// The path with each straight segment parallel to an axis moved across it
// so that a pen `width` pixels wide (exact, not rounded) covers parts of
// its width rounded plus one pixels: onto a pixel boundary when that count
// is even, onto a pixel centre when odd. Curves and slanted segments stay.
DevicePath stroke_adjusted(const DevicePath& path, double width);

// Runs `outline` (which builds and strokes the path on the cairo context
// it is given, in device space) into a coverage mask over `reach`, then
// paints the current source of dc's context through every pixel the
// outline covered any part of.
void paint_any_part(DC& dc, const DeviceBox& reach, const std::function<void(cairo_t*)>& outline);

}  // namespace pellix::gdi
