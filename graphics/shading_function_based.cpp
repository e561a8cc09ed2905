// ShadingType 1: a function of (x, y) over Domain, painted as rectangles
// that are split into quadrants while the colour inside them varies.
#include "graphics/gstate.h"
#include "graphics/shading_painters.h"
#include "graphics/shading_piece.h"

namespace {

ShadingColor colour_at(const ShadingRecord* s, float x, float y) {
    const float in[2] = {x, y};
    return Shading_ColorAt(s, in);
}

// corners: (x0, y0), (x1, y0), (x1, y1), (x0, y1).
void cell(const ShadingRecord* s, float x0, float x1, float y0, float y1, const ShadingColor* corners, int depth) {
    const float xm = (x0 + x1) / 2, ym = (y0 + y1) / 2;
    const ShadingColor centre = colour_at(s, xm, ym);
    bool split = false;
    ShadingColor edges[4];  // bottom, right, top, left midpoints
    // At the depth limit the edges are not evaluated and the cell is filled whatever its colours,
    // so one shading gives at most 4^10 = 1048576 rectangles.
    if (depth < SHADING_MAX_DEPTH) {
        edges[0] = colour_at(s, xm, y0);
        edges[1] = colour_at(s, x1, ym);
        edges[2] = colour_at(s, xm, y1);
        edges[3] = colour_at(s, x0, ym);
        for (int i = 0; i < 4 && !split; ++i)
            split = Shading_Differs(s, centre, corners[i]) || Shading_Differs(s, centre, edges[i]);
    }
    if (!split) {
        Shading_BeginPiece();
        Shading_MoveTo(x0, y0);
        Shading_LineTo(x1, y0);
        Shading_LineTo(x1, y1);
        Shading_LineTo(x0, y1);
        Shading_ClosePath();
        Shading_FillPiece(centre, PATH_CLIP_NONZERO);
        return;
    }
    // Each quadrant takes its corners in the order cell expects, from colours already computed, so
    // a child evaluates only its own centre and edge midpoints. For a unit cell, lower_right spans
    // x 0.5 to 1 and y 0 to 0.5, and its third corner (1, 0.5) is edges[1].
    const ShadingColor lower_left[4] = {corners[0], edges[0], centre, edges[3]};
    const ShadingColor lower_right[4] = {edges[0], corners[1], edges[1], centre};
    const ShadingColor upper_right[4] = {centre, edges[1], corners[2], edges[2]};
    const ShadingColor upper_left[4] = {edges[3], centre, edges[2], corners[3]};
    cell(s, x0, xm, y0, ym, lower_left, depth + 1);
    cell(s, xm, x1, y0, ym, lower_right, depth + 1);
    cell(s, xm, x1, ym, y1, upper_right, depth + 1);
    cell(s, x0, xm, ym, y1, upper_left, depth + 1);
}

}  // namespace

void Shading_PaintFunctionBased(const ShadingRecord* s) {
    const float x0 = s->domain[0], x1 = s->domain[1], y0 = s->domain[2], y1 = s->domain[3];
    const ShadingColor corners[4] = {colour_at(s, x0, y0), colour_at(s, x1, y0), colour_at(s, x1, y1),
                                     colour_at(s, x0, y1)};
    // Puts Matrix in front of the CTM so that cell can draw in Domain coordinates. The change is
    // not undone here; the caller has to save the graphics state around the painter.
    Matrix_Concat(&PS_GState.CTM, &s->matrix);
    cell(s, x0, x1, y0, y1, corners, 0);
}
