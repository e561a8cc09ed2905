// Shading patterns (PatternType 2): filling a path with a pattern colour
// whose pattern paints a shading.
#pragma once

#include <cstdint>

#include "ps/object.h"

// Paints the pattern's Shading clipped to the current path with the rule
// (5 nonzero, 6 even-odd), in the pattern space kept in the pattern's
// Implementation (a gstate object). The graphics state, the current path
// included, is as before. 0, or "undefinedresult" after a "fill ERROR: "
// message when Shading or Implementation is missing or of the wrong type.
int32_t ShadingPattern_Fill(const PSObject& pattern, int rule);
