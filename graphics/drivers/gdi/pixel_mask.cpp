/*
 * Paints a context's source through a temporary mask of device pixels. The mask covers the
 * requested box cut to the device, a callback marks it, and the marks are made fully on or off
 * before painting. Coordinates given to the mask are device pixels, which it shifts to its own
 * corner.
 */
#include "graphics/drivers/gdi/pixel_mask.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

namespace pellix::gdi {

void PixelMask::mark(int x, int y) const {
    x -= x0;
    y -= y0;
    // Pixels outside are dropped, so drawing code may mark past the edge without clipping first.
    if (x < 0 || y < 0 || x >= width || y >= height) return;
    cairo_image_surface_get_data(surface)[static_cast<std::ptrdiff_t>(y) * cairo_image_surface_get_stride(surface) + x] =
        255;
}

bool PixelMask::marked(int x, int y) const {
    x -= x0;
    y -= y0;
    if (x < 0 || y < 0 || x >= width || y >= height) return false;
    return cairo_image_surface_get_data(surface)[static_cast<std::ptrdiff_t>(y) * cairo_image_surface_get_stride(surface) +
                                                 x] != 0;
}

void paint_through_mask(DC& dc, const DeviceBox& reach, const std::function<void(const PixelMask&)>& draw) {
    // Rounds outwards to whole pixels: a reach from 2.3 to 5.1 gives columns 2 to 5.
    const int x0 = static_cast<int>(std::max(0.0, std::floor(reach.x0)));
    const int y0 = static_cast<int>(std::max(0.0, std::floor(reach.y0)));
    const int x1 = static_cast<int>(std::min<double>(dc.width(), std::ceil(reach.x1)));
    const int y1 = static_cast<int>(std::min<double>(dc.height(), std::ceil(reach.y1)));
    if (x1 <= x0 || y1 <= y0) return;
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_A8, x1 - x0, y1 - y0);
    if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS) {
        cairo_surface_destroy(surface);
        return;
    }
    cairo_surface_flush(surface);
    draw(PixelMask{surface, x0, y0, x1 - x0, y1 - y0});
    cairo_surface_flush(surface);
    unsigned char* data = cairo_image_surface_get_data(surface);
    const int stride = cairo_image_surface_get_stride(surface);
    for (int y = 0; y < y1 - y0; ++y) {
        unsigned char* row = data + static_cast<std::ptrdiff_t>(y) * stride;
        // Partial coverage left by cairo drawing, such as 40, becomes 255, so no soft edge
        // remains.
        for (int x = 0; x < x1 - x0; ++x) row[x] = row[x] ? 255 : 0;
    }
    cairo_surface_mark_dirty(surface);
    cairo_t* cr = dc.cairo();
    // Must precede the mask call, whose x0 and y0 are device pixels.
    dc.use_device_space();
    cairo_mask_surface(cr, surface, x0, y0);
    cairo_surface_destroy(surface);
}

}  // namespace pellix::gdi
