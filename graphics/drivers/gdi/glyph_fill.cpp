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

// The glyph's outline for FreeType: y grows upwards from the bottom of
// the pixel box, in 26.6 fixed point. Figures of one point are dropped.
struct GlyphOutline {
    std::vector<FT_Vector> points;
    std::vector<char> tags;
    std::vector<short> contour_ends;
};

GlyphOutline outline_of(const DevicePath& path, int x0, int y1) {
    GlyphOutline out;
    std::size_t figure_start = 0;
    auto add = [&](const PointF& p, char tag) {
        out.points.push_back({std::lround((p.x - x0) * 64), std::lround((y1 - p.y) * 64)});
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

// The mono bitmap of the outline over the coverage's box, spread to one
// byte per pixel (0 or 255) in rows of the coverage's stride.
bool rasterise(GlyphOutline& glyph, GlyphCoverage* coverage) {
    FT_Library library = rasteriser();
    if (!library) return false;
    FT_Outline outline{};
    outline.n_points = static_cast<short>(glyph.points.size());
    outline.n_contours = static_cast<short>(glyph.contour_ends.size());
    outline.points = glyph.points.data();
    outline.tags = glyph.tags.data();
    outline.contours = glyph.contour_ends.data();
    outline.flags = FT_OUTLINE_NONE;

    const int pitch = (coverage->width + 7) / 8;
    std::vector<unsigned char> bits(static_cast<std::size_t>(pitch) * coverage->height);
    FT_Bitmap bitmap{};
    bitmap.rows = coverage->height;
    bitmap.width = coverage->width;
    bitmap.pitch = pitch;
    bitmap.buffer = bits.data();
    bitmap.pixel_mode = FT_PIXEL_MODE_MONO;
    bitmap.num_grays = 2;
    if (FT_Outline_Get_Bitmap(library, &outline, &bitmap) != 0) return false;

    coverage->alpha.assign(static_cast<std::size_t>(coverage->stride) * coverage->height, 0);
    for (int row = 0; row < coverage->height; ++row)
        for (int column = 0; column < coverage->width; ++column)
            if (bits[static_cast<std::size_t>(row) * pitch + column / 8] & (0x80 >> (column % 8)))
                coverage->alpha[static_cast<std::size_t>(row) * coverage->stride + column] = 255;
    return true;
}

}  // namespace

// Only a device of pixels: a printer's or a file's vector surface takes
// the outline itself, which its own rasteriser fills at its resolution.
bool SetsGlyphPixels(DC& dc) {
    return !dc.antialias && cairo_surface_get_type(cairo_get_target(dc.cairo())) == CAIRO_SURFACE_TYPE_IMAGE;
}

bool RasteriseGlyph(const DevicePath& path, GlyphCoverage* coverage) {
    const DeviceBox reach = box_around(path, 1);
    // Measured in doubles: a glyph's outline may lie anywhere (a font's
    // own coordinates are the document's), far past what an int holds.
    const double x0 = std::floor(reach.x0), y0 = std::floor(reach.y0);
    const double width = std::ceil(reach.x1) - x0, height = std::ceil(reach.y1) - y0;
    coverage->alpha.clear();
    coverage->x0 = coverage->y0 = 0;
    if (width <= 0 || height <= 0) {
        coverage->width = coverage->height = coverage->stride = 0;
        return true;
    }
    if (!(width <= kMaxGlyphSide && height <= kMaxGlyphSide && std::fabs(x0) <= kDeviceLimit &&
          std::fabs(y0) <= kDeviceLimit))
        return false;
    coverage->x0 = static_cast<int>(x0);
    coverage->y0 = static_cast<int>(y0);
    coverage->width = static_cast<int>(width);
    coverage->height = static_cast<int>(height);
    coverage->stride = cairo_format_stride_for_width(CAIRO_FORMAT_A8, coverage->width);
    GlyphOutline glyph = outline_of(path, coverage->x0, coverage->y0 + coverage->height);
    return glyph.points.size() <= kMaxOutlinePoints && rasterise(glyph, coverage);
}

namespace {

// A glyph of a plain colour wholly inside the clip on the context's own
// image, or on a borrowed image at whole-pixel offsets inside its owner's
// clip: its pixels are set in place. Through cairo each glyph costs a
// mask surface, a source pattern and a composite, several times the
// work of the few hundred pixels a glyph of text has; the result is the
// same, as the mask's bytes are 0 or 255, the colour is opaque and it goes
// over what is there.
bool set_glyph_pixels(DC& dc, const uint8_t* alpha, int stride, int width, int height, int x, int y) {
    int dx = 0, dy = 0;
    const cairo_region_t* owner_clip = nullptr;
    cairo_surface_t* surface = dc.pixel_target(&dx, &dy, &owner_clip);
    if (!surface || dc.state.brush.kind != BrushKind::solid || cairo_get_group_target(dc.cairo()) != surface ||
        cairo_get_operator(dc.cairo()) != CAIRO_OPERATOR_OVER)
        return false;
    const cairo_format_t format = cairo_image_surface_get_format(surface);
    if (format != CAIRO_FORMAT_ARGB32 && format != CAIRO_FORMAT_RGB24) return false;
    const cairo_rectangle_int_t box{x, y, width, height};
    if (owner_clip && cairo_region_contains_rectangle(owner_clip, &box) != CAIRO_REGION_OVERLAP_IN) return false;
    if (dc.state.clip && cairo_region_contains_rectangle(dc.state.clip->get(), &box) != CAIRO_REGION_OVERLAP_IN)
        return false;
    x += dx;
    y += dy;
    if (x < 0 || y < 0 || x + width > cairo_image_surface_get_width(surface) ||
        y + height > cairo_image_surface_get_height(surface))
        return false;
    const ColorRef c = dc.state.brush.color;
    const uint32_t pixel = 0xff000000u | static_cast<uint32_t>(red_of(c)) << 16 |
                           static_cast<uint32_t>(green_of(c)) << 8 | static_cast<uint32_t>(blue_of(c));
    cairo_surface_flush(surface);
    unsigned char* data = cairo_image_surface_get_data(surface);
    const int surface_stride = cairo_image_surface_get_stride(surface);
    for (int row = 0; row < height; ++row) {
        const uint8_t* from = alpha + static_cast<size_t>(row) * stride;
        auto* to = reinterpret_cast<uint32_t*>(data + static_cast<size_t>(y + row) * surface_stride) + x;
        for (int column = 0; column < width; ++column)
            if (from[column]) to[column] = pixel;
    }
    cairo_surface_mark_dirty_rectangle(surface, x, y, width, height);
    return true;
}

}  // namespace

void PaintGlyphCoverage(DC& dc, const uint8_t* alpha, int stride, int width, int height, int x, int y) {
    if (width <= 0 || height <= 0) return;
    dc.note_reach(x, y, x + width, y + height);
    if (set_glyph_pixels(dc, alpha, stride, width, height, x, y)) return;
    if (dc.image_surface() && (x + width <= 0 || y + height <= 0 || x >= dc.width() || y >= dc.height())) return;
    // cairo only reads the bytes; the surface lives for this call.
    cairo_surface_t* mask = cairo_image_surface_create_for_data(const_cast<uint8_t*>(alpha), CAIRO_FORMAT_A8,
                                                                width, height, stride);
    if (cairo_surface_status(mask) == CAIRO_STATUS_SUCCESS) {
        PaintScope scope(dc, DeviceBox{static_cast<double>(x), static_cast<double>(y), static_cast<double>(x + width),
                                       static_cast<double>(y + height)});
        if (!scope.nothing()) {
            set_source_brush(dc.cairo(), dc.state.brush, dc.state.bk_mode == OPAQUE, dc.state.bk_color);
            cairo_mask_surface(dc.cairo(), mask, x, y);
        }
    }
    cairo_surface_destroy(mask);
}

bool FillGlyphPath(DC& dc) {
    if (dc.path_state != PathState::closed) {
        dc.last_error = ERROR_CAN_NOT_COMPLETE;
        return false;
    }
    DevicePath path = std::move(dc.path);
    dc.path = DevicePath{};
    dc.path_state = PathState::none;

    // The monochrome rasteriser fills by the winding rule only, as fonts'
    // outlines are filled; even-odd paths take the plain fill.
    GlyphCoverage coverage;
    if (!SetsGlyphPixels(dc) || dc.state.fill_mode != WINDING || !RasteriseGlyph(path, &coverage)) {
        paint_fill(dc, path, dc.state.fill_mode, dc.state.brush);
        return true;
    }
    PaintGlyphCoverage(dc, coverage.alpha.data(), coverage.stride, coverage.width, coverage.height, coverage.x0,
                       coverage.y0);
    return true;
}

}  // namespace pellix::gdi
