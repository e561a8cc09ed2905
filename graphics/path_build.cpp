/*
 * Appends segments to a fixed-capacity path and keeps the current point in step. Coordinates
 * arrive in user space and are stored, like b.point, after transformation by the ctm. The building
 * functions return 0 when the path lacks room, leaving path and point unchanged. Path_BBox only
 * reads a list of elements.
 */
#include "graphics/path_build.h"

int Path_Append(const PathBuilder& b, int32_t kind, float x, float y) {
    PathDescriptor* p = b.path;
    if (p->count >= p->capacity) return 0;
    p->elements[p->count++] = PathElement{kind, x, y};
    return 1;
}

int Path_MoveTo(const PathBuilder& b, float x, float y, int relative) {
    PathDescriptor* p = b.path;
    if (p->count >= p->capacity) return 0;
    if (relative) {
        // An offset takes the matrix without its translation, which the current point already
        // includes. With a ctm scaling by 2 and the point at 100, 100, an offset of 10, 0 gives
        // 120, 100.
        Matrix_DTransform(b.ctm, &x, &y);
        x += b.point[0];
        y += b.point[1];
    } else {
        Matrix_Transform(b.ctm, &x, &y);
    }
    // Consecutive movetos collapse into the last one, so no empty subpath builds up.
    if (p->count > 0 && p->elements[p->count - 1].kind == PATH_MOVETO)
        p->elements[p->count - 1] = PathElement{PATH_MOVETO, x, y};
    else
        p->elements[p->count++] = PathElement{PATH_MOVETO, x, y};
    b.point[0] = x;
    b.point[1] = y;
    return 1;
}

int Path_LineTo(const PathBuilder& b, float x, float y, int relative) {
    if (relative) {
        Matrix_DTransform(b.ctm, &x, &y);
        x += b.point[0];
        y += b.point[1];
    } else {
        Matrix_Transform(b.ctm, &x, &y);
    }
    // The point moves only after the append succeeds.
    if (!Path_Append(b, PATH_LINETO, x, y)) return 0;
    b.point[0] = x;
    b.point[1] = y;
    return 1;
}

int Path_CurveTo(const PathBuilder& b, float x1, float y1, float x2, float y2, float x3, float y3,
                 int relative) {
    PathDescriptor* p = b.path;
    // A curve needs three free slots and goes in whole or not at all: with capacity 10, a count of
    // 7 fits and 8 is refused.
    if (p->count >= p->capacity - 2) return 0;
    if (relative) {
        // The current point is taken back to user space, so all three offsets count from the
        // curve's start and share the full transform below.
        float ux = b.point[0], uy = b.point[1];
        Matrix_ITransform(b.ctm, &ux, &uy);
        x1 += ux; y1 += uy;
        x2 += ux; y2 += uy;
        x3 += ux; y3 += uy;
    }
    Matrix_Transform(b.ctm, &x1, &y1);
    Matrix_Transform(b.ctm, &x2, &y2);
    Matrix_Transform(b.ctm, &x3, &y3);
    p->elements[p->count++] = PathElement{PATH_CURVE_CONTROL, x1, y1};
    p->elements[p->count++] = PathElement{PATH_CURVE_CONTROL, x2, y2};
    p->elements[p->count++] = PathElement{PATH_CURVE_END, x3, y3};
    b.point[0] = x3;
    b.point[1] = y3;
    return 1;
}

int Path_ClosePath(const PathBuilder& b) {
    PathDescriptor* p = b.path;
    if (p->count >= p->capacity) return 0;
    // Closing an empty or already closed path succeeds and adds nothing.
    if (p->count == 0 || p->elements[p->count - 1].kind == PATH_CLOSEPATH) return 1;
    for (int i = p->count - 1; i >= 0; --i) {
        if (p->elements[i].kind != PATH_MOVETO) continue;
        const PathElement start = p->elements[i];
        // The element carries the subpath's starting point, which also becomes the current point
        // for whatever follows.
        p->elements[p->count++] = PathElement{PATH_CLOSEPATH, start.x, start.y};
        b.point[0] = start.x;
        b.point[1] = start.y;
        break;
    }
    return 1;
}

int Path_BBox(const PathElement* elements, int count, const Matrix* m, float out[4]) {
    bool any = false;
    float box[4] = {0, 0, 0, 0};
    for (int i = 0; i < count; ++i) {
        if (elements[i].kind > PATH_CURVE_END) continue;
        float x = elements[i].x, y = elements[i].y;
        // Each point is mapped back singly, so under a rotation the box fits the points in the
        // space of m, not the corners of a device box.
        if (m) Matrix_ITransform(m, &x, &y);
        // The first point seeds the box; starting from the zeros would pull the origin in.
        if (!any) {
            box[0] = box[2] = x;
            box[1] = box[3] = y;
            any = true;
            continue;
        }
        if (x < box[0]) box[0] = x;
        if (y < box[1]) box[1] = y;
        if (x > box[2]) box[2] = x;
        if (y > box[3]) box[3] = y;
    }
    // With no point found, out is left unwritten, so callers must test the result first.
    if (!any) return 0;
    for (int i = 0; i < 4; ++i) out[i] = box[i];
    return 1;
}
