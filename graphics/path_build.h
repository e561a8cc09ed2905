// Building paths: moveto, lineto, curveto, closepath, arcs and arcto.
//
// Every function appends device-unit elements to one path through a
// PathBuilder: the path, the current point it moves and the CTM that maps
// user coordinates. The graphics state hands out a builder over its own
// fields (graphics/gstate.h); drivers and the font code may build over
// their own. The construction functions return 1 when the elements were
// appended and 0 when they did not fit; nothing is appended then. Nothing
// here allocates.
#pragma once

#include "graphics/matrix.h"
#include "graphics/path_element.h"

struct PathBuilder {
    PathDescriptor* path;
    float* point;        // the current point {x, y}, device units
    const Matrix* ctm;
};

// Appends one device-unit element as it stands; 0 when the path is full.
int Path_Append(const PathBuilder& b, int32_t kind, float x, float y);

// moveto: a trailing moveto is replaced rather than followed by another.
// Relative: (x, y) is a user distance added to the current point.
int Path_MoveTo(const PathBuilder& b, float x, float y, int relative);
// lineto, never replacing.
int Path_LineTo(const PathBuilder& b, float x, float y, int relative);
// curveto: needs three free elements. Relative: the current point mapped
// back to user space is added to all three points.
int Path_CurveTo(const PathBuilder& b, float x1, float y1, float x2, float y2, float x3, float y3,
                 int relative);
// closepath: appends a closepath at the last moveto's point, which becomes
// the current point. Nothing to do (empty path, a closepath already last,
// no moveto) still gives 1; 0 only when the path is full.
int Path_ClosePath(const PathBuilder& b);

// arc (negative = 0) and arcn (negative = 1), 1 always: what does not fit
// is dropped. An arc whose second angle lies on the wrong side of the first
// is brought round by whole turns, as PostScript does; however long the
// sweep, the segments stop when the path is full.
int Path_Arc(const PathBuilder& b, float x, float y, float r, float angle1, float angle2, int negative);

// arcto from the current point: on success the four values hold the two
// tangent points (xt1, yt1, xt2, yt2) and the result is 1. Without a
// current point, or with degenerate geometry ("Too bad parameters of arcto,
// ignore it"), 0 with the values unchanged and nothing appended.
int Path_ArcTo(const PathBuilder& b, float* x1, float* y1, float* x2, float* y2, float r);

// Bounding box {min x, min y, max x, max y} of the points of kinds 0-3;
// with a matrix each point is first mapped back through its inverse.
// Returns 0 (out untouched) when no point was counted.
int Path_BBox(const PathElement* elements, int count, const Matrix* m, float out[4]);
