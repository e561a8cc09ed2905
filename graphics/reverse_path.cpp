#include <vector>

#include "graphics/flatten.h"

namespace {

// One subpath: its start point as a moveto, then its segments.
struct Subpath {
    std::vector<PathElement> elements;
    bool closed = false;
};

void set_point(const PathBuilder& b, const PathElement& e) {
    b.point[0] = e.x;
    b.point[1] = e.y;
}

// Emits a subpath backwards: a moveto to its last point, then each
// segment reversed (a curve's control points swap order) down to the
// start point; a closed subpath is closed again.
void emit_reversed(const PathBuilder& b, const Subpath& s) {
    const std::vector<PathElement>& e = s.elements;
    int i = static_cast<int>(e.size()) - 1;
    if (Path_Append(b, PATH_MOVETO, e[i].x, e[i].y)) set_point(b, e[i]);
    while (i > 0) {
        if (e[i].kind == PATH_CURVE_END && i >= 3) {
            const PathElement& start = e[i - 3];
            Path_Append(b, PATH_CURVE_CONTROL, e[i - 1].x, e[i - 1].y);
            Path_Append(b, PATH_CURVE_CONTROL, e[i - 2].x, e[i - 2].y);
            if (Path_Append(b, PATH_CURVE_END, start.x, start.y)) set_point(b, start);
            i -= 3;
            continue;
        }
        if (Path_Append(b, PATH_LINETO, e[i - 1].x, e[i - 1].y)) set_point(b, e[i - 1]);
        --i;
    }
    if (s.closed) Path_ClosePath(b);
}

}  // namespace

// PostScript's reversepath reverses the order of the subpaths as well as
// the direction of each. A segment that follows a closepath without a
// moveto starts a subpath at the closed subpath's start point.
int Path_Reverse(const PathBuilder& b) {
    PathDescriptor* path = b.path;
    std::vector<Subpath> subpaths;
    const PathElement* e = path->elements;
    const PathElement* restart = nullptr;  // the last closepath, whose point starts an implicit subpath
    for (int i = 0; i < path->count; ++i) {
        const int kind = e[i].kind;
        if (kind == PATH_MOVETO) {
            subpaths.push_back(Subpath{{e[i]}, false});
            restart = nullptr;
        } else if (kind >= PATH_LINETO && kind <= PATH_CURVE_END) {
            if (restart) {
                subpaths.push_back(Subpath{{PathElement{PATH_MOVETO, restart->x, restart->y}}, false});
                restart = nullptr;
            }
            if (!subpaths.empty()) subpaths.back().elements.push_back(e[i]);
        } else if (kind == PATH_CLOSEPATH) {
            if (!subpaths.empty() && !subpaths.back().closed) subpaths.back().closed = true;
            restart = &e[i];
        }
    }
    Path_Reset(path);
    for (auto s = subpaths.rbegin(); s != subpaths.rend(); ++s) emit_reversed(b, *s);
    return 1;
}
