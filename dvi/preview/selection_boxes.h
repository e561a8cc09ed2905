// Where a selected range of stop points shows: one box per typeset
// character from its origin to the next stop point's, from one pixel
// above the glyph's top to one below its baseline. The boxes of
// neighbours never share a pixel, so XOR-drawing a range and then a part
// of it leaves exactly the rest highlighted.
#pragma once

#include <vector>

#include "dvi/preview/xor_pixels.h"
#include "dvi/stop_points.h"

// The boxes of the stop points [from, to) of list (window pixels), boxes
// that continue one another on a line merged.
std::vector<XorRect> Selection_Boxes(const StopPointList& list, int from, int to);
