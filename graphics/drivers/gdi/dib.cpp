/*
 * Puts pixel data on a device context: packed bitmaps, another context's image, or a ready icon
 * surface. Bitmap and context copies share one route: cut the source rectangle to what exists,
 * build an opaque temporary surface, compose a map from its pixels to the destination device,
 * refuse singular or out-of-range maps, then draw through that map. OR and AND operations leave
 * this route when the context has its own image, and work on the page's pixels directly. Icons
 * skip the scaling and go down at whole device pixels.
 */
#include "graphics/drivers/gdi/dib.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "graphics/drivers/gdi/painter.h"

namespace pellix::gdi {

int dib_row_stride(int width, int bit_count) {
    // Rounds the bits up to whole 32-bit words: 5 pixels of 24 bits are 120 bits, (120 + 31) / 32
    // = 4 words, 16 bytes. The product is 64-bit so that wide rows do not overflow it.
    return static_cast<int>((static_cast<long long>(bit_count) * width + 31) / 32 * 4);
}

int SetStretchBltMode(DC& dc, int mode) {
    // An unknown mode leaves the state untouched; 0 is not a mode, so it can't be mistaken for a
    // previous one.
    if (mode < BLACKONWHITE || mode > HALFTONE) return 0;
    return std::exchange(dc.state.stretch_mode, mode);
}

int GetStretchBltMode(const DC& dc) { return dc.state.stretch_mode; }

namespace {

using Surface = std::unique_ptr<cairo_surface_t, decltype(&cairo_surface_destroy)>;

// Packs a pixel as cairo's ARGB32 expects it, a native-endian word. With full alpha the
// premultiplied and plain colours are equal, so no scaling is needed.
std::uint32_t opaque_pixel(std::uint8_t r, std::uint8_t g, std::uint8_t b) {
    return 0xff000000u | (static_cast<std::uint32_t>(r) << 16) |
           (static_cast<std::uint32_t>(g) << 8) | b;
}

std::uint32_t palette_pixel(const BitmapInfo& info, unsigned index) {
    // The mask keeps the index within the 256 table entries.
    const RgbQuad& q = info.colors[index & 0xff];
    return opaque_pixel(q.red, q.green, q.blue);
}

// The source rectangle as an opaque image surface, top row first.
Surface source_surface(const BitmapInfo& info, const std::uint8_t* bits, int x_src,
                       int top_row, int width, int height, bool bottom_up, bool invert) {
    Surface surface(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height),
                    cairo_surface_destroy);
    // A failed surface is returned as it is; the caller must check its status before drawing.
    if (cairo_surface_status(surface.get()) != CAIRO_STATUS_SUCCESS) return surface;
    cairo_surface_flush(surface.get());
    unsigned char* data = cairo_image_surface_get_data(surface.get());
    int stride = cairo_image_surface_get_stride(surface.get());
    // 64-bit, so that the row offset into a large bitmap is not computed in int.
    long long row_bytes = dib_row_stride(info.width, info.bit_count);
    int rows = std::abs(info.height);
    for (int v = 0; v < height; ++v) {
        // top_row counts from the top of the bitmap; bottom-up bits store the
        // bottom row first.
        int image_row = top_row + v;
        // In a bottom-up bitmap of 10 rows, image row 0 is stored row 9 and image row 9 is stored
        // row 0.
        int stored = bottom_up ? rows - 1 - image_row : image_row;
        const std::uint8_t* row = bits + row_bytes * stored;
        auto* out = reinterpret_cast<std::uint32_t*>(data + static_cast<long long>(v) * stride);
        for (int u = 0; u < width; ++u) {
            int x = x_src + u;
            std::uint32_t p = 0;
            switch (info.bit_count) {
            // The leftmost pixel is the highest bit: x = 10 reads byte 1, shifted right by 7 - 2 =
            // 5.
            case 1: p = palette_pixel(info, (row[x >> 3] >> (7 - (x & 7))) & 1u); break;
            // Two pixels share a byte, the even x in the high half.
            case 4: p = palette_pixel(info, (row[x >> 1] >> ((x & 1) ? 0 : 4)) & 15u); break;
            case 8: p = palette_pixel(info, row[x]); break;
            case 24: p = opaque_pixel(row[3 * x + 2], row[3 * x + 1], row[3 * x]); break;
            }
            // Flips the colour bits only; alpha stays 255, which combine_bitwise relies on to
            // recognise covered pixels.
            out[u] = invert ? (p ^ 0x00ffffffu) : p;
        }
    }
    cairo_surface_mark_dirty(surface.get());
    return surface;
}

cairo_matrix_t to_cairo(const XForm& m) {
    cairo_matrix_t c;
    // cairo takes the coefficients in the order xx, yx, xy, yy, which is the row-vector order of
    // XForm, so nothing is transposed.
    cairo_matrix_init(&c, m.eM11, m.eM12, m.eM21, m.eM22, m.eDx, m.eDy);
    return c;
}

// Draws the source surface through image-to-device map `map` on cr, whose
// user space is device space.
void draw_source(cairo_t* cr, cairo_surface_t* source, const XForm& map, int width, int height,
                 cairo_filter_t filter) {
    cairo_matrix_t m = to_cairo(map);
    // Must precede setting the source, because cairo fixes a pattern to the user space in force at
    // that moment. Afterwards one user unit is one source pixel, and cr is left transformed.
    cairo_transform(cr, &m);
    cairo_set_source_surface(cr, source, 0, 0);
    cairo_pattern_set_filter(cairo_get_source(cr), filter);
    // Samples just outside the image repeat its edge pixels; otherwise filtering would blend the
    // border with transparency.
    cairo_pattern_set_extend(cairo_get_source(cr), CAIRO_EXTEND_PAD);
    cairo_rectangle(cr, 0, 0, width, height);
    cairo_fill(cr);
}

bool inside_mask(cairo_surface_t* mask, const cairo_rectangle_int_t& box, int x, int y) {
    // The mask covers only its box, so page coordinates are made relative to it; anything outside
    // the box counts as clipped away.
    int mx = x - box.x, my = y - box.y;
    if (mx < 0 || my < 0 || mx >= box.width || my >= box.height) return false;
    const unsigned char* data = cairo_image_surface_get_data(mask);
    return data[static_cast<long long>(my) * cairo_image_surface_get_stride(mask) + mx] != 0;
}

// Exact bitwise raster operation on the owned image: the source is first
// drawn alone, under the same clip, into a scratch image over its device
// box; every pixel it covered is then combined with the page.
void combine_bitwise(DC& dc, cairo_surface_t* source, const XForm& map, int width, int height,
                     cairo_filter_t filter, int rop, const PointF corners[4]) {
    double x0 = corners[0].x, x1 = x0, y0 = corners[0].y, y1 = y0;
    for (int i = 1; i < 4; ++i) {
        x0 = std::min(x0, corners[i].x);
        x1 = std::max(x1, corners[i].x);
        y0 = std::min(y0, corners[i].y);
        y1 = std::max(y1, corners[i].y);
    }
    // Rounds outwards to whole pixels and cuts to the page, so the loops below stay inside both
    // images. The casts to int fit because draw_dib has already limited the corners to
    // kDeviceLimit.
    int bx0 = std::max(0, static_cast<int>(std::floor(x0)));
    int by0 = std::max(0, static_cast<int>(std::floor(y0)));
    int bx1 = std::min(dc.width(), static_cast<int>(std::ceil(x1)));
    int by1 = std::min(dc.height(), static_cast<int>(std::ceil(y1)));
    if (bx1 <= bx0 || by1 <= by0) return;

    Surface scratch(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, bx1 - bx0, by1 - by0),
                    cairo_surface_destroy);
    if (cairo_surface_status(scratch.get()) != CAIRO_STATUS_SUCCESS) return;
    dc.sync_clip();
    cairo_surface_t* mask = dc.clip_mask();
    cairo_t* cr = cairo_create(scratch.get());
    // Page pixel (bx0, by0) becomes scratch pixel (0, 0), so the clip rectangles and the map can
    // stay in page coordinates.
    cairo_translate(cr, -bx0, -by0);
    // A clip made of rectangles is applied by cairo here; one with a mask is tested pixel by pixel
    // in the loop below.
    if (dc.state.clip && !mask) {
        for (const cairo_rectangle_int_t& r : dc.state.clip->rectangles())
            cairo_rectangle(cr, r.x, r.y, r.width, r.height);
        cairo_clip(cr);
    }
    // Without antialiasing a pixel is either covered or not. The scratch starts transparent and
    // the source is opaque, so alpha 255 marks exactly the covered pixels.
    cairo_set_antialias(cr, CAIRO_ANTIALIAS_NONE);
    cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
    draw_source(cr, source, map, width, height, filter);
    cairo_destroy(cr);
    cairo_surface_flush(scratch.get());

    cairo_surface_t* page = dc.image_surface();
    // Pending cairo drawing must reach memory before the bytes are read and changed, and cairo
    // must be told of the change at the end.
    cairo_surface_flush(page);
    unsigned char* page_data = cairo_image_surface_get_data(page);
    int page_stride = cairo_image_surface_get_stride(page);
    const unsigned char* scratch_data = cairo_image_surface_get_data(scratch.get());
    int scratch_stride = cairo_image_surface_get_stride(scratch.get());
    for (int y = by0; y < by1; ++y) {
        auto* out = reinterpret_cast<std::uint32_t*>(page_data + static_cast<long long>(y) * page_stride);
        const auto* in = reinterpret_cast<const std::uint32_t*>(
            scratch_data + static_cast<long long>(y - by0) * scratch_stride);
        for (int x = bx0; x < bx1; ++x) {
            std::uint32_t s = in[x - bx0];
            if ((s >> 24) != 0xff) continue;  // not covered by the image
            if (mask && !inside_mask(mask, dc.clip_mask_box(), x, y)) continue;
            std::uint32_t d = out[x];
            // Page 0x0000ff with source 0x00ff00 gives 0x00ffff for SRCPAINT and 0 for SRCAND. The
            // page's own alpha is kept.
            std::uint32_t rgb = rop == SRCPAINT ? ((d | s) & 0xffffffu) : (d & s & 0xffffffu);
            out[x] = (d & 0xff000000u) | rgb;
        }
    }
    cairo_surface_mark_dirty(page);
}

}  // namespace

namespace {

// Returns the clipped source height on success, even if the context's clip leaves nothing to
// paint; 0 is kept for failure.
int draw_dib(DC& dc, int x_dest, int y_dest, int dest_width, int dest_height, int x_src,
             int y_src, int src_width, int src_height, const void* bits, const BitmapInfo& info,
             int rop) {
    if (!bits || info.width <= 0 || info.height == 0) return 0;
    if (info.bit_count != 1 && info.bit_count != 4 && info.bit_count != 8 && info.bit_count != 24)
        return 0;
    // The range test works because the operations are numbered without gaps.
    if (rop < SRCCOPY || rop > NOTSRCCOPY) return 0;
    if (dest_width == 0 || dest_height == 0 || src_width <= 0 || src_height <= 0) return 0;

    // Clip the source rectangle to the bitmap.
    const int rows = std::abs(info.height);
    const bool bottom_up = info.height > 0;
    // The sum is made in 64 bits, as origin plus size may exceed an int. With x_src = -2,
    // src_width = 10 and a bitmap 5 wide, columns 0 to 5 remain.
    long long sx0 = std::max(0, x_src), sx1 = std::min<long long>(info.width, 0LL + x_src + src_width);
    long long sy0 = std::max(0, y_src), sy1 = std::min<long long>(rows, 0LL + y_src + src_height);
    if (sx1 <= sx0 || sy1 <= sy0) return 0;
    int width = static_cast<int>(sx1 - sx0), height = static_cast<int>(sy1 - sy0);
    // The rectangle's first image row from the top: its origin is the lower
    // left corner in a bottom-up bitmap.
    int top_row = bottom_up ? rows - static_cast<int>(sy1) : static_cast<int>(sy0);

    // Image pixel (u, v) -> logical point -> device point. Clipping the
    // source moved its corner; the destination scale stays the requested one.
    double sx = static_cast<double>(dest_width) / src_width;
    double sy = static_cast<double>(dest_height) / src_height;
    // Counts the requested columns cut off at the left. For x_src = -2 it is 2, so the image
    // starts two scaled source pixels into the destination.
    double first_u = static_cast<double>(sx0 - x_src);
    // With a bottom-up origin the rows cut at the image's top are those above sy1: y_src = 8 and
    // src_height = 4 on 10 rows leave 2 rows, and first_v = 12 - 10 = 2.
    double first_v = bottom_up ? static_cast<double>(0LL + y_src + src_height - sy1)
                               : static_cast<double>(sy0 - y_src);
    XForm image_to_logical{sx, 0, 0, sy, x_dest + first_u * sx, y_dest + first_v * sy};
    XForm map = xform_multiply(image_to_logical, mapping_logical_to_device(dc.state.mapping));
    XForm inverse;
    // Only the success matters, the inverse is not used: a singular matrix would put the cairo
    // context into an error state.
    if (!xform_invert(map, &inverse)) return 0;
    PointF corners[4] = {xform_apply(map, {0, 0}), xform_apply(map, {1.0 * width, 0}),
                         xform_apply(map, {0, 1.0 * height}),
                         xform_apply(map, {1.0 * width, 1.0 * height})};
    // Written as a negated "within range" so that NaN, for which both comparisons fail, is
    // rejected too.
    for (const PointF& c : corners)
        if (!(std::fabs(c.x) <= kDeviceLimit && std::fabs(c.y) <= kDeviceLimit)) return 0;

    // Inversion happens while the surface is built, so NOTSRCCOPY is drawn as a plain copy from
    // here on.
    Surface source = source_surface(info, static_cast<const std::uint8_t*>(bits),
                                    static_cast<int>(sx0), top_row, width, height, bottom_up,
                                    rop == NOTSRCCOPY);
    if (cairo_surface_status(source.get()) != CAIRO_STATUS_SUCCESS) return 0;

    // Pixels are replicated when enlarged (as PostScript devices draw
    // images); only HALFTONE averages when the image shrinks.
    bool shrinking = std::hypot(map.eM11, map.eM12) < 1 || std::hypot(map.eM21, map.eM22) < 1;
    // The row lengths of the map are the sides of one source pixel in device pixels, whatever the
    // rotation; 0.5 means the image is halved along that axis.
    cairo_filter_t filter = shrinking && dc.state.stretch_mode == HALFTONE ? CAIRO_FILTER_GOOD
                                                                           : CAIRO_FILTER_NEAREST;

    if ((rop == SRCPAINT || rop == SRCAND) && dc.image_surface()) {
        combine_bitwise(dc, source.get(), map, width, height, filter, rop, corners);
        return height;
    }
    PaintScope scope(dc, box_around(corners, 4, 1));
    if (scope.nothing()) return height;
    cairo_t* cr = dc.cairo();
    // Lighten takes the larger value per channel, which equals OR for 0 and 255 but not between:
    // 0x0f and 0xf0 give 0xf0 instead of 0xff.
    if (rop == SRCPAINT) cairo_set_operator(cr, CAIRO_OPERATOR_LIGHTEN);
    if (rop == SRCAND) cairo_set_operator(cr, CAIRO_OPERATOR_MULTIPLY);
    draw_source(cr, source.get(), map, width, height, filter);
    return height;
}

}  // namespace

int StretchDIBits(DC& dc, int x_dest, int y_dest, int dest_width, int dest_height, int x_src,
                  int y_src, int src_width, int src_height, const void* bits,
                  const BitmapInfo& info, int rop) {
    int rows = draw_dib(dc, x_dest, y_dest, dest_width, dest_height, x_src, y_src, src_width,
                        src_height, bits, info, rop);
    // Every refusal gets the same error, including a surface that could not be created. A
    // successful call leaves last_error as it was.
    if (rows == 0) dc.last_error = ERROR_INVALID_PARAMETER;
    return rows;
}

bool DrawIcon(DC& dc, int x, int y, cairo_surface_t* icon) {
    // The width and height queries below are meaningful for image surfaces only, so other kinds
    // are turned away.
    if (!icon || cairo_surface_status(icon) != CAIRO_STATUS_SUCCESS ||
        cairo_surface_get_type(icon) != CAIRO_SURFACE_TYPE_IMAGE)
        return false;
    PointF at = logical_to_device(dc, x, y);
    // Whole-pixel placement with the nearest filter maps icon pixels one to one, without blur.
    double left = std::round(at.x), top = std::round(at.y);
    PaintScope scope(dc, DeviceBox{left, top, left + cairo_image_surface_get_width(icon),
                                   top + cairo_image_surface_get_height(icon)});
    if (scope.nothing()) return true;
    cairo_t* cr = dc.cairo();
    cairo_set_source_surface(cr, icon, left, top);
    cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_NEAREST);
    cairo_rectangle(cr, left, top, cairo_image_surface_get_width(icon),
                    cairo_image_surface_get_height(icon));
    cairo_fill(cr);
    return true;
}

bool BitBlt(DC& dest, int x, int y, int width, int height, const DC& source, int x_src,
            int y_src, int rop) {
    // Only a context with an image of its own has pixels to read; for others this is null and the
    // call fails.
    cairo_surface_t* from = source.image_surface();
    if (!from || width == 0 || height == 0 || (rop != SRCCOPY && rop != NOTSRCCOPY)) return false;

    // The source rectangle in source device pixels, cut to the bitmap.
    XForm source_map = mapping_logical_to_device(source.state.mapping);
    PointF c0 = xform_apply(source_map, {1.0 * x_src, 1.0 * y_src});
    // Added in double, so a far origin plus a large size cannot overflow an int.
    PointF c1 = xform_apply(source_map, {1.0 * x_src + width, 1.0 * y_src + height});
    Point corner[2] = {{round_to_int(c0.x), round_to_int(c0.y)},
                       {round_to_int(c1.x), round_to_int(c1.y)}};
    // A mirroring map may put the second corner left of or above the first. The bounds are sorted
    // here, while the corners keep their order for the signed scales below.
    int sx0 = std::max(0, std::min(corner[0].x, corner[1].x));
    int sy0 = std::max(0, std::min(corner[0].y, corner[1].y));
    int sx1 = std::min(source.width(), std::max(corner[0].x, corner[1].x));
    int sy1 = std::min(source.height(), std::max(corner[0].y, corner[1].y));
    // Also catches a rectangle that rounds to no pixels, so the divisions for the scales never
    // have a zero divisor.
    if (sx1 <= sx0 || sy1 <= sy0) return false;
    int w = sx1 - sx0, h = sy1 - sy0;

    // The pixels are copied out before anything is painted, so a copy between overlapping parts of
    // one context reads unchanged data.
    Surface copy(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h), cairo_surface_destroy);
    if (cairo_surface_status(copy.get()) != CAIRO_STATUS_SUCCESS) return false;
    cairo_surface_flush(from);
    cairo_surface_flush(copy.get());
    const unsigned char* in = cairo_image_surface_get_data(from);
    int in_stride = cairo_image_surface_get_stride(from);
    unsigned char* out = cairo_image_surface_get_data(copy.get());
    int out_stride = cairo_image_surface_get_stride(copy.get());
    for (int v = 0; v < h; ++v) {
        const auto* src_row = reinterpret_cast<const std::uint32_t*>(
            in + static_cast<long long>(sy0 + v) * in_stride);
        auto* dst_row = reinterpret_cast<std::uint32_t*>(out + static_cast<long long>(v) * out_stride);
        for (int u = 0; u < w; ++u) {
            std::uint32_t p = src_row[sx0 + u] | 0xff000000u;  // the page is opaque
            dst_row[u] = rop == NOTSRCCOPY ? (p ^ 0x00ffffffu) : p;
        }
    }
    cairo_surface_mark_dirty(copy.get());

    // Source device pixel -> destination logical -> destination device.
    double scale_x = width / (static_cast<double>(corner[1].x) - corner[0].x);
    double scale_y = height / (static_cast<double>(corner[1].y) - corner[0].y);
    // A width of 100 over 200 source pixels gives a scale of 0.5; if the first corner is at -10,
    // the cut starts at pixel 0 and lands at x + 5.
    XForm pixel_to_logical{scale_x, 0, 0, scale_y,
                           x + (static_cast<double>(sx0) - corner[0].x) * scale_x,
                           y + (static_cast<double>(sy0) - corner[0].y) * scale_y};
    XForm map = xform_multiply(pixel_to_logical, mapping_logical_to_device(dest.state.mapping));
    XForm inverse;
    if (!xform_invert(map, &inverse)) return false;
    PointF corners[4] = {xform_apply(map, {0, 0}), xform_apply(map, {1.0 * w, 0}),
                         xform_apply(map, {0, 1.0 * h}), xform_apply(map, {1.0 * w, 1.0 * h})};
    for (const PointF& d : corners)
        if (!(std::fabs(d.x) <= kDeviceLimit && std::fabs(d.y) <= kDeviceLimit)) return false;
    PaintScope scope(dest, box_around(corners, 4, 1));
    if (scope.nothing()) return true;
    // Nearest is fixed here: the stretch mode has no influence on copies between contexts, even
    // when they shrink.
    draw_source(dest.cairo(), copy.get(), map, w, h, CAIRO_FILTER_NEAREST);
    return true;
}

}  // namespace pellix::gdi
