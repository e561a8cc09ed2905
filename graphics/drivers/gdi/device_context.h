// A GDI-shaped device context of our own, drawing with cairo: either on an
// image surface it owns or on a cairo_t it borrows (wx's paint DC gives one
// on GTK3, GTK printing another). It carries the calls the output driver
// makes, with their GDI names and meanings, and nothing else: mapping
// modes, world transforms, path brackets, pens, brushes, regions and a
// stack of saved states here; bitmaps in dib.h; fonts and text in text.h.
//
// Coordinates of drawing calls are logical; they are mapped to device
// units when they are recorded (as GDI records paths) and clamped there,
// so no value reaching cairo can overflow its fixed-point arithmetic.
// Drawing is aliased unless antialiasing is switched on.
//
// A memory context (CreateCompatibleDC with a bitmap selected) is simply
// an owned image context of the printer's size.
#pragma once

#include <cairo.h>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "graphics/drivers/gdi/device_path.h"
#include "graphics/drivers/gdi/gdi_types.h"
#include "graphics/drivers/gdi/mapping.h"
#include "graphics/drivers/gdi/pen_brush.h"
#include "graphics/drivers/gdi/region.h"

namespace pellix::gdi {

struct FontData;  // text.h

// Everything SaveDC saves and RestoreDC brings back.
struct DcState {
    Mapping mapping;
    Pen pen;      // the default: black, one pixel
    Brush brush;  // the default: white
    ColorRef text_color = rgb(0, 0, 0);
    ColorRef bk_color = rgb(255, 255, 255);
    BkMode bk_mode = OPAQUE;
    PolyFillMode fill_mode = ALTERNATE;
    double miter_limit = 10;
    unsigned text_align = TA_LEFT | TA_TOP;
    int stretch_mode = 1;        // BLACKONWHITE
    std::optional<Region> clip;  // device units; none = unclipped
    PointF current_position;     // logical
    std::shared_ptr<const FontData> font;  // none until SelectFont
};

enum class PathState { none, open, closed };

// Switches for tests that must reach the driver's fallbacks on a context
// that would otherwise do everything.
struct TestSwitches {
    bool refuse_world_transform = false;  // SetWorldTransform fails
};

class DeviceContext {
public:
    // An owned ARGB image surface of width x height pixels, painted white;
    // null when cairo cannot make one that large (over 32767 a side, or
    // out of memory).
    static std::unique_ptr<DeviceContext> create_image(int width, int height, int dpi = 96);
    // Draws on `cr` (referenced until the context goes; its state on entry
    // is restored then). width/height: the device size in pixels that
    // HORZRES/VERTRES report and regions are scanned within.
    static std::unique_ptr<DeviceContext> attach(cairo_t* cr, int width, int height,
                                                 int dpi_x = 96, int dpi_y = 96);
    DeviceContext(const DeviceContext&) = delete;
    DeviceContext& operator=(const DeviceContext&) = delete;
    ~DeviceContext();

    cairo_t* cairo() const { return cr_; }
    // The owned image surface, or null for a borrowed context.
    cairo_surface_t* image_surface() const { return owned_surface_; }
    // An image surface that device pixel (x, y) is pixel (x + dx, y + dy)
    // of, with the owner's clip as a region of device pixels (none: the
    // owned surface, unclipped): the owned one, or a borrowed context's
    // target while it is drawn on directly at whole-pixel offsets. Null
    // when the pixels can only be reached through cairo.
    cairo_surface_t* pixel_target(int* dx, int* dy, const cairo_region_t** owner_clip) const;
    int width() const { return width_; }
    int height() const { return height_; }

    DcState state;
    std::vector<DcState> saved;
    DevicePath path;
    PathState path_state = PathState::none;
    bool figure_open = false;
    bool antialias = false;
    int last_error = ERROR_SUCCESS;  // not part of the saved state
    TestSwitches test_switches;

    // Puts the clip of `state` on the cairo context when it changed.
    void sync_clip();
    // After sync_clip: the clip as an A8 mask over `clip_mask_box()` when
    // the region has too many rectangles for cairo to clip with quickly;
    // null when cairo clips by itself.
    cairo_surface_t* clip_mask() const { return clip_mask_; }
    const cairo_rectangle_int_t& clip_mask_box() const { return clip_mask_box_; }
    // Makes device space cr's user space: the matrix cr had on attach (a
    // borrowed context may be scrolled or scaled by its owner).
    void use_device_space() const { cairo_set_matrix(cr_, &device_matrix_); }
    void clip_changed() { clip_synced_ = false; }

    // The device area painting calls may touch, gathered while watched: a
    // picture kept of a drawing must hold everything the drawing painted.
    struct Reach {
        bool watching = false;
        bool painted = false;
        double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    };
    void watch_reach() { reach_ = Reach{true}; }
    // Every painting call tells what it may touch.
    void note_reach(double x0, double y0, double x1, double y1);
    // What was gathered since watch_reach; watching stops.
    Reach end_reach() {
        Reach r = reach_;
        reach_ = Reach{};
        return r;
    }

private:
    DeviceContext(cairo_t* cr, cairo_surface_t* owned, int width, int height, int dpi_x,
                  int dpi_y);
    cairo_t* cr_;
    cairo_surface_t* owned_surface_;
    int width_;
    int height_;
    cairo_matrix_t device_matrix_;
    bool clip_synced_ = false;
    cairo_surface_t* clip_mask_ = nullptr;
    cairo_rectangle_int_t clip_mask_box_{};
    // A borrowed context's image target, taken when attached.
    cairo_surface_t* borrowed_pixels_ = nullptr;
    int borrowed_dx_ = 0, borrowed_dy_ = 0;
    cairo_region_t* borrowed_clip_ = nullptr;
    Reach reach_;

    void take_borrowed_pixels();
};

using DC = DeviceContext;

// --- state stack
int SaveDC(DC& dc);                // the new depth (1 for the first save)
bool RestoreDC(DC& dc, int level);  // < 0: relative (-1 the last); > 0: absolute

// --- mapping (results as GDI gives them: previous mode, or 0 / false)
int SetMapMode(DC& dc, int mode);
int GetMapMode(const DC& dc);
bool SetWindowOrgEx(DC& dc, int x, int y, Point* old = nullptr);
bool SetViewportOrgEx(DC& dc, int x, int y, Point* old = nullptr);
bool SetWindowExtEx(DC& dc, int cx, int cy, Size* old = nullptr);
bool SetViewportExtEx(DC& dc, int cx, int cy, Size* old = nullptr);
bool GetWindowOrgEx(const DC& dc, Point* out);
bool GetViewportOrgEx(const DC& dc, Point* out);
bool GetWindowExtEx(const DC& dc, Size* out);
bool GetViewportExtEx(const DC& dc, Size* out);
int SetGraphicsMode(DC& dc, int mode);  // GM_COMPATIBLE only with an identity world
int GetGraphicsMode(const DC& dc);
// Fails in GM_COMPATIBLE, for singular or non-finite maps, and under the
// test switch.
bool SetWorldTransform(DC& dc, const XForm& xform);
bool GetWorldTransform(const DC& dc, XForm* out);
bool ModifyWorldTransform(DC& dc, const XForm* xform, int mode);  // MWT_IDENTITY
// Conversion with rounding to the nearest integer, halves up.
bool LPtoDP(const DC& dc, Point* points, int count);
bool DPtoLP(const DC& dc, Point* points, int count);
int GetDeviceCaps(const DC& dc, int index);

// --- attributes
ColorRef SetTextColor(DC& dc, ColorRef color);  // previous
ColorRef GetTextColor(const DC& dc);
ColorRef SetBkColor(DC& dc, ColorRef color);
ColorRef GetBkColor(const DC& dc);
int SetBkMode(DC& dc, int mode);  // previous, 0 for an unknown mode
int GetBkMode(const DC& dc);
int SetPolyFillMode(DC& dc, int mode);
int GetPolyFillMode(const DC& dc);
unsigned SetTextAlign(DC& dc, unsigned align);
unsigned GetTextAlign(const DC& dc);
bool SetMiterLimit(DC& dc, double limit, double* old = nullptr);  // limit >= 1
Pen SelectPen(DC& dc, const Pen& pen);        // the previous pen
Brush SelectBrush(DC& dc, const Brush& brush);  // the previous brush
void SetAntialias(DC& dc, bool on);

// --- paths: figures are recorded between BeginPath and EndPath; outside a
// bracket LineTo, PolyBezierTo, Polyline and Ellipse draw at once.
bool BeginPath(DC& dc);
bool EndPath(DC& dc);
bool AbortPath(DC& dc);
bool CloseFigure(DC& dc);
bool MoveToEx(DC& dc, double x, double y, PointF* old = nullptr);
bool LineTo(DC& dc, double x, double y);
bool PolyBezierTo(DC& dc, const PointF* points, int count);  // count a multiple of 3
bool Polyline(DC& dc, const PointF* points, int count);
bool Ellipse(DC& dc, double left, double top, double right, double bottom);
bool FillPath(DC& dc);
bool StrokePath(DC& dc);
bool StrokeAndFillPath(DC& dc);
// Fills the path as glyph outlines are rasterised: pixel centres inside,
// with dropout control keeping strokes thinner than a pixel; no outline.
// Paths under the even-odd rule, and very large ones, are filled plainly.
bool FillGlyphPath(DC& dc);

// A glyph set into device pixels: one byte per pixel, 0 or 255, over the
// box whose top-left pixel is (x0, y0), in rows of `stride` bytes (a
// stride cairo takes for an A8 surface). An empty glyph has no box.
struct GlyphCoverage {
    int x0 = 0, y0 = 0, width = 0, height = 0, stride = 0;
    std::vector<uint8_t> alpha;
};
// Whether FillGlyphPath sets glyphs into pixels on the context (aliased
// drawing on an image) rather than filling their outlines as paths.
bool SetsGlyphPixels(DC& dc);
// Sets a nonzero-filled outline given in device pixels as FillGlyphPath
// does; false when it is too large for a glyph or FreeType cannot set it.
bool RasteriseGlyph(const DevicePath& path, GlyphCoverage* coverage);
// Paints coverage bytes (0 or 255, as GlyphCoverage holds them) with the selected
// brush, their top-left pixel at device (x, y), inside the clip.
void PaintGlyphCoverage(DC& dc, const uint8_t* alpha, int stride, int width, int height, int x, int y);
// Filled and outlined like GDI's polygons; they use no path bracket.
bool Polygon(DC& dc, const PointF* points, int count);
bool PolyPolygon(DC& dc, const PointF* points, const int* counts, int polygons);
// The pixel nearest to the logical point; false when it lies outside the
// device or the clip.
bool SetPixel(DC& dc, double x, double y, ColorRef color);

// The reason of the last failure on this context: ERROR_CAN_NOT_COMPLETE for
// a call made in the wrong path state (no bracket open, no finished path)
// or without a font, ERROR_INVALID_PARAMETER for bad arguments. Successful
// calls leave it alone.
int GetLastError(const DC& dc);

// --- regions (device units)
// Consumes the finished path. The region covers the device area only:
// what lies outside can never be painted through it.
std::optional<Region> PathToRegion(DC& dc);
RegionKind SelectClipRgn(DC& dc, const Region* region);  // null: no clip
// Region coordinates are taken as logical units, as GDI's FillRgn does.
bool FillRgn(DC& dc, const Region& region, const Brush& brush);

}  // namespace pellix::gdi
