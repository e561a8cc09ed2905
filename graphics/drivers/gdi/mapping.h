// The logical-to-device mapping of a device context: map mode, window and
// viewport origins and extents, and the world transform. Pure arithmetic,
// no drawing: the device context keeps one of these in its saved state.
#pragma once

#include "graphics/drivers/gdi/gdi_types.h"

namespace pellix::gdi {

struct Mapping {
    MapMode map_mode = MM_TEXT;
    Point window_org;
    Point viewport_org;
    Size window_ext{1, 1};
    Size viewport_ext{1, 1};
    GraphicsMode graphics_mode = GM_COMPATIBLE;
    XForm world;
    // Device resolution in pixels per inch; fixed per context.
    int dpi_x = 96;
    int dpi_y = 96;
};

// p·a then ·b (row vectors, as the world transform composes).
XForm xform_multiply(const XForm& a, const XForm& b);
PointF xform_apply(const XForm& m, PointF p);
bool xform_is_identity(const XForm& m);
// Inverse; false when the map is singular or not finite.
bool xform_invert(const XForm& m, XForm* inverse);
bool xform_is_finite(const XForm& m);

// Window to viewport, then the whole logical-to-device map (world first).
XForm mapping_page_transform(const Mapping& m);
XForm mapping_logical_to_device(const Mapping& m);

// The setters apply the rules of each map mode: the fixed modes ignore
// extent changes, MM_ISOTROPIC shrinks one viewport extent so that units are
// equal on both axes, a zero extent is refused.
void mapping_set_map_mode(Mapping& m, MapMode mode);
bool mapping_set_window_ext(Mapping& m, int cx, int cy);
bool mapping_set_viewport_ext(Mapping& m, int cx, int cy);

// Rounds to the nearest integer (halves up), saturating at the int range;
// NaN becomes 0.
int round_to_int(double v);

}  // namespace pellix::gdi
