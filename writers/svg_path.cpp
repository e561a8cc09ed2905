// Paths as SVG path elements, with their stroke and fill attributes, and
// fills of clip groups.
#include <cmath>

#include "graphics/gstate.h"
#include "ps/message.h"
#include "writers/pdfwrite_output.h"
#include "writers/pdfwrite_paint.h"
#include "writers/pdfwrite_path.h"
#include "writers/pdfwrite_pen.h"
#include "writers/pdfwrite_state.h"

namespace {

// Writes the elements from "from" up to but not including n. A curve is a run of control points
// and an end point, and gets one letter: "C" before the first control point, then the three pairs
// of numbers.
void put_svg_path_data(PSStream* s, const PathElement* e, int from, int n, const PDFWritePen& pen) {
    for (int i = from; i < n; ++i) {
        const PathElement& p = e[i];
        if (p.kind == PATH_CLOSEPATH) {
            PDFWrite_PutByte(s, 'Z');
            continue;
        }
        if (p.kind > PATH_CURVE_END) continue;
        if (p.kind == PATH_MOVETO) PDFWrite_PutByte(s, 'M');
        if (p.kind == PATH_LINETO) PDFWrite_PutByte(s, 'L');
        // At the start of the range the element before is not looked at: it belongs to another
        // piece, and for 0 there is none.
        if (p.kind == PATH_CURVE_CONTROL && (i == from || e[i - 1].kind != PATH_CURVE_CONTROL)) PDFWrite_PutByte(s, 'C');
        float x = PDFWrite_X(p.x), y = PDFWrite_Y(p.y);
        // SVGWrite_Path writes pen.m as the element's transform, so the points have to be given in
        // the pen's own space for the outline to end up where it was.
        pen.back(&x, &y);
        PDFWrite_PutRealSp(s, x);
        PDFWrite_PutRealSp(s, y);
    }
}

// A width of 1, butt caps and miter joins are what SVG assumes, so they are not written.
void svg_stroke_attributes(PSStream* s, const PDFWritePen& pen) {
    static const char* const caps[3] = {"butt", "round", "square"};
    static const char* const joins[3] = {"miter", "round", "bevel"};
    const GState& g = PS_GState;
    PDFWrite_PutString(s, "stroke=\"");
    SVGWrite_PutColor(s);
    PDFWrite_PutString(s, "\" ");
    // The width is taken without its sign, then scaled by the pen and to SVG units: 500 with a pen
    // scale of 1 gives 36.
    const float width = std::fabs(g.line_width) * pen.scale * 0.072f;
    if (PDFWrite_Differs(width, 1.0f)) {
        PDFWrite_PutString(s, "stroke-width=\"");
        PDFWrite_PutReal(s, width);
        PDFWrite_PutString(s, "\" ");
    }
    // The upper bound guards the table of names; a value beyond it writes no attribute.
    if (g.line_cap != 0 && g.line_cap < 3) {
        PDFWrite_PutString(s, "stroke-linecap=\"");
        PDFWrite_PutString(s, caps[g.line_cap]);
        PDFWrite_PutString(s, "\" ");
    }
    if (g.line_join != 0 && g.line_join < 3) {
        PDFWrite_PutString(s, "stroke-linejoin=\"");
        PDFWrite_PutString(s, joins[g.line_join]);
        PDFWrite_PutString(s, "\" ");
    }
    if (PDFWrite_Differs(g.miter_limit, 10.0f)) {
        PDFWrite_PutString(s, "stroke-miterlimit=\"");
        PDFWrite_PutReal(s, g.miter_limit < 0 ? 1.0f : g.miter_limit);
        PDFWrite_PutString(s, "\" ");
    }
    const int count = g.dash_count < DASH_MAX ? g.dash_count : DASH_MAX;
    if (count > 0 || g.dash_offset != 0) {
        // Dashes and their offset take the same factor as the line width, so the pattern keeps its
        // proportion to the line: dashes of 100 and 50 with scale 1 give "7.2,3.6".
        const float f = pen.scale * 0.072f;
        PDFWrite_PutString(s, "stroke-dasharray=\"");
        for (int i = 0; i < count; ++i) {
            if (i) PDFWrite_PutByte(s, ',');
            PDFWrite_PutReal(s, g.dash[i] * f);
        }
        PDFWrite_PutString(s, "\" stroke-dashoffset=\"");
        PDFWrite_PutReal(s, g.dash_offset * f);
        PDFWrite_PutString(s, "\" ");
    }
}

}  // namespace

// op holds the fill and stroke bits, and both can be served by one element. A path with clip
// markers is filled separately first; a stroke asked for as well then follows below with fill
// "none", so it lies over the fill.
void SVGWrite_Path(PSStream* s, const PathElement* e, int n, int op, int rule, const PDFWritePen& pen) {
    if ((op & PDFPATH_FILL) && PDFWrite_LastMarker(e, n) >= 0) {
        PS_Message("SVGwrite-Warning: ", "Complex Path is unsupported yet");
        SVGWrite_ClippedFill(e, n, rule);
        op &= ~PDFPATH_FILL;
        if (!op) return;
    }
    PDFWrite_PutString(s, "<path ");
    if (op & PDFPATH_STROKE)
        svg_stroke_attributes(s, pen);
    else
        PDFWrite_PutString(s, "stroke=\"none\" ");
    if (op & PDFPATH_FILL) {
        PDFWrite_PutString(s, "fill=\"");
        SVGWrite_PutColor(s);
        PDFWrite_PutString(s, "\" ");
        if (rule == PATH_CLIP_EVENODD) PDFWrite_PutString(s, "fill-rule=\"evenodd\" ");
    } else {
        PDFWrite_PutString(s, "fill=\"none\" ");
    }
    if (pen.used) {
        PDFWrite_PutString(s, "transform=\"");
        SVGWrite_PutMatrix(s, pen.m);
        PDFWrite_PutString(s, "\" ");
    }
    PDFWrite_PutString(s, "d=\"");
    put_svg_path_data(s, e, 0, n, pen);
    PDFWrite_PutString(s, "\"/>\n");
}

namespace {

// Groups opened by the fill in progress. The callback takes no arguments, so the count is kept
// here for SVGWrite_ClippedFill to close as many as were opened.
int local_groups = 0;

// A clip group of a clipped fill: numbered like the clip levels, closed
// by the fill itself.
void open_local_group() {
    PSStream* s = PDFWrite.content_stream;
    // Raised before use, so each group names a clip number not used by the one before.
    ++PDFWrite.svg_clip_counter;
    PDFWrite_PutString(s, "<g clip-path=\"url(#Clip");
    PDFWrite_PutInt(s, PDFWrite.svg_clip_counter);
    PDFWrite_PutString(s, ")\">");
    ++local_groups;
}

}  // namespace

// Fills by painting a rectangle through clip groups. The elements before the last marker make the
// clips; those after it are an ordinary path and are filled on their own at the end. Without a
// marker nothing is written.
void SVGWrite_ClippedFill(const PathElement* e, int n, int rule) {
    PSStream* s = PDFWrite.content_stream;
    const int last = PDFWrite_LastMarker(e, n);
    if (last < 0) return;
    float box[4];
    local_groups = 0;
    // The box comes back as two corners and sets the size of the rectangle: 10, 20, 110, 70 gives
    // x 10, y 20, width 100 and height 50.
    SVGWrite_ClipGroups(e, last, box, open_local_group);
    PDFWrite_PutString(s, "\n   <rect fill=\"");
    SVGWrite_PutColor(s);
    PDFWrite_PutString(s, "\" x=\"");
    PDFWrite_PutReal(s, box[0]);
    PDFWrite_PutString(s, "\" y=\"");
    PDFWrite_PutReal(s, box[1]);
    PDFWrite_PutString(s, "\" width=\"");
    PDFWrite_PutReal(s, box[2] - box[0]);
    PDFWrite_PutString(s, "\" height=\"");
    PDFWrite_PutReal(s, box[3] - box[1]);
    PDFWrite_PutString(s, "\"/>\n");
    for (; local_groups > 0; --local_groups) PDFWrite_PutString(s, "</g>");
    PDFWrite_PutString(s, "\n");
    // When the marker is the last element no path follows, and an empty path element is avoided.
    if (last + 1 >= n) return;
    PDFWrite_PutString(s, "<path fill=\"");
    SVGWrite_PutColor(s);
    PDFWrite_PutString(s, "\" ");
    if (rule == PATH_CLIP_EVENODD) PDFWrite_PutString(s, "fill-rule=\"evenodd\" ");
    PDFWrite_PutString(s, "d=\"");
    // No transform is written for this path, so it takes a default pen and not the caller's.
    put_svg_path_data(s, e, last + 1, n, PDFWritePen{});
    PDFWrite_PutString(s, "\"/>\n");
}
