// Painting paths: PDF path operators (PostScript output uses the same
// operators through its prolog) or SVG path elements.
#pragma once

#include "graphics/path_element.h"
#include "ps/stream.h"

enum PDFPathOperation { PDFPATH_STROKE = 1, PDFPATH_FILL = 2, PDFPATH_FILL_STROKE = 3, PDFPATH_CLIP = 4 };

// Writes the path with the operation and rule (5 nonzero, 6 even-odd),
// after the clip and colours it needs: 0 without a document, else 1.
int PDFWrite_Path(const PathElement* elements, int count, int operation, int rule);
struct PDFWritePen;
// The SVG element of a path into s; a filled one with clip groups goes
// through SVGWrite_ClippedFill, into the content stream.
void SVGWrite_Path(PSStream* s, const PathElement* elements, int count, int operation, int rule, const PDFWritePen& pen);
// A filled SVG path whose clip groups (up to the last 5 or 6 element)
// clip a rectangle over their box; the elements after them follow as an
// ordinary filled path.
void SVGWrite_ClippedFill(const PathElement* elements, int count, int rule);
