// Glyph bitmaps on the context: glyphs are set with the rasteriser that
// fills glyph outlines (pixel centres, dropout control), which only
// aliased drawing on an image uses; antialiased drawing and vector
// devices fill them as paths.
#include "graphics/drivers/gdi/device_context.h"
#include "graphics/drivers/win32_driver.h"
#include "graphics/drivers/win32_internal.h"
#include "graphics/drivers/win32_text.h"
#include "graphics/glyph_cache.h"
#include "graphics/matrix.h"

using namespace pellix::gdi;

namespace {

// The outline in pixels as the device context's path: no mapping applies.
DevicePath pixel_path(const ::PathElement* path, int count) {
    DevicePath out;
    for (int i = 0; i < count; ++i) {
        const ::PathElement& e = path[i];
        switch (e.kind) {
        case PATH_MOVETO: out.elements.push_back({PathOp::move, {{e.x, e.y}}}); break;
        case PATH_LINETO: out.elements.push_back({PathOp::line, {{e.x, e.y}}}); break;
        case PATH_CURVE_CONTROL:
            if (i + 2 < count) {
                out.elements.push_back(
                    {PathOp::curve, {{e.x, e.y}, {path[i + 1].x, path[i + 1].y}, {path[i + 2].x, path[i + 2].y}}});
                i += 2;
            }
            break;
        case PATH_CLOSEPATH: out.elements.push_back({PathOp::close, {}}); break;
        default: break;
        }
    }
    return out;
}

}  // namespace

int Win32_GlyphSpace(Matrix* units_to_pixels) {
    DeviceContext* dc = Win32_Context();
    if (!dc || !SetsGlyphPixels(*dc)) return 0;
    const XForm map = mapping_logical_to_device(dc->state.mapping);
    *units_to_pixels = Matrix{static_cast<float>(map.eM11), static_cast<float>(map.eM12),
                              static_cast<float>(map.eM21), static_cast<float>(map.eM22),
                              static_cast<float>(map.eDx),  static_cast<float>(map.eDy)};
    return 1;
}

int Win32_GlyphRaster(const ::PathElement* path, int count, GlyphBitmap* out) {
    GlyphCoverage coverage;
    if (!RasteriseGlyph(pixel_path(path, count), &coverage)) return 0;
    out->x0 = coverage.x0;
    out->y0 = coverage.y0;
    out->width = coverage.width;
    out->height = coverage.height;
    out->stride = coverage.stride;
    out->alpha = std::move(coverage.alpha);
    return 1;
}

int Win32_GlyphPaint(const GlyphBitmap* glyph, int x, int y) {
    Win32_FlushText();
    DeviceContext* dc = Win32_Context();
    if (!dc) return 1;
    const Brush previous = SelectBrush(*dc, win32_driver::FillBrush(PS_GState));
    PaintGlyphCoverage(*dc, glyph->alpha.data(), glyph->stride, glyph->width, glyph->height, x + glyph->x0,
                       y + glyph->y0);
    SelectBrush(*dc, previous);
    return 1;
}
