// ShadingTypes 4 (free-form triangle mesh) and 5 (lattice): Gouraud
// triangles painted flat, split at their edge midpoints while the colours
// of their corners differ.

#include "graphics/path_element.h"
#include "graphics/shading_painters.h"
#include "graphics/shading_piece.h"
#include "ps/xalloc.h"

namespace {

constexpr const char* ROW_TAG = "Shading lattice row";

struct Vertex {
    float x, y;
    ShadingColor colour;
};

// The colour is the mean of the two ends, which makes it linear along the edge and halves the
// difference to either end.
Vertex midpoint(const ShadingRecord* s, const Vertex& a, const Vertex& b) {
    Vertex m;
    m.x = (a.x + b.x) / 2;
    m.y = (a.y + b.y) / 2;
    const ShadingColor both[2] = {a.colour, b.colour};
    m.colour = Shading_Average(s, both, 2);
    return m;
}

// Splits into three corner triangles and a middle one until the corners agree or the depth limit
// is reached. With smoothness 0.25 and corner values 0, 1, 1, two levels bring the differences to
// 0.25, giving 16 flat pieces if the limit allows.
void triangle(const ShadingRecord* s, const Vertex& a, const Vertex& b, const Vertex& c, int depth) {
    if (depth < SHADING_MAX_DEPTH &&
        (Shading_Differs(s, a.colour, b.colour) || Shading_Differs(s, b.colour, c.colour) ||
         Shading_Differs(s, a.colour, c.colour))) {
        const Vertex ab = midpoint(s, a, b), bc = midpoint(s, b, c), ca = midpoint(s, c, a);
        triangle(s, a, ab, ca, depth + 1);
        triangle(s, ab, b, bc, depth + 1);
        triangle(s, ca, bc, c, depth + 1);
        triangle(s, ab, bc, ca, depth + 1);
        return;
    }
    Shading_BeginPiece();
    Shading_MoveTo(a.x, a.y);
    Shading_LineTo(b.x, b.y);
    Shading_LineTo(c.x, c.y);
    Shading_ClosePath();
    Shading_FillPiece(a.colour, PATH_CLIP_NONZERO);
}

// Position and colour of one vertex; 0 or SHADING_END_OF_DATA.
int read_vertex(const ShadingRecord* s, Vertex* v) {
    if (Shading_ReadValue(s, SHADING_READ_X, &v->x)) return SHADING_END_OF_DATA;
    if (Shading_ReadValue(s, SHADING_READ_Y, &v->y)) return SHADING_END_OF_DATA;
    return Shading_ReadColor(v->colour.v, s);
}

// A flag followed by a vertex; a flag above 2 ends the mesh like the end
// of the data does.
int read_flagged_vertex(const ShadingRecord* s, int* flag, Vertex* v) {
    float f = 0;
    if (Shading_ReadValue(s, SHADING_READ_FLAG, &f)) return SHADING_END_OF_DATA;
    // Written as a negated range so that a NaN is turned away as well, before the cast to int.
    if (!(f >= 0 && f <= 2)) return SHADING_END_OF_DATA;
    *flag = static_cast<int>(f);
    return read_vertex(s, v);
}

}  // namespace

void Shading_PaintFreeForm(const ShadingRecord* s) {
    Shading_StartMesh(s);
    Vertex a, b, c;
    int flag = 0;
    // The flags of the first three vertices are read only to step past them; a flag chooses an
    // edge only once there is a triangle to share one with.
    bool ok = read_flagged_vertex(s, &flag, &a) == 0 && read_flagged_vertex(s, &flag, &b) == 0 &&
              read_flagged_vertex(s, &flag, &c) == 0;
    while (ok) {
        triangle(s, a, b, c, 0);
        Vertex d;
        if (read_flagged_vertex(s, &flag, &d)) break;
        // After triangle A, B, C, a vertex D with flag 1 gives B, C, D and with flag 2 gives A, C,
        // D. The assignments run from a to c so that no vertex is overwritten before it is copied.
        switch (flag) {
        case 0:
            a = d;
            ok = read_flagged_vertex(s, &flag, &b) == 0 && read_flagged_vertex(s, &flag, &c) == 0;
            break;
        case 1:
            a = b;
            b = c;
            c = d;
            break;
        default:
            b = c;
            c = d;
            break;
        }
    }
    Shading_FinishMesh(s);
}

void Shading_PaintLattice(const ShadingRecord* s) {
    Shading_StartMesh(s);
    const size_t n = static_cast<size_t>(s->vertices_per_row);
    // One block holds two rows, and only the pointers to its halves are swapped. It must be freed
    // through rows, since previous may point into the middle.
    auto* rows = static_cast<Vertex*>(pellix::xmalloc(2 * n * sizeof(Vertex), ROW_TAG));
    if (!rows) {
        Shading_FinishMesh(s);
        return;
    }
    Vertex* previous = rows;
    Vertex* current = rows + n;
    bool ok = true;
    for (size_t j = 0; j < n && ok; ++j) ok = read_vertex(s, &previous[j]) == 0;
    while (ok) {
        for (size_t j = 0; j < n; ++j) {
            if (read_vertex(s, &current[j])) {
                ok = false;
                break;
            }
            if (j == 0) continue;
            // From the second vertex on, each one completes a cell, cut along the diagonal from
            // current[j - 1] to previous[j]. Cells completed before the data ends inside a row
            // stay painted.
            triangle(s, current[j - 1], previous[j - 1], previous[j], 0);
            triangle(s, current[j - 1], current[j], previous[j], 0);
        }
        Vertex* swap = previous;
        previous = current;
        current = swap;
    }
    pellix::xfree(rows, ROW_TAG);
    Shading_FinishMesh(s);
}
