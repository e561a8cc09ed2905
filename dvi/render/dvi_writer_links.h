// Hypertext anchors and "svg:" specials of a page drawn while the
// document writer has a document open: link annotations and named
// destinations in PDF, link elements and passed-through text in SVG.
// With no document open they do nothing, so the screen and the printer
// draw the same page unchanged.
#pragma once

#include "dvi/dvi_draw.h"

void DVI_Writer_AnchorOpen(void* context, const DVI_Anchor& anchor);
void DVI_Writer_AnchorClose(void* context, const DVI_Anchor& anchor, const DVI_Rect* rects, int count);
void DVI_Writer_Svg(void* context, const char* text);

// While a page is saved as an image, each rectangle of its links (href
// anchors), in pixels of the image, goes to the sink; none to stop.
using DVI_SavedLinkSink = void (*)(const DVI_Anchor& anchor, int x0, int y0, int x1, int y1);
void DVI_Writer_SetLinkSink(DVI_SavedLinkSink sink);
