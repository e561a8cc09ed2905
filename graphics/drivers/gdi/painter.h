// Painting a device path on the context's cairo_t: the one place where
// pens and brushes become cairo state. Internal to the device context.
#pragma once

#include "graphics/drivers/gdi/device_context.h"

namespace pellix::gdi {

// The device area a painting call can touch.
struct DeviceBox {
    double x0, y0, x1, y1;
};
DeviceBox box_around(const DevicePath& path, double margin);
DeviceBox box_around(const PointF* points, int count, double margin);

// Brackets one painting call: the clip is current, device space is cr's
// user space, antialiasing as the context asks, and nothing (path, matrix,
// source) leaks into the next call. Under a clip mask the drawing goes into
// a group no larger than `reach`, composited through the mask at the end;
// nothing() says the call cannot show at all and need not draw.
class PaintScope {
public:
    PaintScope(DC& dc, const DeviceBox& reach);
    ~PaintScope();
    PaintScope(const PaintScope&) = delete;
    PaintScope& operator=(const PaintScope&) = delete;
    bool nothing() const { return nothing_; }

private:
    DC& dc_;
    cairo_t* cr_;
    bool grouped_ = false;
    bool nothing_ = false;
};

void paint_fill(DC& dc, const DevicePath& path, PolyFillMode rule, const Brush& brush);
void paint_stroke(DC& dc, const DevicePath& path, const Pen& pen);
void paint_pixel(DC& dc, int x, int y, ColorRef color);

// The logical point in device units, clamped.
PointF logical_to_device(const DC& dc, double x, double y);

}  // namespace pellix::gdi
