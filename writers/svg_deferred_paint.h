// Paths painted while an SVG text element is open, kept back and written
// after the element closes. A reader (a browser's copy, a search) takes
// the end of a <text> element for a break between words, so a rule drawn
// between two runs of a word would cut the word if it closed the element.
// A path waits only where the order cannot show: the glyphs that come
// after it in the element lie wholly apart from it (boxes a point apart,
// so that no pixel holds both), and a glyph that comes near it closes the
// element first, so that the path is painted under it as the page paints
// it. Near is near in any colour: where shapes share a pixel, its value
// depends on the order they are painted in.
#pragma once

#include <functional>

#include "graphics/path_element.h"
#include "ps/stream.h"

struct PDFWritePen;

// A box on the page in SVG points (y down): left, top, right, bottom.
struct SVGBox {
    float x0, y0, x1, y1;
};

// Whether a path painted now may wait for the open text element: one is
// open and no link is open or pending (a link's element would enclose it).
bool SVGWrite_PaintMayWait();
// The box the path paints in, a stroke with the most its width, joins
// and caps can reach.
SVGBox SVGWrite_PaintBox(const PathElement* e, int n, bool stroking, const PDFWritePen& pen);
// Runs paint into a buffer kept for the end of the text element, with the
// box it paints in.
void SVGWrite_DeferPaint(const SVGBox& box, const std::function<void(PSStream*)>& paint);
// Whether a path waits that comes near the box.
bool SVGWrite_PaintWaitsNear(const SVGBox& box);
bool SVGWrite_PaintWaiting();
// Writes the waiting paths in their order and forgets them.
void SVGWrite_WriteWaitingPaint(PSStream* s);
// Forgets the waiting paths unwritten (a new page or document).
void SVGWrite_ForgetWaitingPaint();
