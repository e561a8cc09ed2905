// The driver's Shading procedure: every shading natively in PDF and
// PostScript ("sh" of a shading object), axial and nested radial ones as
// SVG gradients; the rest is left to the interpreter's subdivision.
#include <algorithm>
#include <cmath>

#include "graphics/gstate.h"
#include "writers/pdfwrite_output.h"
#include "writers/pdfwrite_paint.h"
#include "writers/pdfwrite_path.h"
#include "writers/pdfwrite_shading.h"
#include "writers/pdfwrite_state.h"
#include "writers/svg_features.h"
#include "writers/pdfwrite_text.h"

namespace {

int pdf_shading(const ShadingRecord* shading) {
    // "sh" paints the whole current clip, so the clip has to be up to date in the content before
    // it.
    PDFWrite_SyncClip();
    ShadingNode* node = PDFWrite_RegisterShading(shading);
    // Returning 0 hands the shading back to the interpreter. It happens when the pool is out or
    // when mesh data given as an array hold no whole vertex.
    if (!node) return 0;
    // The mark puts the shading among the page's resources, where the name painted below is looked
    // up. It is needed for a reused shading too, because the marks are cleared after each page.
    node->painted = true;
    // Takes shading space through device space to points. Device units are thousandths of an inch
    // with y running from 0 at the top to negative values: on a page 792 points high, y = -11000
    // gives -792 + 792 = 0, the bottom edge.
    const Matrix m = PDFWrite_Then(PS_GState.CTM, Matrix{0.072f, 0, 0, 0.072f, 0, PDFWrite_PageHeight()});
    PSStream* s = PDFWrite.content_stream;
    // The q and Q keep the matrix from reaching whatever is painted next.
    PDFWrite_PutString(s, "q ");
    PDFWrite_PutMatrix(s, m);
    PDFWrite_PutString(s, "cm /Sh");
    PDFWrite_PutInt(s, node->number);
    PDFWrite_PutString(s, " sh Q\n");
    return 1;
}

// SVG user space (points, y down) from shading space.
Matrix svg_matrix() { return PDFWrite_Then(PS_GState.CTM, Matrix{0.072f, 0, 0, -0.072f, 0, 0}); }

// The corners of the area to cover (the clip box, else the page) in
// shading space.
void area_corners(float xs[4], float ys[4]) {
    const GState& g = PS_GState;
    // The page in device units: 612 by 792 points gives x from 0 to 8500 and y from 0 to -11000.
    float box[4] = {0, 0, PDFWrite_PageWidth() * 1000 / 72, -PDFWrite_PageHeight() * 1000 / 72};
    if (g.clip.count > 0) std::copy(g.clip_box, g.clip_box + 4, box);
    const float corner[4][2] = {{box[0], box[1]}, {box[2], box[1]}, {box[2], box[3]}, {box[0], box[3]}};
    Matrix inverse = g.CTM;
    Matrix_Invert(&inverse);
    for (int i = 0; i < 4; ++i) {
        xs[i] = corner[i][0];
        ys[i] = corner[i][1];
        Matrix_Transform(&inverse, &xs[i], &ys[i]);
    }
}

void colour_at(const ShadingRecord* shading, float t, float* colour) { Shading_ApplyFunction(shading, &t, colour); }

// A band beyond one end of an axial shading, filled in that end's colour
// through the writer's own fill.
void fill_extension(const ShadingRecord* shading, float sx, float sy, float nx, float ny, float vx, float vy,
                    const float* colour) {
    // A parallelogram: an absolute start, then relative steps along n, along v and back along n.
    // It replaces the current path and colour, so the caller brackets it with PS_gsave and
    // PS_grestore.
    PS_newpath();
    PS_moveto(sx, sy, 0);
    PS_lineto(nx, ny, 1);
    PS_lineto(vx, vy, 1);
    PS_lineto(-nx, -ny, 1);
    PS_closepath();
    ColorSpace space = shading->color_space;
    PS_setcolor(&space, 0, PS_make_null(), colour);
    PDFWrite_Path(PS_GState.path.elements, PS_GState.path.count, PDFPATH_FILL, PATH_CLIP_NONZERO);
}

int svg_axial(ShadingRecord* shading) {
    const float* c = shading->coords;
    const float vx = c[2] - c[0], vy = c[3] - c[1];
    const float q = vx * vx + vy * vy;
    // Both ends in one point give no direction and would divide by zero below.
    if (q == 0) return 0;
    // Perpendicular to the axis and of the same length, so that t along the axis and s across it
    // can both be divided by q.
    const float nx = vy, ny = -vx;
    float xs[4], ys[4];
    area_corners(xs, ys);
    float tmin = 1e30f, tmax = -1e30f, smin = 1e30f, smax = -1e30f;
    for (int i = 0; i < 4; ++i) {
        const float dx = xs[i] - c[0], dy = ys[i] - c[1];
        // For an axis from (0, 0) to (100, 0), v is (100, 0), n is (0, -100) and q is 10000. The
        // corner (150, 50) gets t = 1.5, half an axis length past the end, and s = -0.5.
        const float t = (dx * vx + dy * vy) / q, s = (dx * nx + dy * ny) / q;
        tmin = std::min(tmin, t), tmax = std::max(tmax, t), smin = std::min(smin, s), smax = std::max(smax, s);
    }
    float c0[COLOR_MAX_COMPONENTS] = {}, c1[COLOR_MAX_COMPONENTS] = {};
    colour_at(shading, shading->domain[0], c0);
    colour_at(shading, shading->domain[1], c1);
    const int gradient = SVGWrite_LinearGradient(shading, c0, c1);
    const float wide = smax - smin;
    if (!PS_gsave()) return 0;
    // Covers t from tmin to 0. The step along v is negative here, so with tmin = -0.2 and an axis
    // of 100 units the band reaches back 20 units.
    if (shading->extend[0] && tmin < 0)
        fill_extension(shading, c[0] + smin * nx, c[1] + smin * ny, wide * nx, wide * ny, tmin * vx, tmin * vy, c0);
    PSStream* s = PDFWrite.content_stream;
    PDFWrite_PutString(s, "<rect fill=\"url(#Sh");
    PDFWrite_PutInt(s, gradient);
    PDFWrite_PutString(s, ")\" width=\"1\" height=\"1\" transform=\"");
    // Maps the unit square onto the strip between the two ends: x runs along the axis from t = 0
    // to 1, y across it from smin to smax. The rectangle can then be 1 by 1 whatever the axis.
    const Matrix band{vx, vy, wide * nx, wide * ny, c[0] + smin * nx, c[1] + smin * ny};
    SVGWrite_PutMatrix(s, PDFWrite_Then(band, svg_matrix()));
    PDFWrite_PutString(s, "\"/>\n");
    if (shading->extend[1] && tmax > 1)
        fill_extension(shading, c[2] + smin * nx, c[3] + smin * ny, wide * nx, wide * ny, (tmax - 1) * vx,
                       (tmax - 1) * vy, c1);
    PS_grestore();
    return 1;
}

int svg_radial(ShadingRecord* shading) {
    const float* c = shading->coords;
    // From here on the circles are sorted by size, not by their order in Coords. Equal radii count
    // the first circle as the outer one.
    const bool second_outer = c[5] > c[2];
    const float ox = second_outer ? c[3] : c[0], oy = second_outer ? c[4] : c[1], ro = second_outer ? c[5] : c[2];
    const float ix = second_outer ? c[0] : c[3], iy = second_outer ? c[1] : c[4], ri = second_outer ? c[2] : c[5];
    if (ro <= 0) return 0;
    float fx = ix, fy = iy;
    // With ri = 0 the inner centre is the apex already, and equal radii would divide by zero.
    // Example: an outer circle at (0, 0) with radius 10 and an inner one at (2, 0) with radius 5
    // give f = 2 and the focus (4, 0), where the radius has shrunk to nothing.
    if (ri > 0 && ri != ro) {
        // The apex of the cone the circles span.
        const float f = 1 / (1 - ri / ro);
        fx = ox + f * (ix - ox);
        fy = oy + f * (iy - oy);
    }
    float at_start[COLOR_MAX_COMPONENTS] = {}, at_end[COLOR_MAX_COMPONENTS] = {};
    colour_at(shading, shading->domain[0], at_start);
    colour_at(shading, shading->domain[1], at_end);
    // The gradient takes its colours from the inner circle outwards. When the first circle is the
    // outer one, the shading runs inwards, so the two end colours change places in the call, and
    // each extend flag is picked by the circle it belongs to.
    const bool reversed = !second_outer;
    const bool inner_extend = shading->extend[second_outer ? 0 : 1] != 0;
    const bool outer_extend = shading->extend[second_outer ? 1 : 0] != 0;
    const int gradient = SVGWrite_RadialGradient(shading, ox, oy, fx, fy, ro, ri, reversed,
                                                 reversed ? at_end : at_start, reversed ? at_start : at_end,
                                                 inner_extend);
    PSStream* s = PDFWrite.content_stream;
    // Painting past the outer circle needs a shape that covers the whole area. Without this
    // extension the outer circle itself is the shape, and nothing outside it is touched.
    if (outer_extend) {
        float xs[4], ys[4];
        area_corners(xs, ys);
        PDFWrite_PutString(s, "<path fill=\"url(#Sh");
        PDFWrite_PutInt(s, gradient);
        PDFWrite_PutString(s, ")\" transform=\"");
        SVGWrite_PutMatrix(s, svg_matrix());
        PDFWrite_PutString(s, "\" d=\"");
        for (int i = 0; i < 4; ++i) {
            PDFWrite_PutByte(s, i ? 'L' : 'M');
            PDFWrite_PutRealSp(s, xs[i]);
            PDFWrite_PutReal(s, ys[i]);
        }
        PDFWrite_PutString(s, "Z\"/>\n");
        return 1;
    }
    PDFWrite_PutString(s, "<circle fill=\"url(#Sh");
    PDFWrite_PutInt(s, gradient);
    PDFWrite_PutString(s, ")\" cx=\"");
    PDFWrite_PutReal(s, ox);
    PDFWrite_PutString(s, "\" cy=\"");
    PDFWrite_PutReal(s, oy);
    PDFWrite_PutString(s, "\" r=\"");
    PDFWrite_PutReal(s, ro);
    PDFWrite_PutString(s, "\" transform=\"");
    SVGWrite_PutMatrix(s, svg_matrix());
    PDFWrite_PutString(s, "\"/>\n");
    return 1;
}

// SVG paints only what its gradients can show: axial shadings, and
// radial ones whose circles lie one inside the other.
bool svg_can_paint(const ShadingRecord* shading) {
    if (shading->type == 2) return true;
    if (shading->type != 3) return false;
    const float* c = shading->coords;
    const float dr = c[5] - c[2], dx = c[3] - c[0], dy = c[4] - c[1];
    // The centres may lie no further apart than the radii differ. Radii 10 and 4 allow a distance
    // of 6 (36 >= 36), where the circles touch from inside, but not 7 (36 < 49).
    return dr * dr >= dx * dx + dy * dy;
}

}  // namespace

int PDFWrite_Shading(ShadingRecord* shading) {
    PDFWriteState& w = PDFWrite;
    if (!shading || !w.next_object || !w.content_stream) return 0;
    // Painting operators may not stand inside a PDF text object, so open text is ended before
    // anything else goes into the content.
    PDFWrite_EndText();
    if (w.format != PDFWRITE_SVG) return pdf_shading(shading);
    // Refused before the clip or a link is written, so the interpreter can subdivide the shading
    // instead.
    if (!svg_can_paint(shading)) return 0;
    PDFWrite_SyncClip();
    SVGWrite_OpenPendingLink();
    return shading->type == 2 ? svg_axial(shading) : svg_radial(shading);
}
