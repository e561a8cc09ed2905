// The pen of a stroke and what the path writers share about paths.
#pragma once

#include "graphics/matrix.h"
#include "graphics/path_element.h"

// The stroke's pen: a stroke under a CTM that scales x and y apart is
// drawn under that CTM's shape, with the path written transformed back,
// so that the line takes the width the CTM gives it in each direction.
struct PDFWritePen {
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

// The pen for painting e[0..n): only a stroke under a CTM that is no
// uniform scale (with rotation or mirroring) gets one, and none when that
// CTM is singular or a point would land beyond the writer's coordinate
// range (each with a warning).
PDFWritePen PDFWrite_MakePen(const PathElement* e, int n, bool stroking);

// Index of the last clip marker (5 or 6) of the path, -1 when none.
int PDFWrite_LastMarker(const PathElement* e, int n);

// Two line parameters differ beyond what the output format shows.
bool PDFWrite_Differs(float a, float b);
