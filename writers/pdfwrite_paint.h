// The graphics state as the writer last wrote it on the page: colours,
// line parameters and the clip path, written lazily before painting and
// only when they changed.
#pragma once

#include "graphics/matrix.h"
#include "graphics/path_element.h"

// The page-start values: black lines of width 1 (white colours with
// negative output).
void PDFWrite_ResetTracked();
// Bit 2 the fill colour, bit 1 the stroke colour, as far as they changed.
void PDFWrite_SetColors(int which);
// Makes the written clip the graphics state's clip path.
void PDFWrite_SyncClip();
// The save and restore around a clip (q/Q, or an SVG clip group).
void PDFWrite_GSave();
void PDFWrite_GRestore();
// Writes the clip groups of elements[0..last] in SVG: a clipPath each in
// the page file, and before each open_group(), which opens the group that
// uses it in the content. The box of their points (x0 y0 x1 y1, SVG
// coordinates) goes to box when given.
void SVGWrite_ClipGroups(const PathElement* elements, int last, float* box, void (*open_group)());

constexpr float PDFWRITE_POINTS_PER_UNIT = 0.072f;  // device units are 1/1000 inch
// Points of a device position: PDF and PostScript y up from the bottom of
// the page, SVG y down from its top.
inline float PDFWrite_X(float x) { return x * PDFWRITE_POINTS_PER_UNIT; }
float PDFWrite_Y(float y);

// first x second: first applied first.
inline Matrix PDFWrite_Then(const Matrix& first, const Matrix& second) {
    Matrix r = second;
    Matrix_Concat(&r, &first);
    return r;
}
