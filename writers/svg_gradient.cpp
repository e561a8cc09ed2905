// SVG gradients for axial and radial shadings. SVG interpolates colours
// linearly between stops while a shading follows its function, so the
// stops are found by halving the parameter range until the straight line
// between two stops stays within the graphics state's smoothness.
#include <cmath>

#include "graphics/gstate.h"
#include "writers/pdfwrite_output.h"
#include "writers/pdfwrite_shading.h"
#include "writers/pdfwrite_state.h"

namespace {

// Ranges are halved at most this deep: 128 computed stops and the first.
constexpr int STOP_DEPTH_LIMIT = 6;

// SVGWrite_PutColor is given only a stream, so the colour to write must first be made current
// here, which changes the graphics state's colour.
void set_colour(const ShadingRecord* shading, const float* colour) {
    ColorSpace space = shading->color_space;
    PS_setcolor(&space, 0, PS_make_null(), colour);
}

void put_percent(PSStream* s, float fraction) {
    PDFWrite_PutReal(s, 100 * fraction);
}

}  // namespace

// Writes only the stop at the end of each final range, so the caller must already have written the
// one at t0. The parameters run from 0 to 1 whatever the shading's domain, and c0 and c1 must be
// the colours at t0 and t1. Returns the number of stops written.
int SVGWrite_GradientStops(const ShadingRecord* shading, float t0, const float* c0, float t1, const float* c1,
                           int depth, bool reversed, float offset_start) {
    const int n = Shading_Components(shading);
    if (depth <= STOP_DEPTH_LIMIT) {
        const float tm = (t0 + t1) / 2;
        float d0 = shading->domain[0], d1 = shading->domain[1];
        if (reversed) std::swap(d0, d1);
        // With a domain of 0 to 2, tm = 0.25 gives x = 0.5, or 1.5 when reversed.
        const float x = (1 - tm) * d0 + tm * d1;
        float cm[COLOR_MAX_COMPONENTS] = {};
        Shading_ApplyFunction(shading, &x, cm);
        for (int i = 0; i < n; ++i) {
            // One component too far off is enough to split: ends 0 and 1 average 0.5, so a
            // computed 0.25 with a smoothness of 0.02 halves the range.
            if (std::fabs((c0[i] + c1[i]) / 2 - cm[i]) <= PS_GState.smoothness) continue;
            return SVGWrite_GradientStops(shading, t0, c0, tm, cm, depth + 1, reversed, offset_start) +
                   SVGWrite_GradientStops(shading, tm, cm, t1, c1, depth + 1, reversed, offset_start);
        }
    }
    set_colour(shading, c1);
    PSStream* s = PDFWrite.object_stream;
    PDFWrite_PutString(s, "    <stop offset=\"");
    // The stops share what offset_start leaves: at 0.2, t1 = 0.5 lands on 0.2 + 0.8 * 0.5, written
    // as 60.
    PDFWrite_PutInt(s, static_cast<int>((offset_start + (1 - offset_start) * t1) * 100 + 0.5f));
    PDFWrite_PutString(s, "%\" stop-color=\"");
    SVGWrite_PutColor(s);
    PDFWrite_PutString(s, "\"/>\n");
    return 1;
}

// The number returned is the one in the id "Sh<number>", from a counter shared with radial
// gradients so that ids differ. No direction is written, so SVG's default applies: left to right
// across the painted shape's box.
int SVGWrite_LinearGradient(const ShadingRecord* shading, const float* c0, const float* c1) {
    const int number = ++PDFWrite.gradient_counter;
    PSStream* s = PDFWrite.object_stream;
    PDFWrite_PutString(s, "  <linearGradient id=\"Sh");
    PDFWrite_PutInt(s, number);
    PDFWrite_PutString(s, "\">\n");
    set_colour(shading, c0);
    PDFWrite_PutString(s, "    <stop offset=\"0%\" stop-color=\"");
    SVGWrite_PutColor(s);
    PDFWrite_PutString(s, "\"/>\n");
    SVGWrite_GradientStops(shading, 0, c0, 1, c1, 0, false, 0);
    PDFWrite_PutString(s, "  </linearGradient>\n");
    return number;
}

int SVGWrite_RadialGradient(const ShadingRecord* shading, float cx, float cy, float fx, float fy, float r, float r0,
                            bool reversed, const float* c0, const float* c1, bool extend_start) {
    const int number = ++PDFWrite.gradient_counter;
    PSStream* s = PDFWrite.object_stream;
    PDFWrite_PutString(s, "  <radialGradient id=\"Sh");
    PDFWrite_PutInt(s, number);
    PDFWrite_PutString(s, "\" gradientUnits=\"userSpaceOnUse\" cx=\"");
    PDFWrite_PutReal(s, cx);
    PDFWrite_PutString(s, "\" cy=\"");
    PDFWrite_PutReal(s, cy);
    PDFWrite_PutString(s, "\" r=\"");
    PDFWrite_PutReal(s, r);
    PDFWrite_PutString(s, "\" fx=\"");
    PDFWrite_PutReal(s, fx);
    PDFWrite_PutString(s, "\" fy=\"");
    PDFWrite_PutReal(s, fy);
    PDFWrite_PutString(s, "\">\n");
    // Offsets count from the centre, so an inner radius of 10 in 40 starts the colours at 25%; a
    // zero radius must not divide.
    const float o = r > 0 ? r0 / r : 0;
    // The inside of the inner circle stays empty unless the shading
    // extends there.
    const bool hollow = r0 > 0 && !extend_start;
    // Two transparent stops up to the inner circle, then an opaque one at the same offset, make a
    // hard edge. Without them SVG fills the inside with the first stop's colour, which is the
    // extension.
    if (hollow) {
        PDFWrite_PutString(s, "    <stop offset=\"0%\" stop-opacity=\"0\"/>\n    <stop offset=\"");
        put_percent(s, o);
        PDFWrite_PutString(s, "%\" stop-opacity=\"0\"/>\n");
    }
    set_colour(shading, c0);
    PDFWrite_PutString(s, "    <stop offset=\"");
    put_percent(s, o);
    PDFWrite_PutString(s, "%\" stop-color=\"");
    SVGWrite_PutColor(s);
    PDFWrite_PutString(s, hollow ? "\" stop-opacity=\"1\"/>\n" : "\"/>\n");
    // c0 must already be the inner circle's colour, since reversed only turns the domain round.
    SVGWrite_GradientStops(shading, 0, c0, 1, c1, 0, reversed, o);
    PDFWrite_PutString(s, "  </radialGradient>\n");
    return number;
}
