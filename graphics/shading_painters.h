// The painters by ShadingType, called by Paint_Shadding with the shading's
// colour space current and the graphics state saved around them.
#pragma once

#include "graphics/shading.h"

void Shading_PaintFunctionBased(const ShadingRecord* s);  // 1
void Shading_PaintAxial(const ShadingRecord* s);          // 2
void Shading_PaintRadial(const ShadingRecord* s);         // 3
void Shading_PaintFreeForm(const ShadingRecord* s);       // 4
void Shading_PaintLattice(const ShadingRecord* s);        // 5
void Shading_PaintPatches(const ShadingRecord* s);        // 6 and 7
