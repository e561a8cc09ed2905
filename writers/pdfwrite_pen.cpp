/*
 * Decides how a stroke's width follows the CTM: by one mean scale with a round pen, or by a matrix
 * that gives a different width in each direction. The path writer puts pen.m in force and passes
 * each point through back(), which cancels it for the positions.
 */
#include "writers/pdfwrite_pen.h"

#include <cmath>

#include "graphics/gstate.h"
#include "ps/message.h"
#include "writers/pdfwrite_paint.h"
#include "writers/pdfwrite_state.h"

namespace {

// Points beyond this many points from the origin are no PDF coordinates.
constexpr float PEN_LIMIT = 31000;

}  // namespace

bool PDFWrite_Differs(float a, float b) { return std::fabs(a - b) > 0.0001f; }

PDFWritePen PDFWrite_MakePen(const PathElement* e, int n, bool stroking) {
    PDFWritePen pen;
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
    // Dividing by the scale leaves a determinant of 1 or -1. A CTM scaling by 20 and 5 has scale
    // 10 and gives 2 and 0.5, so an x of 100 is written as 50.
    pen.m = Matrix{a / s, b / s, c / s, d / s, 0, 0};
    // SVG's y runs down: the same pen seen through the flip.
    if (PDFWrite.format == PDFWRITE_SVG) pen.m = Matrix{pen.m.a, -pen.m.b, -pen.m.c, pen.m.d, 0, 0};
    const float k = pen.m.a * pen.m.d - pen.m.b * pen.m.c;
    pen.inverse = Matrix{pen.m.d / k, -pen.m.b / k, -pen.m.c / k, pen.m.a / k, 0, 0};
    // back() changes nothing until this is set, so the range check below needs it. On failure it
    // is cleared again, and the scale remains for a round pen.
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

int PDFWrite_LastMarker(const PathElement* e, int n) {
    int last = -1;
    for (int i = 0; i < n; ++i)
        if (Path_IsMarker(e[i].kind)) last = i;
    return last;
}
