// Device-independent bitmaps put on the context: StretchDIBits with the
// raster operations the output driver's image code uses.
#pragma once

#include <cstdint>

#include "graphics/drivers/gdi/device_context.h"

namespace pellix::gdi {

struct RgbQuad {
    std::uint8_t blue = 0, green = 0, red = 0, reserved = 0;
};

// The header and palette of a DIB. Rows are padded to 4 bytes; with a
// positive height row 0 of the bits is the bottom row of the image.
struct BitmapInfo {
    int width = 0;
    int height = 0;     // > 0: bottom-up rows; < 0: top-down
    int bit_count = 0;  // 1, 4, 8 (palette indices) or 24 (blue, green, red)
    RgbQuad colors[256];
};

// Bytes per row of the bits: whole 32-bit words.
int dib_row_stride(int width, int bit_count);

enum RasterOp : int {
    SRCCOPY = 1,
    SRCPAINT = 2,   // destination OR source
    SRCAND = 3,     // destination AND source
    NOTSRCCOPY = 4  // inverted source
};

enum StretchBltMode : int {
    BLACKONWHITE = 1,  // no smoothing
    COLORONCOLOR = 2,  // no smoothing
    HALFTONE = 3       // shrinking averages the source pixels
};

int SetStretchBltMode(DC& dc, int mode);  // previous mode, 0 for an unknown one
int GetStretchBltMode(const DC& dc);

// Draws the source rectangle (x_src, y_src, src_width, src_height) of the
// bitmap, its origin at the lower left for bottom-up bitmaps as in GDI,
// into the logical destination rectangle. The destination goes through
// the whole logical-to-device map, world transform included, so a unit
// square under a rotating world transform draws a rotated image; negative
// destination sizes mirror. Enlarged pixels are replicated, never
// interpolated. SRCPAINT and SRCAND are exact bitwise operations on an
// owned image; on a borrowed context they are approximated by the lighten
// and multiply operators, exact for black and white.
//
// Returns the number of rows drawn (src_height after clipping it to the
// bitmap), or 0 when nothing could be drawn: unknown bit count or raster
// operation, an empty source, or a destination beyond the device range.
int StretchDIBits(DC& dc, int x_dest, int y_dest, int dest_width, int dest_height, int x_src,
                  int y_src, int src_width, int src_height, const void* bits,
                  const BitmapInfo& info, int rop);

// Copies the logical rectangle (x_src, y_src, width, height) of `source`,
// which must own its image (a memory context: DeviceContext::create_image),
// onto the logical rectangle (x, y, width, height) of `dest`; each
// rectangle goes through its own context's mapping, so a mirroring map on
// `dest` mirrors the copy. SRCCOPY or NOTSRCCOPY. Returns false when
// nothing could be copied.
bool BitBlt(DC& dest, int x, int y, int width, int height, const DC& source, int x_src,
            int y_src, int rop);

// Paints `icon` (an image surface with alpha, loaded by the caller) at its
// own size in device pixels, its top left corner at the logical point.
// False for a missing or broken icon.
bool DrawIcon(DC& dc, int x, int y, cairo_surface_t* icon);

}  // namespace pellix::gdi
