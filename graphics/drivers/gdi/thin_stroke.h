// Aliased strokes thinner than a pixel as PostScript raster devices draw
// them: one pixel per step along the line's longer axis, the pixel the
// line passes through at the middle of that step (a line at y = 1.83
// lights row 1, where a one-pixel GDI pen lights the row whose centre is
// nearest, row 2), and every dash lighting the pixels it passes through,
// however short: a dotted line's dots a fraction of a pixel long do not
// vanish. Internal to the painter.
#pragma once

#include "graphics/drivers/gdi/device_context.h"
#include "graphics/drivers/gdi/painter.h"

namespace pellix::gdi {

// Strokes path (device space) with the pen's colour and dashes; the dash
// lengths and offset are multiplied by `dash_scale` (device pixels per pen
// unit along the path).
void paint_thin_stroke(DC& dc, const DevicePath& path, const Pen& pen, double dash_scale);

}  // namespace pellix::gdi
