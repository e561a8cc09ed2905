#include "writers/pdfwrite_path.h"

#include <cmath>
#include <initializer_list>

#include "graphics/gstate.h"
#include "ps/message.h"
#include "writers/pdfwrite_driver.h"
#include "writers/pdfwrite_output.h"
#include "writers/pdfwrite_paint.h"

namespace {

constexpr float PEN_LIMIT = 31000;

bool svg() { return PDFWrite.format == PDFWRITE_SVG; }

bool differs(float a, float b) { return std::fabs(a - b) > 0.0001f; }

// The stroke's pen: a stroke under a CTM that scales x and y apart is
// drawn under that CTM's shape, with the path written transformed back,
// so that the line takes the width the CTM gives it in each direction.
struct Pen {
    bool used = false;
    float scale = 1;  // sqrt |det| of the CTM's linear part
    Matrix m{1, 0, 0, 1, 0, 0};
    Matrix inverse{1, 0, 0, 1, 0, 0};
    void back(float* x, float* y) const {
        if (!used) return;
        const float tx = *x, ty = *y;
        *x = inverse.a * tx + inverse.c * ty;
        *y = inverse.b * tx + inverse.d * ty;
    }
};

Pen make_pen(const PathElement* e, int n, bool stroking) {
    Pen pen;
    const Matrix& ctm = PS_GState.CTM;
    const float a = ctm.a, b = ctm.b, c = ctm.c, d = ctm.d;
    const float det = a * d - b * c;
    pen.scale = std::sqrt(std::fabs(det));
    if (!stroking) return pen;
    if ((a == d && b == -c) || (a == -d && b == c)) return pen;
    if (det == 0) {
        PS_Message("PDFWrite_Path WARNING: ", "Elliptical Pen rounded because of rudimental matrix");
        return pen;
    }
    const float s = pen.scale;
    pen.m = Matrix{a / s, b / s, c / s, d / s, 0, 0};
    // SVG's y runs down: the same pen seen through the flip.
    if (svg()) pen.m = Matrix{pen.m.a, -pen.m.b, -pen.m.c, pen.m.d, 0, 0};
    const float k = pen.m.a * pen.m.d - pen.m.b * pen.m.c;
    pen.inverse = Matrix{pen.m.d / k, -pen.m.b / k, -pen.m.c / k, pen.m.a / k, 0, 0};
    pen.used = true;
    for (int i = 0; i < n; ++i) {
        if (e[i].kind > PATH_CURVE_END) continue;
        float x = PDFWrite_X(e[i].x), y = PDFWrite_Y(e[i].y);
        pen.back(&x, &y);
        if (std::fabs(x) > PEN_LIMIT || std::fabs(y) > PEN_LIMIT) {
            PS_Message("PDFWrite_Path WARNING: ", "Elliptical Pen rounded because of matrix underflow");
            pen.used = false;
            return pen;
        }
    }
    return pen;
}

int last_marker(const PathElement* e, int n) {
    int last = -1;
    for (int i = 0; i < n; ++i)
        if (Path_IsMarker(e[i].kind)) last = i;
    return last;
}

void write_line_state(PSStream* s, const Pen& pen) {
    PDFTrackedState& t = PDFWrite.tracked;
    const GState& g = PS_GState;
    const float width = std::fabs(g.line_width) * pen.scale * 0.072f;
    if (differs(width, t.line_width)) {
        PDFWrite_PutReal(s, width);
        PDFWrite_PutString(s, " w\n");
        t.line_width = width;
    }
    if (differs(g.miter_limit, t.miter_limit)) {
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
    bool same = count == t.dash_count && !differs(g.dash_offset * f, t.dash_offset);
    for (int i = 0; same && i < count; ++i) same = !differs(g.dash[i] * f, t.dash[i]);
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

void put_matrix_operands(PSStream* s, const Matrix& m) {
    for (float v : {m.a, m.b, m.c, m.d, m.tx, m.ty}) PDFWrite_PutRealSp(s, v);
}

void pdf_path(const PathElement* e, int n, int op, int rule, const Pen& pen) {
    PSStream* s = PDFWrite.content_stream;
    const int last = last_marker(e, n);
    if (op & PDFPATH_STROKE) write_line_state(s, pen);
    const bool clipped_fill = last >= 0 && op == PDFPATH_FILL;
    if (clipped_fill || pen.used) PDFWrite_PutString(s, "q\n");
    if (pen.used) {
        put_matrix_operands(s, pen.m);
        PDFWrite_PutString(s, "cm\n");
    }
    float box[4] = {1e30f, 1e30f, -1e30f, -1e30f};
    bool drawn = false;
    for (int i = 0; i < n; ++i) {
        const PathElement& p = e[i];
        if (p.kind <= PATH_CURVE_END) {
            float x = PDFWrite_X(p.x), y = PDFWrite_Y(p.y);
            pen.back(&x, &y);
            PDFWrite_PutRealSp(s, x);
            PDFWrite_PutRealSp(s, y);
            if (p.kind == PATH_MOVETO) PDFWrite_PutString(s, "m\n");
            if (p.kind == PATH_LINETO) PDFWrite_PutString(s, "l\n");
            if (p.kind == PATH_CURVE_END) PDFWrite_PutString(s, "c\n");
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

void put_svg_path_data(PSStream* s, const PathElement* e, int from, int n, const Pen& pen) {
    for (int i = from; i < n; ++i) {
        const PathElement& p = e[i];
        if (p.kind == PATH_CLOSEPATH) {
            PDFWrite_PutByte(s, 'Z');
            continue;
        }
        if (p.kind > PATH_CURVE_END) continue;
        if (p.kind == PATH_MOVETO) PDFWrite_PutByte(s, 'M');
        if (p.kind == PATH_LINETO) PDFWrite_PutByte(s, 'L');
        if (p.kind == PATH_CURVE_CONTROL && (i == from || e[i - 1].kind != PATH_CURVE_CONTROL)) PDFWrite_PutByte(s, 'C');
        float x = PDFWrite_X(p.x), y = PDFWrite_Y(p.y);
        pen.back(&x, &y);
        PDFWrite_PutRealSp(s, x);
        PDFWrite_PutRealSp(s, y);
    }
}

void svg_stroke_attributes(PSStream* s, const Pen& pen) {
    static const char* const caps[3] = {"butt", "round", "square"};
    static const char* const joins[3] = {"miter", "round", "bevel"};
    const GState& g = PS_GState;
    PDFWrite_PutString(s, "stroke=\"");
    SVGWrite_PutColor(s);
    PDFWrite_PutString(s, "\" ");
    const float width = std::fabs(g.line_width) * pen.scale * 0.072f;
    if (differs(width, 1.0f)) {
        PDFWrite_PutString(s, "stroke-width=\"");
        PDFWrite_PutReal(s, width);
        PDFWrite_PutString(s, "\" ");
    }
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
    if (differs(g.miter_limit, 10.0f)) {
        PDFWrite_PutString(s, "stroke-miterlimit=\"");
        PDFWrite_PutReal(s, g.miter_limit < 0 ? 1.0f : g.miter_limit);
        PDFWrite_PutString(s, "\" ");
    }
    const int count = g.dash_count < DASH_MAX ? g.dash_count : DASH_MAX;
    if (count > 0 || g.dash_offset != 0) {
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

void svg_path(const PathElement* e, int n, int op, int rule, const Pen& pen) {
    PSStream* s = PDFWrite.content_stream;
    if ((op & PDFPATH_FILL) && last_marker(e, n) >= 0) {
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

int local_groups = 0;

// A clip group of a clipped fill: numbered like the clip levels, closed
// by the fill itself.
void open_local_group() {
    PSStream* s = PDFWrite.content_stream;
    ++PDFWrite.svg_clip_counter;
    PDFWrite_PutString(s, "<g clip-path=\"url(#Clip");
    PDFWrite_PutInt(s, PDFWrite.svg_clip_counter);
    PDFWrite_PutString(s, ")\">");
    ++local_groups;
}

}  // namespace

void SVGWrite_ClippedFill(const PathElement* e, int n, int rule) {
    PSStream* s = PDFWrite.content_stream;
    const int last = last_marker(e, n);
    if (last < 0) return;
    float box[4];
    local_groups = 0;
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
    if (last + 1 >= n) return;
    PDFWrite_PutString(s, "<path fill=\"");
    SVGWrite_PutColor(s);
    PDFWrite_PutString(s, "\" ");
    if (rule == PATH_CLIP_EVENODD) PDFWrite_PutString(s, "fill-rule=\"evenodd\" ");
    PDFWrite_PutString(s, "d=\"");
    put_svg_path_data(s, e, last + 1, n, Pen{});
    PDFWrite_PutString(s, "\"/>\n");
}

int PDFWrite_Path(const PathElement* e, int n, int op, int rule) {
    if (!PDFWrite.next_object || !PDFWrite.content_stream) return 0;
    if (!e || n <= 0) return 1;
    PDFWrite_SyncClip();
    PDFWrite_SetColors(op);
    const Pen pen = make_pen(e, n, (op & PDFPATH_STROKE) != 0);
    if (svg())
        svg_path(e, n, op, rule, pen);
    else
        pdf_path(e, n, op, rule, pen);
    return 1;
}

int PDFWrite_Stroke(const PathElement* path, int count) {
    if (PDFWrite.next_object) PDFWrite_Path(path, count, PDFPATH_STROKE, 0);
    return 1;
}

int PDFWrite_Fill(const PathElement*, int, int rule) {
    PDFWrite_Path(PS_GState.path.elements, PS_GState.path.count, PDFPATH_FILL, rule);
    return 1;
}

// initgraphics drops the clip path; a clip level still open on the page
// is left for PDFWrite_SyncClip to close before the next painting, since
// forgetting it here would leave everything after it clipped.
int PDFWrite_InitGraphics() { return 1; }
