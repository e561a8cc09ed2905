#include "graphics/drivers/win32_image_paint.h"

#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <memory>

#include "graphics/drivers/gdi/device_path.h"
#include "graphics/drivers/gdi/mapping.h"
#include "graphics/drivers/gdi/painter.h"

using namespace pellix::gdi;

namespace {

using Surface = std::unique_ptr<cairo_surface_t, decltype(&cairo_surface_destroy)>;

unsigned index_at(const BitmapInfo& info, const uint8_t* row, int x) {
    switch (info.bit_count) {
    case 1: return (row[x >> 3] >> (7 - (x & 7))) & 1u;
    case 4: return (row[x >> 1] >> ((x & 1) ? 0 : 4)) & 15u;
    default: return row[x];
    }
}

uint32_t opaque(const RgbQuad& q) {
    return 0xff000000u | static_cast<uint32_t>(q.red) << 16 | static_cast<uint32_t>(q.green) << 8 | q.blue;
}

bool keyed_rgb(const DibPaint& how, const uint8_t* bgr) {
    const int rgb[3] = {bgr[2], bgr[1], bgr[0]};
    for (int c = 0; c < 3; ++c)
        if (rgb[c] < how.key_low[c] || rgb[c] > how.key_high[c]) return false;
    return true;
}

// The bitmap as premultiplied ARGB in image orientation: keyed samples are
// fully transparent.
Surface colour_surface(const BitmapInfo& info, const uint8_t* bits, int stride, const DibPaint& how) {
    const int w = info.width, h = std::abs(info.height);
    Surface s(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h), cairo_surface_destroy);
    if (cairo_surface_status(s.get()) != CAIRO_STATUS_SUCCESS) return s;
    cairo_surface_flush(s.get());
    uint8_t* data = cairo_image_surface_get_data(s.get());
    const int out_stride = cairo_image_surface_get_stride(s.get());
    uint32_t palette[256];
    for (int i = 0; i < 256; ++i) {
        const bool keyed = how.kind == DibPaint::keyed && i >= how.key_low[0] && i <= how.key_high[0];
        palette[i] = keyed ? 0u : opaque(info.colors[i]);
    }
    for (int y = 0; y < h; ++y) {
        const uint8_t* row = bits + static_cast<int64_t>(y) * stride;
        auto* out = reinterpret_cast<uint32_t*>(data + static_cast<int64_t>(y) * out_stride);
        if (info.bit_count == 24) {
            for (int x = 0; x < w; ++x) {
                const uint8_t* p = row + 3 * x;
                out[x] = how.kind == DibPaint::keyed && keyed_rgb(how, p)
                             ? 0u
                             : 0xff000000u | static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[1]) << 8 | p[0];
            }
        } else {
            for (int x = 0; x < w; ++x) out[x] = palette[index_at(info, row, x)];
        }
    }
    cairo_surface_mark_dirty(s.get());
    return s;
}

// A mask bitmap as coverage: index 0 paints.
Surface mask_surface(const BitmapInfo& info, const uint8_t* bits, int stride) {
    const int w = info.width, h = std::abs(info.height);
    Surface s(cairo_image_surface_create(CAIRO_FORMAT_A8, w, h), cairo_surface_destroy);
    if (cairo_surface_status(s.get()) != CAIRO_STATUS_SUCCESS) return s;
    cairo_surface_flush(s.get());
    uint8_t* data = cairo_image_surface_get_data(s.get());
    const int out_stride = cairo_image_surface_get_stride(s.get());
    for (int y = 0; y < h; ++y) {
        const uint8_t* row = bits + static_cast<int64_t>(y) * stride;
        uint8_t* out = data + static_cast<int64_t>(y) * out_stride;
        for (int x = 0; x < w; ++x) out[x] = index_at(info, row, x) == 0 ? 255 : 0;
    }
    cairo_surface_mark_dirty(s.get());
    return s;
}

// The device pixels of the box that hold the centre of a painting sample
// of the mask, as coverage: where the bitmap shrinks, samples that nearest
// sampling would pass over still paint the pixel they fall in.
Surface sample_centres(cairo_surface_t* mask, const XForm& map, const DeviceBox& box) {
    const int x0 = static_cast<int>(std::floor(box.x0)), y0 = static_cast<int>(std::floor(box.y0));
    const int bw = static_cast<int>(std::ceil(box.x1)) - x0, bh = static_cast<int>(std::ceil(box.y1)) - y0;
    Surface s(cairo_image_surface_create(CAIRO_FORMAT_A8, bw, bh), cairo_surface_destroy);
    if (cairo_surface_status(s.get()) != CAIRO_STATUS_SUCCESS) return s;
    cairo_surface_flush(s.get());
    const int w = cairo_image_surface_get_width(mask), h = cairo_image_surface_get_height(mask);
    const uint8_t* in = cairo_image_surface_get_data(mask);
    const int in_stride = cairo_image_surface_get_stride(mask);
    uint8_t* out = cairo_image_surface_get_data(s.get());
    const int out_stride = cairo_image_surface_get_stride(s.get());
    for (int v = 0; v < h; ++v) {
        const uint8_t* samples = in + static_cast<int64_t>(v) * in_stride;
        for (int u = 0; u < w; ++u) {
            if (!samples[u]) continue;
            const PointF centre = xform_apply(map, {u + 0.5, v + 0.5});
            const int x = static_cast<int>(std::floor(centre.x)) - x0, y = static_cast<int>(std::floor(centre.y)) - y0;
            if (x >= 0 && y >= 0 && x < bw && y < bh) out[static_cast<int64_t>(y) * out_stride + x] = 255;
        }
    }
    cairo_surface_mark_dirty(s.get());
    return s;
}

}  // namespace

DibPaintResult DibPaint_Draw(DeviceContext& dc, const BitmapInfo& info, const uint8_t* bits, int stride,
                             const XForm& map, const DibPaint& how) {
    const int w = info.width, h = std::abs(info.height);
    if (w <= 0 || h <= 0 || !bits) return DibPaintResult::off_device;
    XForm inverse;
    if (!xform_invert(map, &inverse)) return DibPaintResult::off_device;
    PointF corners[4] = {xform_apply(map, {0, 0}), xform_apply(map, {1.0 * w, 0}), xform_apply(map, {0, 1.0 * h}),
                         xform_apply(map, {1.0 * w, 1.0 * h})};
    for (const PointF& c : corners)
        if (!(std::fabs(c.x) <= kDeviceLimit && std::fabs(c.y) <= kDeviceLimit)) return DibPaintResult::off_device;

    Surface surface = how.kind == DibPaint::mask ? mask_surface(info, bits, stride)
                                                 : colour_surface(info, bits, stride, how);
    if (cairo_surface_status(surface.get()) != CAIRO_STATUS_SUCCESS) return DibPaintResult::no_memory;

    const bool shrinking = std::hypot(map.eM11, map.eM12) < 1 || std::hypot(map.eM21, map.eM22) < 1;
    const cairo_filter_t filter = how.nearest || !shrinking ? CAIRO_FILTER_NEAREST : CAIRO_FILTER_GOOD;

    const DeviceBox box = box_around(corners, 4, 1);
    PaintScope scope(dc, box);
    if (scope.nothing()) return DibPaintResult::drawn;
    cairo_t* cr = dc.cairo();
    // The pattern matrix takes device pixels back to image samples.
    cairo_pattern_t* pattern = cairo_pattern_create_for_surface(surface.get());
    cairo_matrix_t m;
    cairo_matrix_init(&m, inverse.eM11, inverse.eM12, inverse.eM21, inverse.eM22, inverse.eDx, inverse.eDy);
    cairo_pattern_set_matrix(pattern, &m);
    cairo_pattern_set_filter(pattern, filter);
    if (how.kind == DibPaint::mask) {
        // Masks are sampled, never smoothed: with no extension, pixels
        // whose centre falls outside the bitmap stay as they were, and
        // pixels that hold a painting sample's centre paint though theirs
        // falls outside.
        const RgbQuad& c = info.colors[0];
        cairo_pattern_set_extend(pattern, CAIRO_EXTEND_NONE);
        cairo_rectangle(cr, box.x0, box.y0, box.x1 - box.x0, box.y1 - box.y0);
        cairo_clip(cr);
        cairo_set_source_rgb(cr, c.red / 255.0, c.green / 255.0, c.blue / 255.0);
        cairo_mask(cr, pattern);
        if (how.keep_ink && shrinking) {
            Surface centres = sample_centres(surface.get(), map, box);
            if (cairo_surface_status(centres.get()) != CAIRO_STATUS_SUCCESS) {
                cairo_pattern_destroy(pattern);
                return DibPaintResult::no_memory;
            }
            cairo_mask_surface(cr, centres.get(), std::floor(box.x0), std::floor(box.y0));
        }
    } else {
        // The image's parallelogram painted aliased: the pixels whose centre
        // falls inside it, which places the image exactly under any affine
        // map. Its edge samples extend beyond it, so that smoothing takes in
        // no colour from outside: the edge pixels come out whole, as GDI
        // paints a bitmap's destination.
        cairo_pattern_set_extend(pattern, CAIRO_EXTEND_PAD);
        cairo_move_to(cr, corners[0].x, corners[0].y);
        cairo_line_to(cr, corners[1].x, corners[1].y);
        cairo_line_to(cr, corners[3].x, corners[3].y);
        cairo_line_to(cr, corners[2].x, corners[2].y);
        cairo_close_path(cr);
        cairo_set_source(cr, pattern);
        cairo_fill(cr);
    }
    cairo_pattern_destroy(pattern);
    return DibPaintResult::drawn;
}
