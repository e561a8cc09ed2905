// The OpenType path's view of an outline while it is analysed: the
// current point moved by every drawing command, and the bounding box of
// the OpenType font widened by each point, rounded half away from zero.
#pragma once

#include "fontconv/type1/font_subset.h"

void Glyph_TrackBBox(FontSubset* s, float x, float y);

// Moves the current point by the operands of a move, line or curve
// command (taken from the bottom of the stack), tracking every point it
// passes, control points included.
void Glyph_FollowCommand(FontSubset* s, int command);
