// The mapping calls of the device context: thin over mapping.h, with the
// results GDI gives.
#include <cmath>
#include <utility>

#include "graphics/drivers/gdi/device_context.h"

namespace pellix::gdi {

// Returns the previous mode, or 0 when the mode is out of range and nothing changes.
int SetMapMode(DC& dc, int mode) {
    if (mode < MM_TEXT || mode > MM_ANISOTROPIC) return 0;
    int previous = dc.state.mapping.map_mode;
    mapping_set_map_mode(dc.state.mapping, static_cast<MapMode>(mode));
    return previous;
}
int GetMapMode(const DC& dc) { return dc.state.mapping.map_mode; }

bool SetWindowOrgEx(DC& dc, int x, int y, Point* old) {
    if (old) *old = dc.state.mapping.window_org;
    dc.state.mapping.window_org = {x, y};
    return true;
}

bool SetViewportOrgEx(DC& dc, int x, int y, Point* old) {
    if (old) *old = dc.state.mapping.viewport_org;
    dc.state.mapping.viewport_org = {x, y};
    return true;
}

// The old extent is reported before the new one is checked, so *old is filled even when a zero
// extent makes the call return false. In a fixed map mode the call succeeds but the extent stays.
bool SetWindowExtEx(DC& dc, int cx, int cy, Size* old) {
    if (old) *old = dc.state.mapping.window_ext;
    return mapping_set_window_ext(dc.state.mapping, cx, cy);
}

bool SetViewportExtEx(DC& dc, int cx, int cy, Size* old) {
    if (old) *old = dc.state.mapping.viewport_ext;
    return mapping_set_viewport_ext(dc.state.mapping, cx, cy);
}

bool GetWindowOrgEx(const DC& dc, Point* out) {
    *out = dc.state.mapping.window_org;
    return true;
}
bool GetViewportOrgEx(const DC& dc, Point* out) {
    *out = dc.state.mapping.viewport_org;
    return true;
}
bool GetWindowExtEx(const DC& dc, Size* out) {
    *out = dc.state.mapping.window_ext;
    return true;
}
bool GetViewportExtEx(const DC& dc, Size* out) {
    *out = dc.state.mapping.viewport_ext;
    return true;
}

// Returns the previous mode, or 0 on refusal with the context unchanged.
int SetGraphicsMode(DC& dc, int mode) {
    Mapping& m = dc.state.mapping;
    if (mode != GM_COMPATIBLE && mode != GM_ADVANCED) return 0;
    // Leaving GM_ADVANCED needs the world transform reset first.
    if (mode == GM_COMPATIBLE && !xform_is_identity(m.world)) return 0;
    return std::exchange(m.graphics_mode, static_cast<GraphicsMode>(mode));
}
int GetGraphicsMode(const DC& dc) { return dc.state.mapping.graphics_mode; }

bool SetWorldTransform(DC& dc, const XForm& xform) {
    Mapping& m = dc.state.mapping;
    if (dc.test_switches.refuse_world_transform || m.graphics_mode != GM_ADVANCED) return false;
    XForm inverse;
    // The matrix must be invertible alone and, below, combined with the page transform, since the
    // product can still overflow or degenerate. The inverse itself is discarded.
    if (!xform_invert(xform, &inverse)) return false;
    // The combined test runs on a copy, so a refused transform never reaches the context.
    Mapping trial = m;
    trial.world = xform;
    if (!xform_invert(mapping_logical_to_device(trial), &inverse)) return false;
    m.world = xform;
    return true;
}

bool GetWorldTransform(const DC& dc, XForm* out) {
    *out = dc.state.mapping.world;
    return true;
}

// Handles only MWT_IDENTITY, which ignores the matrix argument; other modes return false.
bool ModifyWorldTransform(DC& dc, const XForm*, int mode) {
    Mapping& m = dc.state.mapping;
    if (mode != MWT_IDENTITY || m.graphics_mode != GM_ADVANCED) return false;
    m.world = XForm{};
    return true;
}

// Converts in place. Arguments are checked before a point is touched, and a null array is accepted
// when count is 0.
static bool convert_points(const XForm& map, Point* points, int count) {
    if (count < 0 || (count > 0 && !points)) return false;
    for (int i = 0; i < count; ++i) {
        PointF p = xform_apply(map, {static_cast<double>(points[i].x),
                                     static_cast<double>(points[i].y)});
        // Rounding loses detail: at 0.096 pixels per unit, logical 5 becomes 0.48 and lands on
        // device 0, which DPtoLP with zero origins returns as 0.
        points[i] = {round_to_int(p.x), round_to_int(p.y)};
    }
    return true;
}

bool LPtoDP(const DC& dc, Point* points, int count) {
    return convert_points(mapping_logical_to_device(dc.state.mapping), points, count);
}

bool DPtoLP(const DC& dc, Point* points, int count) {
    XForm inverse;
    // Extents and origins may have changed since SetWorldTransform made its check, so the inverse
    // is tested again, and on failure the points keep their values.
    if (!xform_invert(mapping_logical_to_device(dc.state.mapping), &inverse)) return false;
    return convert_points(inverse, points, count);
}

int GetDeviceCaps(const DC& dc, int index) {
    switch (index) {
    case HORZRES: return dc.width();
    case VERTRES: return dc.height();
    // The same resolution that sets the MM_HIENGLISH viewport extents, so the two agree. An index
    // not listed gives 0.
    case LOGPIXELSX: return dc.state.mapping.dpi_x;
    case LOGPIXELSY: return dc.state.mapping.dpi_y;
    }
    return 0;
}

}  // namespace pellix::gdi
