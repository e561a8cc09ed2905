// ShadingTypes 6 (Coons patch mesh) and 7 (tensor-product patch mesh):
// each patch is filled once along its boundary curves in the average of
// its four corner colours.
//
// The twelve boundary points run round the patch from its first corner:
// points 0, 3, 6 and 9 are the corners, with colours 0 to 3. A patch whose
// flag is 1, 2 or 3 takes the edge it shares with the previous patch
// (points 3-6, 6-9 or 9, 10, 11, 0) as its own points 0-3.
#include "graphics/path_element.h"
#include "graphics/shading_painters.h"
#include "graphics/shading_piece.h"

namespace {

struct Patch {
    float x[12], y[12];
    ShadingColor colour[4];
};

bool read_points(const ShadingRecord* s, Patch* p, int first, int count) {
    for (int i = first; i < first + count; ++i)
        if (Shading_ReadValue(s, SHADING_READ_X, &p->x[i]) || Shading_ReadValue(s, SHADING_READ_Y, &p->y[i]))
            return false;
    return true;
}

bool read_colours(const ShadingRecord* s, Patch* p, int first, int count) {
    for (int i = first; i < first + count; ++i)
        if (Shading_ReadColor(p->colour[i].v, s)) return false;
    return true;
}

// The four interior control points of a tensor-product patch are read past.
bool skip_interior(const ShadingRecord* s) {
    if (s->type != 7) return true;
    float ignored;
    for (int i = 0; i < 8; ++i)
        if (Shading_ReadValue(s, i % 2 ? SHADING_READ_Y : SHADING_READ_X, &ignored)) return false;
    return true;
}

// The next patch into p (which holds the previous one); false at the end
// of the mesh: the end of the data, a flag other than 0 to 3, or an edge
// flag on the first patch, which has no previous patch to share with.
bool read_patch(const ShadingRecord* s, Patch* p, bool first) {
    float f = 0;
    if (Shading_ReadValue(s, SHADING_READ_FLAG, &f)) return false;
    if (!(f >= 0 && f <= 3)) return false;
    const int flag = static_cast<int>(f);
    if (flag == 0) return read_points(s, p, 0, 12) && skip_interior(s) && read_colours(s, p, 0, 4);
    if (first) return false;
    static const int shared_points[3][4] = {{3, 4, 5, 6}, {6, 7, 8, 9}, {9, 10, 11, 0}};
    static const int shared_colours[3][2] = {{1, 2}, {2, 3}, {3, 0}};
    const Patch old = *p;
    for (int i = 0; i < 4; ++i) {
        p->x[i] = old.x[shared_points[flag - 1][i]];
        p->y[i] = old.y[shared_points[flag - 1][i]];
    }
    p->colour[0] = old.colour[shared_colours[flag - 1][0]];
    p->colour[1] = old.colour[shared_colours[flag - 1][1]];
    return read_points(s, p, 4, 8) && skip_interior(s) && read_colours(s, p, 2, 2);
}

void fill_patch(const ShadingRecord* s, const Patch& p) {
    Shading_BeginPiece();
    Shading_MoveTo(p.x[0], p.y[0]);
    Shading_CurveTo(p.x[1], p.y[1], p.x[2], p.y[2], p.x[3], p.y[3]);
    Shading_CurveTo(p.x[4], p.y[4], p.x[5], p.y[5], p.x[6], p.y[6]);
    Shading_CurveTo(p.x[7], p.y[7], p.x[8], p.y[8], p.x[9], p.y[9]);
    Shading_CurveTo(p.x[10], p.y[10], p.x[11], p.y[11], p.x[0], p.y[0]);
    Shading_ClosePath();
    Shading_FillPiece(Shading_Average(s, p.colour, 4), PATH_CLIP_NONZERO);
}

}  // namespace

void Shading_PaintPatches(const ShadingRecord* s) {
    Shading_StartMesh(s);
    Patch patch{};
    for (bool first = true; read_patch(s, &patch, first); first = false) fill_patch(s, patch);
    Shading_FinishMesh(s);
}
