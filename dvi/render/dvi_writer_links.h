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
