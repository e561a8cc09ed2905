// Building and filling the flat pieces of a painted shading.
#include "graphics/shading_piece.h"

#include <cmath>

#include "graphics/device_space.h"
#include "graphics/gstate.h"

// The comparison is strict: at a smoothness of 0.25, components 0.5 and 0.75 count as equal.
// Painters stop splitting on this answer.
bool Shading_Differs(const ShadingRecord* s, const ShadingColor& a, const ShadingColor& b) {
    const float tolerance = PS_GState.smoothness;
    for (int i = 0; i < Shading_Components(s); ++i)
        if (std::fabs(a.v[i] - b.v[i]) > tolerance) return true;
    return false;
}

ShadingColor Shading_ColorAt(const ShadingRecord* s, const float* inputs) {
    ShadingColor c{};
    Shading_ApplyFunction(s, inputs, c.v);
    return c;
}

// Each component is averaged by itself, so corner values 0, 0, 1 and 1 give 0.5. count must be at
// least 1 because it is the divisor.
ShadingColor Shading_Average(const ShadingRecord* s, const ShadingColor* colours, int count) {
    ShadingColor c{};
    for (int i = 0; i < Shading_Components(s); ++i) {
        float sum = 0;
        for (int k = 0; k < count; ++k) sum += colours[k].v[i];
        c.v[i] = sum / static_cast<float>(count);
    }
    return c;
}

void Shading_BeginPiece() { PS_newpath(); }

void Shading_MoveTo(float x, float y) { Path_MoveTo(GState_PathBuilder(), x, y, 0); }

void Shading_LineTo(float x, float y) { Path_LineTo(GState_PathBuilder(), x, y, 0); }

void Shading_CurveTo(float x1, float y1, float x2, float y2, float x3, float y3) {
    Path_CurveTo(GState_PathBuilder(), x1, y1, x2, y2, x3, y3, 0);
}

void Shading_ClosePath() { Path_ClosePath(GState_PathBuilder()); }

void Shading_Arc(float x, float y, float r, float angle1, float angle2, bool negative) {
    Path_Arc(GState_PathBuilder(), x, y, r, angle1, angle2, negative ? 1 : 0);
}

void Shading_Circle(float x, float y, float r, bool clockwise) {
    Shading_MoveTo(x + r, y);
    // Both directions start at the point just moved to, since 0 and 360 degrees coincide. The
    // direction matters under the nonzero rule, where two circles of opposite direction cancel and
    // leave a ring.
    Shading_Arc(x, y, r, clockwise ? 360.0f : 0.0f, clockwise ? 0.0f : 360.0f, clockwise);
    Shading_ClosePath();
}

void Shading_FillPiece(const ShadingColor& colour, int rule) {
    GState& g = PS_GState;
    // PS_shfill has stored the shading's space in the graphics state, so colour.v is read in that
    // space.
    PS_setcolor(&g.color_space, 0, PS_make_null(), colour.v);
    PS_fill(rule);
}
