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

// The device pixels of the box whose centre lies in a painting sample of
// the mask grown by `grow` pixels on every side (a sample covers its
// device rectangle's lower edges, not its upper ones), as coverage. Only
// for a map that keeps the axes, where each sample is a device rectangle.
Surface grown_samples(cairo_surface_t* mask, const XForm& map, const DeviceBox& box, double grow) {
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
    // The pixels whose centre (i + 0.5) lies in [low - grow, high + grow),
    // the edges taken to a 256th of a pixel as gs keeps them, so that
    // rounding noise of the map puts no centre on the wrong side of an
    // edge that passes through it. Along an axis of a single sample gs
    // paints every pixel the sample touches (a mask of one row is a bar).
    auto centres = [grow](double a, double b, bool single, int origin, int size, int* first, int* last) {
        const double low = std::round(std::min(a, b) * 256) / 256, high = std::round(std::max(a, b) * 256) / 256;
        const double from = single ? std::floor(low) : std::ceil(low - grow - 0.5);
        const double to = single ? std::ceil(high) - 1 : std::ceil(high + grow - 0.5) - 1;
        *first = std::max(0, static_cast<int>(from) - origin);
        *last = std::min(size - 1, static_cast<int>(to) - origin);
    };
    for (int v = 0; v < h; ++v) {
        const uint8_t* samples = in + static_cast<int64_t>(v) * in_stride;
        const PointF low = xform_apply(map, {0, 1.0 * v}), high = xform_apply(map, {0, v + 1.0});
        int row_first, row_last;
        centres(low.y, high.y, h == 1, y0, bh, &row_first, &row_last);
        for (int u = 0; u < w; ++u) {
            if (!samples[u]) continue;
            const PointF left = xform_apply(map, {1.0 * u, 0}), right = xform_apply(map, {u + 1.0, 0});
            int first, last;
            centres(left.x, right.x, w == 1, x0, bw, &first, &last);
            for (int y = row_first; y <= row_last; ++y)
                for (int x = first; x <= last; ++x) out[static_cast<int64_t>(y) * out_stride + x] = 255;
        }
    }
    cairo_surface_mark_dirty(s.get());
    return s;
}

// The samples of a DibMask as coverage: 255 where the image shows.
Surface mask_plane_surface(const DibMask& mask) {
    Surface s(cairo_image_surface_create(CAIRO_FORMAT_A8, mask.width, mask.height), cairo_surface_destroy);
    if (cairo_surface_status(s.get()) != CAIRO_STATUS_SUCCESS) return s;
    cairo_surface_flush(s.get());
    uint8_t* data = cairo_image_surface_get_data(s.get());
    const int out_stride = cairo_image_surface_get_stride(s.get());
    for (int y = 0; y < mask.height; ++y) {
        const uint8_t* row = mask.bits + static_cast<int64_t>(y) * mask.stride;
        uint8_t* out = data + static_cast<int64_t>(y) * out_stride;
        for (int x = 0; x < mask.width; ++x)
            out[x] = static_cast<int>((row[x >> 3] >> (7 - (x & 7))) & 1u) == mask.shows ? 255 : 0;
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
        // whose centre falls outside the bitmap stay as they were.
        const RgbQuad& c = info.colors[0];
        cairo_pattern_set_extend(pattern, CAIRO_EXTEND_NONE);
        cairo_rectangle(cr, box.x0, box.y0, box.x1 - box.x0, box.y1 - box.y0);
        cairo_clip(cr);
        cairo_set_source_rgb(cr, c.red / 255.0, c.green / 255.0, c.blue / 255.0);
        // Where the map keeps the axes the pixels are found from the
        // samples' device rectangles, so that a centre on the line between
        // two samples belongs to the one that starts there, as gs has it
        // (cairo's sampling takes the one that ends there).
        if (map.eM12 == 0 && map.eM21 == 0) {
            Surface grown = grown_samples(surface.get(), map, box, how.grow);
            if (cairo_surface_status(grown.get()) != CAIRO_STATUS_SUCCESS) {
                cairo_pattern_destroy(pattern);
                return DibPaintResult::no_memory;
            }
            cairo_mask_surface(cr, grown.get(), std::floor(box.x0), std::floor(box.y0));
        } else {
            cairo_mask(cr, pattern);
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
        if (!how.through) {
            cairo_fill(cr);
        } else {
            XForm mask_inverse;
            Surface coverage = mask_plane_surface(*how.through);
            if (cairo_surface_status(coverage.get()) != CAIRO_STATUS_SUCCESS) {
                cairo_pattern_destroy(pattern);
                return DibPaintResult::no_memory;
            }
            cairo_clip(cr);
            if (how.through->width > 0 && how.through->height > 0 && xform_invert(how.through->map, &mask_inverse)) {
                cairo_pattern_t* shows = cairo_pattern_create_for_surface(coverage.get());
                cairo_matrix_t mm;
                cairo_matrix_init(&mm, mask_inverse.eM11, mask_inverse.eM12, mask_inverse.eM21, mask_inverse.eM22,
                                  mask_inverse.eDx, mask_inverse.eDy);
                cairo_pattern_set_matrix(shows, &mm);
                cairo_pattern_set_filter(shows, CAIRO_FILTER_NEAREST);
                cairo_pattern_set_extend(shows, CAIRO_EXTEND_NONE);
                cairo_mask(cr, shows);
                cairo_pattern_destroy(shows);
            }
        }
    }
    cairo_pattern_destroy(pattern);
    return DibPaintResult::drawn;
}
