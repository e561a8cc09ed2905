// Aliased fills as PostScript raster devices paint them: every pixel the
// shape covers any part of, and none that its edge only borders (a
// rectangle from y = 7 to y = 9.78 lights rows 7 to 9, where pixel centres
// and a one-pixel outline light rows 7 to 10). A figure without area, flat
// along a pixel boundary or a single point, lights the pixels a line
// thinner than a pixel lights along it, so that no figure vanishes.
// Internal to the painter.
#pragma once

#include "graphics/drivers/gdi/device_context.h"
#include "graphics/drivers/gdi/painter.h"

namespace pellix::gdi {

void paint_any_part_fill(DC& dc, const DevicePath& path, PolyFillMode rule, const Brush& brush);

}  // namespace pellix::gdi
