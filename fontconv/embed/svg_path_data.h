// Outlines as the d attribute of SVG path and glyph elements.
#pragma once

#include "graphics/path_element.h"
#include "ps/stream.h"

// d="M x y L x y C x y x y x y Z": one letter per moveto, lineto, curve
// (at its first control point) and closepath; every element with a point
// writes x and y, each followed by a blank. Clip markers write nothing.
void SVGWrite_PathData(const PathElement* path, int count, PSStream* out);
