/*
 * Prints a path in one pass: each element picks its letter, and those with a point go on to the
 * coordinates.
 */
#include "fontconv/embed/svg_path_data.h"

#include "writers/pdfwrite_output.h"

void SVGWrite_PathData(const PathElement* path, int count, PSStream* out) {
    PDFWrite_PutString(out, "d=\"");
    for (int i = 0; i < count; ++i) {
        const PathElement& e = path[i];
        switch (e.kind) {
        case PATH_MOVETO: PDFWrite_PutByte(out, 'M'); break;
        case PATH_LINETO: PDFWrite_PutByte(out, 'L'); break;
        case PATH_CURVE_CONTROL:
            // Only the first control point is followed by another, so controls 1 2 and 3 4 with
            // end 5 6 give a single letter: "C1 2 3 4 5 6".
            if (i + 1 < count && path[i + 1].kind == PATH_CURVE_CONTROL) PDFWrite_PutByte(out, 'C');
            break;
        case PATH_CURVE_END: break;
        case PATH_CLOSEPATH: PDFWrite_PutByte(out, 'Z'); continue;
        default: continue;
        }
        PDFWrite_PutReal(out, e.x);
        PDFWrite_PutByte(out, ' ');
        PDFWrite_PutReal(out, e.y);
        PDFWrite_PutByte(out, ' ');
    }
    PDFWrite_PutByte(out, '"');
}
