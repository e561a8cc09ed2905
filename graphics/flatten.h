// Flattening curves into integer device points, and flattenpath.
//
// One work area serves the whole program (the GDI driver flattens into it
// too): FLATTEN_MAX_POINTS points with their count and the start indices
// of at most FLATTEN_MAX_SUBPATHS subpaths (one more entry than subpaths:
// the last holds the point count). Points past the limit overwrite the
// last one, so a runaway path degrades instead of overrunning.
#pragma once

#include <cstdint>

#include "graphics/path_build.h"

constexpr int FLATTEN_MAX_POINTS = 4096;
constexpr int FLATTEN_MAX_SUBPATHS = 750;
// Subdivision stops at this depth whatever the tolerance: 2^16 pieces per
// curve is far beyond what the work area holds.
constexpr int FLATTEN_MAX_DEPTH = 16;

struct FlattenPoint {
    int32_t x, y;
};

struct FlattenBuffer {
    FlattenPoint points[FLATTEN_MAX_POINTS + 1];
    int32_t point_count;
    int32_t subpath_starts[FLATTEN_MAX_SUBPATHS + 1];
    int32_t subpath_count;
    // Squared distance in device units a control point may lie from the
    // chord before the curve is split.
    float tolerance;
};

extern FlattenBuffer Flatten_Area;

// flatness as setflat accepts it: clamped to 0.2 .. 100 device units, as
// PostScript does, so the tolerance never reaches 0 and subdivision ends.
float Flatness_Clamp(float flatness);

// Appends to Flatten_Area the points approximating the curve from
// (x0, y0) to (x3, y3), without the start point, each truncated toward 0.
// A curve that ends where it starts adds nothing. The caller sets the
// tolerance and the point count.
void Path_FlattenCurve(float x0, float y0, float x1, float y1, float x2, float y2, float x3, float y3);

// Replaces the path by moveto/lineto elements through its flattened points
// (closepath becomes a line back to the start; markers are dropped). Uses
// flatness squared as the tolerance; warns "Too long path in: flattenpath"
// and "Too many Sub Pathes in flattenpath".
void Path_Flatten(const PathBuilder& b, float flatness);

// Reverses the path in place: the subpaths in reverse order, each one
// backwards; closed subpaths stay closed, markers are dropped. Returns 1.
int Path_Reverse(const PathBuilder& b);
