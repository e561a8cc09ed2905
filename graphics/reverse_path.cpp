#include <cstdlib>
#include <cstring>

#include "graphics/flatten.h"

namespace {

// Emits the subpath in [first, end) of the copy backwards; first is its
// moveto, end the index after its last segment. closed says a closepath
// followed it.
void emit_reversed(const PathBuilder& b, const PathElement* e, int first, int end, bool closed) {
    const PathElement& last = e[end - 1];
    Path_Append(b, PATH_MOVETO, last.x, last.y);
    b.point[0] = last.x;
    b.point[1] = last.y;
    int i = end - 1;
    while (i > first) {
        const PathElement& prev = e[i - 1];
        if (e[i].kind == PATH_CURVE_END && i - 2 > first) {
            // (c1, c2, end) from start becomes (c2, c1, start) from end
            const PathElement& start = e[i - 3];
            Path_Append(b, PATH_CURVE_CONTROL, e[i - 1].x, e[i - 1].y);
            Path_Append(b, PATH_CURVE_CONTROL, e[i - 2].x, e[i - 2].y);
            if (Path_Append(b, PATH_CURVE_END, start.x, start.y)) {
                b.point[0] = start.x;
                b.point[1] = start.y;
            }
            i -= 3;
            continue;
        }
        if (Path_Append(b, PATH_LINETO, prev.x, prev.y)) {
            b.point[0] = prev.x;
            b.point[1] = prev.y;
        }
        --i;
    }
    if (closed) Path_ClosePath(b);
}

}  // namespace

int Path_Reverse(const PathBuilder& b) {
    PathDescriptor* path = b.path;
    const int n = path->count;
    if (n == 0) return 1;
    auto* copy = static_cast<PathElement*>(std::malloc(sizeof(PathElement) * static_cast<size_t>(n)));
    if (!copy) return 0;
    std::memcpy(copy, path->elements, sizeof(PathElement) * static_cast<size_t>(n));
    Path_Reset(path);
    int i = 0;
    while (i < n) {
        if (copy[i].kind != PATH_MOVETO) {
            ++i;  // markers, and anything before a first moveto
            continue;
        }
        const int first = i++;
        while (i < n && copy[i].kind >= PATH_LINETO && copy[i].kind <= PATH_CURVE_END) ++i;
        const bool closed = i < n && copy[i].kind == PATH_CLOSEPATH;
        emit_reversed(b, copy, first, i, closed);
        if (closed) ++i;
    }
    std::free(copy);
    return 1;
}
