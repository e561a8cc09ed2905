#include "graphics/drivers/win32_image.h"

#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>
#include <vector>

#include "graphics/drivers/gdi/device_context.h"
#include "graphics/drivers/gdi/dib.h"
#include "graphics/drivers/gdi/mapping.h"
#include "graphics/drivers/gdi/painter.h"
#include "graphics/drivers/win32_image_paint.h"
#include "graphics/gstate.h"
#include "graphics/show.h"
#include "ps/content_limits.h"
#include "ps/message.h"

using namespace pellix::gdi;

namespace {

// How far, in device pixels, each painting sample of a mask reaches
// beyond its edges in a glyph a cache may keep (gs's glyph cache, measured).
constexpr double CACHED_GLYPH_MASK_GROWTH = 0.25;

// One image at a time: Begin allocates, Data fills, End draws and frees.
struct RowBuffer {
    std::vector<uint8_t> bits;
    int stride = 0;
    int rows = 0;       // stored so far
    int height = 0;
    int width = 0;
    int bit_count = 0;  // 1, 4, 8 palette indices or 24 BGR
    bool widen_2bit = false;
};

RowBuffer buffer;
DeviceContext* image_context = nullptr;
bool test_mode = false;

void free_buffer() { buffer = RowBuffer{}; }

void put32(uint8_t* at, uint32_t v) {
    for (int i = 0; i < 4; ++i) at[i] = static_cast<uint8_t>(v >> (8 * i));
}

// BITMAPINFOHEADER, little-endian, into the 40 bytes the image operator
// reserved for it.
void fill_header(uint8_t* header, bool palette_rows, int bpc) {
    std::memset(header, 0, IMAGE_HEADER_BYTES);
    put32(header, IMAGE_HEADER_BYTES);
    put32(header + 4, static_cast<uint32_t>(buffer.width));
    put32(header + 8, static_cast<uint32_t>(buffer.height));
    header[12] = 1;  // planes
    header[14] = static_cast<uint8_t>(buffer.bit_count);
    put32(header + 20, static_cast<uint32_t>(buffer.bits.size()));
    put32(header + 24, 300);
    put32(header + 28, 300);
    put32(header + 32, palette_rows ? 1u << bpc : 0u);
}

XForm xform_of(const Matrix& m) { return XForm{m.a, m.b, m.c, m.d, m.tx, m.ty}; }

// Image space -> user space -> device units (the context's logical units)
// -> pixels.
bool image_to_pixels(const Matrix& matrix, const DeviceContext& dc, XForm* out) {
    XForm image_matrix = xform_of(matrix), inverse;
    if (!xform_invert(image_matrix, &inverse)) return false;
    *out = xform_multiply(xform_multiply(inverse, xform_of(PS_GState.CTM)),
                          mapping_logical_to_device(dc.state.mapping));
    return true;
}

// A glyph procedure's masks are set as the glyph's bitmap is set from a
// glyph cache: drawn with the glyph's origin on the nearest pixel corner,
// as gs sets them, so that a bitmap glyph keeps its pixels wherever it
// stands.
void snap_to_glyph_origin(const DeviceContext& dc, XForm* map) {
    const XForm to_pixels = mapping_logical_to_device(dc.state.mapping);
    const PointF origin = xform_apply(to_pixels, {PS_Show.glyph_origin[0], PS_Show.glyph_origin[1]});
    map->eDx += std::floor(origin.x + 0.5) - origin.x;
    map->eDy += std::floor(origin.y + 0.5) - origin.y;
}

// The image's parallelogram in red, one pixel wide: what is shown where an
// image could not be drawn.
void outline(DeviceContext& dc, const XForm& map) {
    const double w = buffer.width, h = buffer.height;
    const PointF corners[4] = {xform_apply(map, {0, 0}), xform_apply(map, {w, 0}), xform_apply(map, {w, h}),
                               xform_apply(map, {0, h})};
    PaintScope scope(dc, box_around(corners, 4, 2));
    if (scope.nothing()) return;
    cairo_t* cr = dc.cairo();
    cairo_move_to(cr, corners[0].x, corners[0].y);
    for (int i = 1; i < 4; ++i) cairo_line_to(cr, corners[i].x, corners[i].y);
    cairo_close_path(cr);
    cairo_set_source_rgb(cr, 1, 0, 0);
    cairo_set_line_width(cr, 1);
    cairo_stroke(cr);
}

DibPaint paint_kind(const ImageRecord* image, bool palette_rows) {
    DibPaint how;
    how.nearest = test_mode || GetStretchBltMode(*image_context) != HALFTONE;
    if (image->ImageMask) {
        how.kind = DibPaint::mask;
        if (PS_Show.glyph_procedure > 0 && PS_Show.glyph_cached) how.grow = CACHED_GLYPH_MASK_GROWTH;
        return how;
    }
    if (image->ImageType != 4) return how;
    if (palette_rows) {
        if (Image_MaskRange(image, 0, &how.key_low[0], &how.key_high[0])) how.kind = DibPaint::keyed;
        return how;
    }
    // Colour rows arrive decoded; a key on the samples is a key on the
    // decoded bytes only while every Decode pair is [0 1] and there is no
    // black to fold in.
    if (Image_Components(image) != 3) return how;
    const int top = (1 << image->BitsPerComponent) - 1;
    for (int c = 0; c < 3; ++c) {
        int low = 0, high = 0;
        if (image->Decode[2 * c] != 0 || image->Decode[2 * c + 1] != 1) return how;
        if (!Image_MaskRange(image, c, &low, &high)) return how;
        how.key_low[c] = low * 255 / top;
        how.key_high[c] = high * 255 / top;
    }
    how.kind = DibPaint::keyed;
    return how;
}

}  // namespace

void Win32Image_SetContext(DeviceContext* dc) { image_context = dc; }
void Win32Image_SetTestMode(bool on) { test_mode = on; }

int Win32_Image_Begin(ImageRecord* image, int, void**, uint8_t*) {
    free_buffer();
    image->conversion_flags = IMAGE_CONVERT_DECODE | IMAGE_CONVERT_CMYK;
    const int components = Image_Components(image);
    // Rows of two inks cannot become a bitmap; they would show as noise.
    if (components != 1 && components != 3 && components != 4) return 0;
    const bool palette_rows = components == 1;
    const int bpc = image->BitsPerComponent;
    buffer.width = image->Width;
    buffer.height = image->Height;
    buffer.widen_2bit = palette_rows && bpc == 2;
    buffer.bit_count = palette_rows ? (bpc == 2 ? 4 : bpc) : 24;
    buffer.stride = dib_row_stride(image->Width, buffer.bit_count);
    const int64_t size = static_cast<int64_t>(buffer.stride) * image->Height;
    if (size <= 0) return 0;  // nothing to show
    // What the image really costs here: the bitmap (larger than the rows
    // the image operator admitted when two-bit samples widen to four), and
    // the surface it is painted through at the end, four bytes a pixel for
    // colour and grey whatever the samples (a byte for a mask).
    const int64_t painted = static_cast<int64_t>(image->ImageMask ? 1 : 4) * image->Width * image->Height;
    try {
        if (size > IMAGE_MAX_BYTES || PS_ContentAllocCheck(static_cast<uint64_t>(size + painted)))
            throw std::bad_alloc();
        buffer.bits.assign(static_cast<size_t>(size), 0);
    } catch (const std::bad_alloc&) {
        PS_Message("ERROR: Not enought memory for processing Image ...", nullptr);
        free_buffer();
    }
    return 0;
}

int Win32_Image_Data(ImageRecord*, const uint8_t* row, int length) {
    if (buffer.bits.empty()) return 0;
    // At most Height rows of at most one stride each.
    if (buffer.rows >= buffer.height || length < 0) return 1;
    uint8_t* out = buffer.bits.data() + static_cast<int64_t>(buffer.rows) * buffer.stride;
    ++buffer.rows;
    if (buffer.widen_2bit) {
        // Samples s0 s1 s2 s3 (high bits first) become 4-bit pixels.
        const int n = std::min(length, buffer.stride / 2);
        for (int i = 0; i < n; ++i) {
            const uint8_t b = row[i];
            out[2 * i] = static_cast<uint8_t>((b >> 6) << 4 | ((b >> 4) & 3));
            out[2 * i + 1] = static_cast<uint8_t>(((b >> 2) & 3) << 4 | (b & 3));
        }
    } else if (buffer.bit_count == 24) {
        const int pixels = std::min(length / 3, buffer.width);
        for (int x = 0; x < pixels; ++x) {
            out[3 * x] = row[3 * x + 2];
            out[3 * x + 1] = row[3 * x + 1];
            out[3 * x + 2] = row[3 * x];
        }
    } else {
        std::memcpy(out, row, static_cast<size_t>(std::min(length, buffer.stride)));
    }
    return 1;
}

int Win32_Image_End(ImageRecord* image, uint8_t* colour_block, int components, int, int) {
    if (buffer.bits.empty() || !image_context) {
        free_buffer();
        return 1;
    }
    const bool palette_rows = components == 1;
    fill_header(colour_block, palette_rows, image->BitsPerComponent);
    BitmapInfo info;
    info.width = buffer.width;
    info.height = buffer.height;
    info.bit_count = buffer.bit_count;
    const uint8_t* palette = colour_block + IMAGE_HEADER_BYTES;
    for (int i = 0; i < IMAGE_PALETTE_ENTRIES; ++i)
        info.colors[i] = RgbQuad{palette[4 * i], palette[4 * i + 1], palette[4 * i + 2], 0};

    // Images of one bit a sample are line art (scans, logos): sampled like
    // masks, as gs samples them, where smoothing would turn their strokes
    // grey; photographs are smoothed where they shrink.
    const bool line_art = image->ImageMask || (palette_rows && image->BitsPerComponent == 1);
    SetStretchBltMode(*image_context, line_art ? BLACKONWHITE : HALFTONE);
    XForm map;
    if (!image_to_pixels(image->ImageMatrix, *image_context, &map)) {
        free_buffer();
        return 1;
    }
    if (image->ImageMask && PS_Show.glyph_procedure > 0) snap_to_glyph_origin(*image_context, &map);
    DibPaint how = paint_kind(image, palette_rows);
    DibMask through;
    if (const ImageMaskPlane* plane = image->ImageMask ? nullptr : image->mask_plane) {
        through.bits = plane->bits.data();
        through.width = plane->Width;
        through.height = plane->Height;
        through.stride = plane->stride;
        through.shows = plane->inverted ? 1 : 0;
        // A mask that cannot be placed hides the whole image.
        if (!image_to_pixels(plane->ImageMatrix, *image_context, &through.map)) through.width = 0;
        how.through = &through;
    }
    const DibPaintResult drawn =
        DibPaint_Draw(*image_context, info, buffer.bits.data(), buffer.stride, map, how);
    if (drawn == DibPaintResult::no_memory) {
        PS_Message("REASON: ", "Potentially, memory is low");
        outline(*image_context, map);
    }
    free_buffer();
    return 1;
}
