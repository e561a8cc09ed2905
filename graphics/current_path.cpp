// Path construction on the current graphics state, under the names the
// interpreter's other subsystems (fonts, DVI, writers) call.
#include "graphics/flatten.h"
#include "graphics/gstate.h"

// The builder is fetched anew on each call, so these functions act on the path of the graphics
// state current at that moment; the result is that of the path code.
int PS_moveto(float x, float y, int relative) { return Path_MoveTo(GState_PathBuilder(), x, y, relative); }

int PS_lineto(float x, float y, int relative) { return Path_LineTo(GState_PathBuilder(), x, y, relative); }

int PS_curveto(float x1, float y1, float x2, float y2, float x3, float y3, int relative) {
    return Path_CurveTo(GState_PathBuilder(), x1, y1, x2, y2, x3, y3, relative);
}

int PS_closepath() { return Path_ClosePath(GState_PathBuilder()); }

int PS_arc(float x, float y, float r, float angle1, float angle2, int negative) {
    return Path_Arc(GState_PathBuilder(), x, y, r, angle1, angle2, negative);
}

// The points go by pointer, unlike those of PS_arc, so Path_ArcTo can write to the caller's
// variables.
int PS_arcto(float* x1, float* y1, float* x2, float* y2, float r) {
    return Path_ArcTo(GState_PathBuilder(), x1, y1, x2, y2, r);
}

// Flatness is read at the call; changing it later does not affect a path already flattened.
void PS_flattenpath() { Path_Flatten(GState_PathBuilder(), PS_GState.flatness); }

void PS_reversepath() { Path_Reverse(GState_PathBuilder()); }
