// Painting a device-independent bitmap through an affine map, for the
// Windows-style driver's images.
#pragma once

#include <cstdint>

#include "graphics/drivers/gdi/device_context.h"
#include "graphics/drivers/gdi/dib.h"

// A mask the image shows through: 1-bit samples (rows `stride` bytes
// apart) at `map`(u, v) in device pixels; the image shows where a sample
// equals `shows`.
struct DibMask {
    const uint8_t* bits = nullptr;
    int width = 0, height = 0, stride = 0;
    int shows = 0;
    pellix::gdi::XForm map{};
};

// How the samples show.
struct DibPaint {
    enum Kind { copy, mask, keyed } kind = copy;
    // mask: samples of palette index 0 paint in colors[0]; the others
    // leave the page alone.
    // keyed, palette bitmaps: indices key_low[0] .. key_high[0] are
    // transparent; 24-bit bitmaps: pixels whose red, green and blue each
    // lie in key_low[c] .. key_high[c] are.
    int key_low[3] = {0, 0, 0};
    int key_high[3] = {-1, -1, -1};
    bool nearest = true;  // else smoothing where the bitmap shrinks
    // mask: a device pixel paints when its centre lies in a painting
    // sample (along an axis of a single sample, when the sample touches
    // it; where the map keeps the axes). With grow, each painting sample first reaches that many
    // device pixels further on every side (where the map keeps the axes),
    // as a cached glyph's bitmap is set: its strokes thinner than a pixel
    // mostly survive there.
    double grow = 0;
    // copy and keyed: shown only through this mask, sampled at the pixels'
    // centres; none shows the whole image.
    const DibMask* through = nullptr;
};

enum class DibPaintResult {
    drawn,
    off_device,  // a singular map, or one reaching beyond the device range: nothing to show
    no_memory    // the bitmap could not be made (too large for cairo, or out of memory)
};

// Paints the bitmap (rows `stride` bytes apart; row y of the bits is image
// row y, the bottom-up DIB's stored order) with image pixel (u, v) at
// `map`(u, v) in device pixels of dc. Nothing shows outside the image's
// parallelogram (no edge extension). Nothing is drawn unless the result is
// `drawn`.
DibPaintResult DibPaint_Draw(pellix::gdi::DeviceContext& dc, const pellix::gdi::BitmapInfo& info,
                             const uint8_t* bits, int stride, const pellix::gdi::XForm& map, const DibPaint& how);
