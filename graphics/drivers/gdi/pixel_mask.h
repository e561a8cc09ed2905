// Painting through a mask of whole pixels: the drawing code marks the
// pixels to paint, and the context's current source is painted through
// exactly those, under the clip. Internal to the painter.
#pragma once

#include <cairo.h>

#include <functional>

#include "graphics/drivers/gdi/device_context.h"
#include "graphics/drivers/gdi/painter.h"

namespace pellix::gdi {

// An A8 surface over device pixels [x0, x0 + width) x [y0, y0 + height).
struct PixelMask {
    cairo_surface_t* surface;
    int x0, y0, width, height;
    void mark(int x, int y) const;
    // Whether (x, y) holds a value other than 0; false outside the mask.
    bool marked(int x, int y) const;
};

// Makes a mask over `reach` (cut to the device), lets `draw` mark it, and
// paints dc's current source through the marked pixels. Values other than
// 0 mark a pixel fully: `draw` may paint coverage with cairo.
void paint_through_mask(DC& dc, const DeviceBox& reach, const std::function<void(const PixelMask&)>& draw);

}  // namespace pellix::gdi
