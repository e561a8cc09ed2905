// Painting a device path on the context's cairo_t: the one place where
// pens and brushes become cairo state. Internal to the device context.
#pragma once

#include "graphics/drivers/gdi/device_context.h"

namespace pellix::gdi {

// Brackets one painting call: the clip is current, device space is cr's
// user space, antialiasing as the context asks, and nothing (path, matrix,
// source) leaks into the next call.
class PaintScope {
public:
    explicit PaintScope(DC& dc);
    ~PaintScope();
    PaintScope(const PaintScope&) = delete;
    PaintScope& operator=(const PaintScope&) = delete;

private:
    cairo_t* cr_;
};

void paint_fill(DC& dc, const DevicePath& path, PolyFillMode rule, const Brush& brush);
void paint_stroke(DC& dc, const DevicePath& path, const Pen& pen);
void paint_pixel(DC& dc, int x, int y, ColorRef color);

// The logical point in device units, clamped.
PointF logical_to_device(const DC& dc, double x, double y);

}  // namespace pellix::gdi
