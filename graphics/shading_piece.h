// What every shading painter shares: building a piece's outline in
// shading space, filling it in one colour, and the smoothness test that
// decides whether a piece is split further.
#pragma once

#include "graphics/shading.h"

// A colour of the shading's space (room for any component count).
struct ShadingColor {
    float v[COLOR_MAX_COMPONENTS];
};

// True when some component of a and b differs by more than the graphics
// state's smoothness.
bool Shading_Differs(const ShadingRecord* s, const ShadingColor& a, const ShadingColor& b);
// The colour at one parametric value (types 1 to 3 take theirs this way).
ShadingColor Shading_ColorAt(const ShadingRecord* s, const float* inputs);
// The average of count colours.
ShadingColor Shading_Average(const ShadingRecord* s, const ShadingColor* colours, int count);

// Outline construction in shading space (mapped by the current CTM) on
// the current path; Shading_BeginPiece empties it first.
void Shading_BeginPiece();
void Shading_MoveTo(float x, float y);
void Shading_LineTo(float x, float y);
void Shading_CurveTo(float x1, float y1, float x2, float y2, float x3, float y3);
void Shading_ClosePath();
// Arc from angle1 to angle2 in degrees, counterclockwise unless negative.
void Shading_Arc(float x, float y, float r, float angle1, float angle2, bool negative);
// A whole circle as its own closed subpath.
void Shading_Circle(float x, float y, float r, bool clockwise);

// Sets the colour in the shading's space and fills the current path with
// rule 5 (nonzero) or 6 (even-odd).
void Shading_FillPiece(const ShadingColor& colour, int rule);
