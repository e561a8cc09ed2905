// Painting a device path on the context's cairo_t: the one place where
// pens and brushes become cairo state. Internal to the device context.
#pragma once

#include "graphics/drivers/gdi/device_context.h"

namespace pellix::gdi {

void paint_fill(DC& dc, const DevicePath& path, PolyFillMode rule, const Brush& brush);
void paint_stroke(DC& dc, const DevicePath& path, const Pen& pen);
void paint_pixel(DC& dc, int x, int y, ColorRef color);

// The logical point in device units, clamped.
PointF logical_to_device(const DC& dc, double x, double y);

}  // namespace pellix::gdi
