// Filling with a pattern colour: tiling patterns (PatternType 1) paint
// their PaintProc once per tile cell inside the path; shading patterns
// (PatternType 2) paint their shading clipped to it.
#pragma once

#include <cstdint>

#include "ps/object.h"

// More tile cells than this in one fill is a pattern that cannot be meant
// (a step of a hair's breadth over a page): the fill fails with
// "limitcheck" instead of running PaintProc for ever.
constexpr double PATTERN_MAX_TILES = 262144;

// Fills the current path with the pattern dictionary under the rule (5
// nonzero, 6 even-odd). Sets *plain and returns 0 when the dictionary is
// no pattern the fill knows, so that the caller fills plainly. The caller's
// graphics state, the gsave depth included, is the same afterwards.
int32_t Pattern_Fill(const PSObject& pattern, int rule, bool* plain);
