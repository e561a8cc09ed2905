// Glyph outlines filled as a font rasteriser fills them: a pixel is set
// when its centre lies inside, and where a stem or hairline is thinner
// than a pixel and would light no centre at all, dropout control sets
// one pixel across it. Plain fills lose such strokes and outlined fills
// make every glyph a pixel bolder; small text needs neither. FreeType's
// monochrome rasteriser does the work on the device path. Vector devices
// (printers, print files) get the outline.
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H

#include <cmath>
#include <memory>
#include <vector>

#include "graphics/drivers/gdi/device_context.h"
#include "graphics/drivers/gdi/painter.h"

namespace pellix::gdi {

namespace {

// Glyphs larger than this (pixels on a side) are filled plainly: they
// have no strokes thinner than a pixel, and the bitmap would be large.
constexpr int kMaxGlyphSide = 4096;
// FreeType holds a contour's points in 16-bit counts.
constexpr std::size_t kMaxOutlinePoints = 32000;

struct LibraryDeleter {
    void operator()(FT_Library library) const { FT_Done_FreeType(library); }
};

// FreeType libraries are not shared across threads.
FT_Library rasteriser() {
    thread_local std::unique_ptr<FT_LibraryRec_, LibraryDeleter> library = [] {
        FT_Library made = nullptr;
        if (FT_Init_FreeType(&made) != 0) made = nullptr;
        return std::unique_ptr<FT_LibraryRec_, LibraryDeleter>(made);
    }();
    return library.get();
}

struct PixelBox {
    int x0, y0, x1, y1;
    int width() const { return x1 - x0; }
    int height() const { return y1 - y0; }
};

// The glyph's outline for FreeType: y grows upwards from the bottom of
// the pixel box, in 26.6 fixed point. Figures of one point are dropped.
struct GlyphOutline {
    std::vector<FT_Vector> points;
    std::vector<char> tags;
    std::vector<short> contour_ends;
};

GlyphOutline outline_of(const DevicePath& path, const PixelBox& box) {
    GlyphOutline out;
    std::size_t figure_start = 0;
    auto add = [&](const PointF& p, char tag) {
        out.points.push_back({std::lround((p.x - box.x0) * 64), std::lround((box.y1 - p.y) * 64)});
        out.tags.push_back(tag);
    };
    auto end_figure = [&] {
        if (out.points.size() - figure_start >= 2)
            out.contour_ends.push_back(static_cast<short>(out.points.size() - 1));
        else
            out.points.resize(figure_start), out.tags.resize(figure_start);
        figure_start = out.points.size();
    };
    for (const PathElement& e : path.elements) {
        switch (e.op) {
        case PathOp::move:
            end_figure();
            add(e.p[0], FT_CURVE_TAG_ON);
            break;
        case PathOp::line: add(e.p[0], FT_CURVE_TAG_ON); break;
        case PathOp::curve:
            add(e.p[0], FT_CURVE_TAG_CUBIC);
            add(e.p[1], FT_CURVE_TAG_CUBIC);
            add(e.p[2], FT_CURVE_TAG_ON);
            break;
        case PathOp::close: end_figure(); break;
        }
    }
    end_figure();
    return out;
}

// The mono bitmap of the outline over the box, one byte per pixel (0 or
// 255) as a cairo A8 surface; null when FreeType cannot draw it.
cairo_surface_t* rasterise(GlyphOutline& glyph, const PixelBox& box) {
    FT_Library library = rasteriser();
    if (!library) return nullptr;
    FT_Outline outline{};
    outline.n_points = static_cast<short>(glyph.points.size());
    outline.n_contours = static_cast<short>(glyph.contour_ends.size());
    outline.points = glyph.points.data();
    outline.tags = glyph.tags.data();
    outline.contours = glyph.contour_ends.data();
    outline.flags = FT_OUTLINE_NONE;

    const int pitch = (box.width() + 7) / 8;
    std::vector<unsigned char> bits(static_cast<std::size_t>(pitch) * box.height());
    FT_Bitmap bitmap{};
    bitmap.rows = box.height();
    bitmap.width = box.width();
    bitmap.pitch = pitch;
    bitmap.buffer = bits.data();
    bitmap.pixel_mode = FT_PIXEL_MODE_MONO;
    bitmap.num_grays = 2;
    if (FT_Outline_Get_Bitmap(library, &outline, &bitmap) != 0) return nullptr;

    cairo_surface_t* mask = cairo_image_surface_create(CAIRO_FORMAT_A8, box.width(), box.height());
    if (cairo_surface_status(mask) != CAIRO_STATUS_SUCCESS) {
        cairo_surface_destroy(mask);
        return nullptr;
    }
    cairo_surface_flush(mask);
    unsigned char* data = cairo_image_surface_get_data(mask);
    const int stride = cairo_image_surface_get_stride(mask);
    for (int row = 0; row < box.height(); ++row)
        for (int column = 0; column < box.width(); ++column)
            if (bits[static_cast<std::size_t>(row) * pitch + column / 8] & (0x80 >> (column % 8)))
                data[static_cast<std::size_t>(row) * stride + column] = 255;
    cairo_surface_mark_dirty(mask);
    return mask;
}

// A device of pixels: a printer's or a file's vector surface takes the
// outline itself, which its own rasteriser fills at its resolution.
bool raster_target(DC& dc) {
    return cairo_surface_get_type(cairo_get_target(dc.cairo())) == CAIRO_SURFACE_TYPE_IMAGE;
}

}  // namespace

bool FillGlyphPath(DC& dc) {
    if (dc.path_state != PathState::closed) {
        dc.last_error = ERROR_CAN_NOT_COMPLETE;
        return false;
    }
    DevicePath path = std::move(dc.path);
    dc.path = DevicePath{};
    dc.path_state = PathState::none;

    const DeviceBox reach = box_around(path, 1);
    const PixelBox box{static_cast<int>(std::floor(reach.x0)), static_cast<int>(std::floor(reach.y0)),
                       static_cast<int>(std::ceil(reach.x1)), static_cast<int>(std::ceil(reach.y1))};
    const bool on_surface = box.x1 > 0 && box.y1 > 0 && box.x0 < dc.width() && box.y0 < dc.height();
    if (box.width() <= 0 || box.height() <= 0 || (dc.image_surface() && !on_surface)) return true;

    GlyphOutline glyph;
    cairo_surface_t* mask = nullptr;
    // The monochrome rasteriser fills by the winding rule only, as fonts'
    // outlines are filled; even-odd paths take the plain fill.
    if (!dc.antialias && dc.state.fill_mode == WINDING && box.width() <= kMaxGlyphSide &&
        box.height() <= kMaxGlyphSide && raster_target(dc)) {
        glyph = outline_of(path, box);
        if (glyph.points.size() <= kMaxOutlinePoints) mask = rasterise(glyph, box);
    }
    if (!mask) {
        paint_fill(dc, path, dc.state.fill_mode, dc.state.brush);
        return true;
    }
    {
        PaintScope scope(dc, reach);
        if (!scope.nothing()) {
            set_source_brush(dc.cairo(), dc.state.brush, dc.state.bk_mode == OPAQUE, dc.state.bk_color);
            cairo_mask_surface(dc.cairo(), mask, box.x0, box.y0);
        }
    }
    cairo_surface_destroy(mask);
    return true;
}

}  // namespace pellix::gdi
