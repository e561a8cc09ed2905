#include "graphics/drivers/gdi/device_context.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace pellix::gdi {

DeviceContext::DeviceContext(cairo_t* cr, cairo_surface_t* owned, int width, int height,
                             int dpi_x, int dpi_y)
    : cr_(cr), owned_surface_(owned), width_(width), height_(height) {
    state.mapping.dpi_x = dpi_x;
    state.mapping.dpi_y = dpi_y;
    cairo_get_matrix(cr_, &device_matrix_);
    // Our base level: the clip we set lives above it, and leaving restores
    // the borrowed context as we found it.
    cairo_save(cr_);
}

std::unique_ptr<DeviceContext> DeviceContext::create_image(int width, int height, int dpi) {
    width = std::max(width, 1);
    height = std::max(height, 1);
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
    if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS) {
        cairo_surface_destroy(surface);
        return nullptr;
    }
    cairo_t* cr = cairo_create(surface);
    cairo_set_source_rgb(cr, 1, 1, 1);
    cairo_paint(cr);
    return std::unique_ptr<DeviceContext>(
        new DeviceContext(cr, surface, width, height, dpi, dpi));
}

std::unique_ptr<DeviceContext> DeviceContext::attach(cairo_t* cr, int width, int height,
                                                     int dpi_x, int dpi_y) {
    return std::unique_ptr<DeviceContext>(
        new DeviceContext(cairo_reference(cr), nullptr, width, height, dpi_x, dpi_y));
}

DeviceContext::~DeviceContext() {
    cairo_restore(cr_);
    cairo_destroy(cr_);
    if (owned_surface_) cairo_surface_destroy(owned_surface_);
}

void DeviceContext::sync_clip() {
    if (clip_synced_) return;
    cairo_restore(cr_);
    cairo_save(cr_);
    if (state.clip) {
        cairo_new_path(cr_);
        use_device_space();
        for (const cairo_rectangle_int_t& r : state.clip->rectangles())
            cairo_rectangle(cr_, r.x, r.y, r.width, r.height);
        // An empty path clips everything away, as an empty region should.
        cairo_clip(cr_);
    }
    clip_synced_ = true;
}

int SaveDC(DC& dc) {
    dc.saved.push_back(dc.state);
    return static_cast<int>(dc.saved.size());
}

bool RestoreDC(DC& dc, int level) {
    long depth = static_cast<long>(dc.saved.size());
    long index = level < 0 ? depth + level : static_cast<long>(level) - 1;
    if (level == 0 || index < 0 || index >= depth) return false;
    dc.state = std::move(dc.saved[static_cast<std::size_t>(index)]);
    dc.saved.resize(static_cast<std::size_t>(index));
    dc.clip_changed();
    return true;
}

ColorRef SetTextColor(DC& dc, ColorRef color) {
    return std::exchange(dc.state.text_color, color);
}
ColorRef GetTextColor(const DC& dc) { return dc.state.text_color; }
ColorRef SetBkColor(DC& dc, ColorRef color) { return std::exchange(dc.state.bk_color, color); }
ColorRef GetBkColor(const DC& dc) { return dc.state.bk_color; }

int SetBkMode(DC& dc, int mode) {
    if (mode != TRANSPARENT && mode != OPAQUE) return 0;
    return std::exchange(dc.state.bk_mode, static_cast<BkMode>(mode));
}
int GetBkMode(const DC& dc) { return dc.state.bk_mode; }

int SetPolyFillMode(DC& dc, int mode) {
    if (mode != ALTERNATE && mode != WINDING) return 0;
    return std::exchange(dc.state.fill_mode, static_cast<PolyFillMode>(mode));
}
int GetPolyFillMode(const DC& dc) { return dc.state.fill_mode; }

unsigned SetTextAlign(DC& dc, unsigned align) { return std::exchange(dc.state.text_align, align); }
unsigned GetTextAlign(const DC& dc) { return dc.state.text_align; }

bool SetMiterLimit(DC& dc, double limit, double* old) {
    if (!(limit >= 1) || !std::isfinite(limit)) return false;
    if (old) *old = dc.state.miter_limit;
    dc.state.miter_limit = limit;
    return true;
}

Pen SelectPen(DC& dc, const Pen& pen) { return std::exchange(dc.state.pen, pen); }
Brush SelectBrush(DC& dc, const Brush& brush) { return std::exchange(dc.state.brush, brush); }
void SetAntialias(DC& dc, bool on) { dc.antialias = on; }

}  // namespace pellix::gdi
