/*
 * Paints strokes and fills onto the current page, as PDF path operators or as SVG elements.
 * PDFWrite_Stroke and PDFWrite_Fill both go through PDFWrite_Path, which closes open text, brings
 * the written clip and colours up to date, makes the pen and hands the elements to pdf_path or
 * SVGWrite_Path. An SVG path without clip groups may be deferred instead, before those steps. Line
 * parameters are compared with PDFWrite.tracked, so whatever writes one to the page has to update
 * the other.
 */
#include "writers/pdfwrite_path.h"

#include <cmath>
#include <initializer_list>

#include "graphics/gstate.h"
#include "ps/message.h"
#include "writers/pdfwrite_driver.h"
#include "writers/pdfwrite_output.h"
#include "writers/pdfwrite_paint.h"
#include "writers/pdfwrite_pen.h"
#include "writers/svg_features.h"
#include "writers/pdfwrite_text.h"
#include "writers/svg_deferred_paint.h"

namespace {

// Width and dashes are scaled to points before they are compared, so a change of the CTM alone
// also rewrites them. A width of 1 under a pen scale of 1000/72 gives 1000/72 * 0.072 = 1 point.
// Each value written is stored as tracked at once, or the next stroke would compare with a stale
// one.
void write_line_state(PSStream* s, const PDFWritePen& pen) {
    PDFTrackedState& t = PDFWrite.tracked;
    const GState& g = PS_GState;
    const float width = std::fabs(g.line_width) * pen.scale * 0.072f;
    if (PDFWrite_Differs(width, t.line_width)) {
        PDFWrite_PutReal(s, width);
        PDFWrite_PutString(s, " w\n");
        t.line_width = width;
    }
    if (PDFWrite_Differs(g.miter_limit, t.miter_limit)) {
        // The ratio of miter length to line width cannot fall below 1, so a smaller limit is
        // written as 1.
        t.miter_limit = g.miter_limit < 1 ? 1.0f : g.miter_limit;
        PDFWrite_PutReal(s, t.miter_limit);
        PDFWrite_PutString(s, " M\n");
    }
    if (g.line_cap != t.line_cap) {
        PDFWrite_PutInt(s, g.line_cap);
        PDFWrite_PutString(s, " J\n");
        t.line_cap = g.line_cap;
    }
    if (g.line_join != t.line_join) {
        PDFWrite_PutInt(s, g.line_join);
        PDFWrite_PutString(s, " j\n");
        t.line_join = g.line_join;
    }
    const float f = pen.scale * 0.072f;
    const int count = g.dash_count < DASH_MAX ? g.dash_count : DASH_MAX;
    // Array and offset share one d operator, so a single difference rewrites both. A count of 0
    // writes an empty array, which means a solid line.
    bool same = count == t.dash_count && !PDFWrite_Differs(g.dash_offset * f, t.dash_offset);
    for (int i = 0; same && i < count; ++i) same = !PDFWrite_Differs(g.dash[i] * f, t.dash[i]);
    if (same) return;
    PDFWrite_PutString(s, "[");
    for (int i = 0; i < count; ++i) {
        t.dash[i] = g.dash[i] * f;
        PDFWrite_PutRealSp(s, t.dash[i]);
    }
    t.dash_count = count;
    t.dash_offset = g.dash_offset * f;
    PDFWrite_PutString(s, "]");
    PDFWrite_PutReal(s, t.dash_offset);
    PDFWrite_PutString(s, " d\n");
}

void pdf_path(const PathElement* e, int n, int op, int rule, const PDFWritePen& pen) {
    PSStream* s = PDFWrite.content_stream;
    const int last = PDFWrite_LastMarker(e, n);
    // Written before the q below, so the values outlive the matching Q and the tracked state stays
    // true.
    if (op & PDFPATH_STROKE) write_line_state(s, pen);
    const bool clipped_fill = last >= 0 && op == PDFPATH_FILL;
    // One q is enough: a clipped fill ends it at its last marker, a pen at the end of the path,
    // and the two never meet because a plain fill gets no pen.
    if (clipped_fill || pen.used) PDFWrite_PutString(s, "q\n");
    if (pen.used) {
        PDFWrite_PutMatrix(s, pen.m);
        PDFWrite_PutString(s, "cm\n");
    }
    float box[4] = {1e30f, 1e30f, -1e30f, -1e30f};
    bool drawn = false;
    for (int i = 0; i < n; ++i) {
        const PathElement& p = e[i];
        if (p.kind <= PATH_CURVE_END) {
            float x = PDFWrite_X(p.x), y = PDFWrite_Y(p.y);
            // Cancels the cm written above, so the point lands where it was while the line keeps
            // the pen's shape.
            pen.back(&x, &y);
            PDFWrite_PutRealSp(s, x);
            PDFWrite_PutRealSp(s, y);
            if (p.kind == PATH_MOVETO) PDFWrite_PutString(s, "m\n");
            if (p.kind == PATH_LINETO) PDFWrite_PutString(s, "l\n");
            // The first two control points of a curve get no operator; c follows the third point
            // and takes all three.
            if (p.kind == PATH_CURVE_END) PDFWrite_PutString(s, "c\n");
            // Control points count too: a curve stays within the hull of its control points, so
            // the box covers it.
            if (i <= last) {
                box[0] = std::fmin(box[0], x);
                box[1] = std::fmin(box[1], y);
                box[2] = std::fmax(box[2], x);
                box[3] = std::fmax(box[3], y);
            }
            drawn = true;
        } else if (p.kind == PATH_CLOSEPATH) {
            PDFWrite_PutString(s, "h\n");
            drawn = true;
        } else {
            drawn = false;
            if (op != PDFPATH_FILL) continue;
            PDFWrite_PutString(s, p.kind == PATH_CLIP_NONZERO ? "W n\n" : "W* n\n");
            // The box waits for the last group, when all the clips have been intersected. Its Q
            // then lifts them, so the elements after the marker are painted without them.
            if (i != last) continue;
            // The area the clip groups leave, painted as their box.
            PDFWrite_PutRealSp(s, box[0]);
            PDFWrite_PutRealSp(s, box[1]);
            PDFWrite_PutString(s, "m ");
            PDFWrite_PutRealSp(s, box[2]);
            PDFWrite_PutRealSp(s, box[1]);
            PDFWrite_PutString(s, "l ");
            PDFWrite_PutRealSp(s, box[2]);
            PDFWrite_PutRealSp(s, box[3]);
            PDFWrite_PutString(s, "l ");
            PDFWrite_PutRealSp(s, box[0]);
            PDFWrite_PutRealSp(s, box[3]);
            PDFWrite_PutString(s, "l h f\nQ\n");
        }
    }
    if (drawn) {
        const bool even_odd = rule == PATH_CLIP_EVENODD;
        switch (op) {
        case PDFPATH_STROKE: PDFWrite_PutString(s, "S\n"); break;
        case PDFPATH_FILL: PDFWrite_PutString(s, even_odd ? "f*\n" : "f\n"); break;
        case PDFPATH_FILL_STROKE: PDFWrite_PutString(s, even_odd ? "B*\n" : "B\n"); break;
        case PDFPATH_CLIP: PDFWrite_PutString(s, even_odd ? "W*\n" : "W\n"); break;
        default: PS_Message("PDFWrite_Path ERROR: ", "improper operation code");
        }
    }
    if (pen.used) PDFWrite_PutString(s, "Q\n");
}

}  // namespace

int PDFWrite_Path(const PathElement* e, int n, int op, int rule) {
    if (!PDFWrite.next_object || !PDFWrite.content_stream) return 0;
    if (!e || n <= 0) return 1;
    if (PDFWrite.format == PDFWRITE_SVG) {
        // A new clip level closes the text before the path is weighed.
        PDFWrite_SyncClip();
        // A fill with clip groups goes straight into the content stream, so it cannot wait.
        const bool clip_groups = (op & PDFPATH_FILL) && PDFWrite_LastMarker(e, n) >= 0;
        if (!clip_groups && SVGWrite_PaintMayWait()) {
            const PDFWritePen pen = PDFWrite_MakePen(e, n, (op & PDFPATH_STROKE) != 0);
            SVGWrite_DeferPaint(SVGWrite_PaintBox(e, n, (op & PDFPATH_STROKE) != 0, pen),
                                [&](PSStream* s) { SVGWrite_Path(s, e, n, op, rule, pen); });
            return 1;
        }
    }
    // PDF allows no path operators inside a text object, so the text has to end first.
    PDFWrite_EndText();
    PDFWrite_SyncClip();
    if (PDFWrite.format == PDFWRITE_SVG) SVGWrite_OpenPendingLink();
    // The operation's bits match those of PDFWrite_SetColors: 3 sets both colours, 4 neither. This
    // comes before the path because PDF allows no colour operator between a path's construction
    // and its painting.
    PDFWrite_SetColors(op);
    const PDFWritePen pen = PDFWrite_MakePen(e, n, (op & PDFPATH_STROKE) != 0);
    if (PDFWrite.format == PDFWRITE_SVG)
        SVGWrite_Path(PDFWrite.content_stream, e, n, op, rule, pen);
    else
        pdf_path(e, n, op, rule, pen);
    return 1;
}

int PDFWrite_Stroke(const PathElement* path, int count) {
    if (PDFWrite.next_object) PDFWrite_Path(path, count, PDFPATH_STROKE, 0);
    return 1;
}

// The path arguments are not read; the fill takes the graphics state's current path.
int PDFWrite_Fill(const PathElement*, int, int rule) {
    PDFWrite_Path(PS_GState.path.elements, PS_GState.path.count, PDFPATH_FILL, rule);
    return 1;
}

// initgraphics drops the clip path; a clip level still open on the page
// is left for PDFWrite_SyncClip to close before the next painting, since
// forgetting it here would leave everything after it clipped.
int PDFWrite_InitGraphics() { return 1; }
