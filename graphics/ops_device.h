// The graphics family's null device, its image decode filters ("/DCTDecode" and
// "/CCITTFaxDecode", reached through filterdict) and the page renderer's
// active rectangles.
#pragma once

#include "graphics/ops_support.h"

int32_t OPG_device_group(int id, GraphCall& call);

// Where .addactiverectangle hands a rectangle (pixel corners llx, lly,
// urx, ury, converted by the current driver) while the page renderer
// collects its display list; none when nothing collects.
using ActiveRectangleSink = void (*)(const int corners[4]);
void ActiveRectangles_SetSink(ActiveRectangleSink sink);
ActiveRectangleSink ActiveRectangles_Sink();
