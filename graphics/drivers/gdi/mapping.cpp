/*
 * Builds and combines the affine maps that carry logical coordinates to device pixels. The setters
 * keep the window and viewport extents in a Mapping consistent with its map mode; no matrix is
 * cached, so the page transform is derived from those extents and the origins whenever a caller
 * asks. The full map is the world transform followed by that page transform, and xform_invert
 * turns it round for the way back.
 */
#include "graphics/drivers/gdi/mapping.h"

#include <climits>
#include <cmath>
#include <cstdlib>

namespace pellix::gdi {

XForm xform_multiply(const XForm& a, const XForm& b) {
    XForm r;
    r.eM11 = a.eM11 * b.eM11 + a.eM12 * b.eM21;
    r.eM12 = a.eM11 * b.eM12 + a.eM12 * b.eM22;
    r.eM21 = a.eM21 * b.eM11 + a.eM22 * b.eM21;
    r.eM22 = a.eM21 * b.eM12 + a.eM22 * b.eM22;
    // The translation of a passes through the linear part of b before b's own is added, so
    // swapping the arguments gives a different map.
    r.eDx = a.eDx * b.eM11 + a.eDy * b.eM21 + b.eDx;
    r.eDy = a.eDx * b.eM12 + a.eDy * b.eM22 + b.eDy;
    return r;
}

PointF xform_apply(const XForm& m, PointF p) {
    return {p.x * m.eM11 + p.y * m.eM21 + m.eDx, p.x * m.eM12 + p.y * m.eM22 + m.eDy};
}

bool xform_is_identity(const XForm& m) {
    return m.eM11 == 1 && m.eM12 == 0 && m.eM21 == 0 && m.eM22 == 1 && m.eDx == 0 &&
           m.eDy == 0;
}

bool xform_is_finite(const XForm& m) {
    return std::isfinite(m.eM11) && std::isfinite(m.eM12) && std::isfinite(m.eM21) &&
           std::isfinite(m.eM22) && std::isfinite(m.eDx) && std::isfinite(m.eDy);
}

bool xform_invert(const XForm& m, XForm* inverse) {
    if (!xform_is_finite(m)) return false;
    double det = m.eM11 * m.eM22 - m.eM12 * m.eM21;
    // A tiny det can be nonzero while its reciprocal overflows, hence the test on 1 / det as well.
    if (det == 0 || !std::isfinite(det) || !std::isfinite(1 / det)) return false;
    XForm r;
    r.eM11 = m.eM22 / det;
    r.eM12 = -m.eM12 / det;
    r.eM21 = -m.eM21 / det;
    r.eM22 = m.eM11 / det;
    // Undoes the translation in inverted units: with scale 2 and eDx 10, x = 3 maps to 16, and
    // back through 16 * 0.5 - 5 = 3.
    r.eDx = -(m.eDx * r.eM11 + m.eDy * r.eM21);
    r.eDy = -(m.eDx * r.eM12 + m.eDy * r.eM22);
    // The output is written only past this check, so a failed call leaves *inverse as it was.
    if (!xform_is_finite(r)) return false;
    *inverse = r;
    return true;
}

XForm mapping_page_transform(const Mapping& m) {
    XForm p;
    // The cast comes before the division, as 96 / 1000 in integers would be 0 instead of 0.096.
    // Window extents must be nonzero here, which the setters ensure by refusing zeros.
    p.eM11 = static_cast<double>(m.viewport_ext.cx) / m.window_ext.cx;
    p.eM22 = static_cast<double>(m.viewport_ext.cy) / m.window_ext.cy;
    p.eDx = m.viewport_org.x - m.window_org.x * p.eM11;
    p.eDy = m.viewport_org.y - m.window_org.y * p.eM22;
    return p;
}

XForm mapping_logical_to_device(const Mapping& m) {
    return xform_multiply(m.world, mapping_page_transform(m));
}

// Both extents in hand, shrink the viewport extent of the axis whose unit
// is larger, keeping its sign, so that a logical unit is as long on x as on y.
static void isotropic_adjust(Mapping& m) {
    // Window 100 x 100 with viewport 200 x -50 gives sx = 2 and sy = 0.5, so the viewport becomes
    // 50 x -50.
    double sx = std::fabs(static_cast<double>(m.viewport_ext.cx) / m.window_ext.cx);
    double sy = std::fabs(static_cast<double>(m.viewport_ext.cy) / m.window_ext.cy);
    if (sx > sy) {
        double cx = std::fabs(static_cast<double>(m.window_ext.cx)) * sy;
        int v = round_to_int(cx);
        // A zero extent would make the page transform singular.
        if (v == 0) v = 1;
        m.viewport_ext.cx = m.viewport_ext.cx < 0 ? -v : v;
    } else if (sy > sx) {
        double cy = std::fabs(static_cast<double>(m.window_ext.cy)) * sx;
        int v = round_to_int(cy);
        if (v == 0) v = 1;
        m.viewport_ext.cy = m.viewport_ext.cy < 0 ? -v : v;
    }
}

void mapping_set_map_mode(Mapping& m, MapMode mode) {
    m.map_mode = mode;
    switch (mode) {
    case MM_TEXT:
        m.window_ext = {1, 1};
        m.viewport_ext = {1, 1};
        break;
    case MM_HIENGLISH:
        m.window_ext = {1000, 1000};
        m.viewport_ext = {m.dpi_x, -m.dpi_y};
        break;
    case MM_ISOTROPIC:
        // Entering a free mode keeps the extents of the previous mode.
        isotropic_adjust(m);
        break;
    case MM_ANISOTROPIC:
        break;
    }
}

static bool extents_settable(int cx, int cy) { return cx != 0 && cy != 0; }

bool mapping_set_window_ext(Mapping& m, int cx, int cy) {
    if (!extents_settable(cx, cy)) return false;
    // Fixed modes report success though nothing is stored.
    if (m.map_mode != MM_ISOTROPIC && m.map_mode != MM_ANISOTROPIC) return true;
    m.window_ext = {cx, cy};
    if (m.map_mode == MM_ISOTROPIC) isotropic_adjust(m);
    return true;
}

bool mapping_set_viewport_ext(Mapping& m, int cx, int cy) {
    if (!extents_settable(cx, cy)) return false;
    if (m.map_mode != MM_ISOTROPIC && m.map_mode != MM_ANISOTROPIC) return true;
    m.viewport_ext = {cx, cy};
    if (m.map_mode == MM_ISOTROPIC) isotropic_adjust(m);
    return true;
}

int round_to_int(double v) {
    // NaN fails both range comparisons below, and converting it or an out-of-range double to int
    // is undefined.
    if (std::isnan(v)) return 0;
    double r = std::floor(v + 0.5);
    if (r >= static_cast<double>(INT_MAX)) return INT_MAX;
    if (r <= static_cast<double>(INT_MIN)) return INT_MIN;
    return static_cast<int>(r);
}

}  // namespace pellix::gdi
