// Path and clipping operators.
#include <cstdlib>
#include <cstring>

#include "graphics/device_space.h"
#include "graphics/flatten.h"
#include "graphics/ops_support.h"
#include "ps/message.h"

namespace {

// Builds, queries, clips and paints the current path, with OPG_path_group sending each operator id
// to a helper or straight to the path engine. Path elements and the current point are kept in
// device space, so coordinates handed back to the program first go through the inverse of the CTM.
// While charpath_depth is above zero, newpath, initclip, clip, fill and stroke do nothing, so the
// path that glyph procedures build for charpath stays in place. Fill and stroke otherwise end by
// starting a new path.
bool painting_suspended() { return PS_Graphics.charpath_depth > 0; }
// The element count decides, not PS_GState.point: with an empty path the coordinates held there do
// not count as a current point.
bool has_current_point() { return PS_GState.path.count > 0; }

// Serves moveto, rmoveto, lineto and rlineto. Only the absolute moveto may start an empty path;
// the other three need a current point, which is tested before the operands are popped.
int32_t moveto_like(GraphCall& call, const char* const* names, bool line, int relative) {
    if (int32_t e = Op_NeedNumbers(2)) return call.fail(e);
    if ((relative || line) && !has_current_point()) return call.fail(PSE_nocurrentpoint);
    float v[2];
    Op_PopNumbers(2, names, v);
    // These two calls return nonzero on success, the reverse of the error codes used elsewhere
    // here, so 0 becomes limitcheck.
    const int done = line ? PS_lineto(v[0], v[1], relative) : PS_moveto(v[0], v[1], relative);
    return done ? 0 : call.fail(PSE_limitcheck);
}

int32_t curveto(GraphCall& call, int relative) {
    static const char* const names[6] = {"curveto.c1x", "curveto.c1y", "curveto.c2x",
                                         "curveto.c2y", "curveto.x", "curveto.y"};
    if (int32_t e = Op_NeedNumbers(6)) return call.fail(e);
    if (!has_current_point()) return call.fail(PSE_nocurrentpoint);
    const PathDescriptor& p = PS_GState.path;
    // Asks for three free elements, for two control points and the end point. With a capacity of
    // 100, a count of 97 passes and 98 is refused.
    if (p.count >= p.capacity - 2) return call.fail(PSE_limitcheck);
    float v[6];
    Op_PopNumbers(6, names, v);
    PS_curveto(v[0], v[1], v[2], v[3], v[4], v[5], relative);
    return 0;
}

// Unlike curveto and arcto, this needs no current point, so an arc can begin an empty path.
int32_t arc(GraphCall& call, int negative) {
    static const char* const names[5] = {"arc.x", "arc.y", "arc.r", "arc.angle1", "arc.angle2"};
    if (int32_t e = Op_NeedNumbers(5)) return call.fail(e);
    float v[5];
    Op_PopNumbers(5, names, v);
    PS_arc(v[0], v[1], v[2], v[3], v[4], negative);
    return 0;
}

int32_t arcto(GraphCall& call, bool push_tangents) {
    static const char* const names[5] = {"arcto.x1", "arcto.y1", "arcto.x2", "arcto.y2", "arcto.r"};
    if (int32_t e = Op_NeedNumbers(5)) return call.fail(e);
    if (!has_current_point()) return call.fail(PSE_nocurrentpoint);
    float v[5];
    Op_PopNumbers(5, names, v);
    // The four coordinates go in by address and come back as the two tangent points, which is why
    // v can be pushed as the result afterwards.
    PS_arcto(&v[0], &v[1], &v[2], &v[3], v[4]);
    if (push_tangents)
        for (int i = 0; i < 4; ++i) PS_push_real(v[i]);
    return 0;
}

// pathforall move line curve close: walks a copy, so the procedures may
// change the path.
int32_t pathforall(GraphCall& call) {
    if (int32_t e = Op_Need(4)) return call.fail(e);
    for (int i = 0; i < 4; ++i)
        if (!Op_IsProcedure(PS_top(i))) return call.fail(PSE_typecheck);
    // The deepest procedure is the one for moves, so procs[0] to procs[3] follow the order move,
    // line, curve, close. They are copied because their stack slots are given up before they run.
    const PSObject procs[4] = {PS_top(3), PS_top(2), PS_top(1), PS_top(0)};
    const int n = PS_GState.path.count;
    // An empty path still asks for one element, since malloc(0) may return null and would then
    // look like a lack of memory.
    auto* copy = static_cast<PathElement*>(std::malloc(sizeof(PathElement) * static_cast<size_t>(n > 0 ? n : 1)));
    if (!copy) return call.fail(PSE_VMerror);
    std::memcpy(copy, PS_GState.path.elements, sizeof(PathElement) * static_cast<size_t>(n));
    PS_ocount -= 4;
    int32_t result = 0;
    for (int i = 0; i < n && result == 0; ++i) {
        const int kind = copy[i].kind;
        if (kind > PATH_CLOSEPATH) continue;
        if (kind <= PATH_CURVE_END) {
            float x = copy[i].x, y = copy[i].y;
            // The CTM is read anew for each point, so a procedure that changes it affects the
            // points that follow.
            Matrix_ITransform(&PS_GState.CTM, &x, &y);
            PS_push_real(x);
            PS_push_real(y);
        }
        // The control points of a curve give -1 and run nothing. Their coordinates wait on the
        // stack until the end point adds its own, so the curve procedure finds six numbers.
        const int proc = kind == PATH_MOVETO ? 0 : kind == PATH_LINETO ? 1 : kind == PATH_CURVE_END ? 2 : kind == PATH_CLOSEPATH ? 3 : -1;
        if (proc >= 0) result = PS_execobject(procs[proc], call.frame);
    }
    // Errors end the loop through result instead of returning, so the copy is freed on those paths
    // too.
    std::free(copy);
    return result == PSE_invalidexit ? 0 : result;  // exit ends the walk
}

int32_t pathbbox(GraphCall& call) {
    const PathDescriptor& p = PS_GState.path;
    float box[4];
    if (p.count == 0 || !Path_BBox(p.elements, p.count, &PS_GState.CTM, box))
        return call.fail(PSE_nocurrentpoint);
    for (float v : box) PS_push_real(v);
    return 0;
}

int32_t clippath(GraphCall& call) {
    GState& g = PS_GState;
    // Tested before PS_newpath, so a refused call leaves the current path alone. With a base
    // capacity of 100, a clip of 99 elements is copied and one of 100 is refused.
    if (g.clip.count >= g.path.base_capacity || g.path.base_capacity < 5) return call.fail(PSE_limitcheck);
    PS_newpath();
    // No clip elements means that no clip path is set, so the page rectangle is the answer.
    if (g.clip.count == 0) {
        Page_RectPath();
        return 0;
    }
    std::memcpy(g.path.elements, g.clip.elements, sizeof(PathElement) * static_cast<size_t>(g.clip.count));
    g.path.count = g.clip.count;
    // The raw copy bypasses PS_moveto and PS_lineto, so the current point is set by hand from the
    // last element, passing over kinds above PATH_CLOSEPATH.
    for (int i = g.path.count - 1; i >= 0; --i) {
        if (g.path.elements[i].kind > PATH_CLOSEPATH) continue;
        g.point[0] = g.path.elements[i].x;
        g.point[1] = g.path.elements[i].y;
        break;
    }
    return 0;
}

int32_t setclipstate(GraphCall& call) {
    if (int32_t e = Op_Need(1)) return call.fail(e);
    const PSObject& v = PS_top();
    int value;
    if (PS_typeof(v) == PS_BOOLEAN)
        value = v.value.word ? 1 : 0;
    else if (PS_typeof(v) == PS_INTEGER)
        value = v.value.integer;
    else
        return call.fail(PSE_typecheck);
    --PS_ocount;
    DeviceDriver* driver = PS_GState.driver;
    // The value goes to the driver alone and the clip path is not touched. Without a driver or its
    // SetParam, the operand is just consumed.
    if (driver && driver->SetParam) driver->SetParam("Clip", value);
    return 0;
}

}  // namespace

int32_t OPG_path_group(int id, GraphCall& call) {
    static const char* const move_names[2] = {"moveto.x", "moveto.y"};
    static const char* const line_names[2] = {"lineto.x", "lineto.y"};
    switch (id) {
    case 57:
        if (!painting_suspended()) PS_newpath();
        return 0;
    case 58: {  // currentpoint
        if (!has_current_point()) return call.fail(PSE_nocurrentpoint);
        float x = PS_GState.point[0], y = PS_GState.point[1];
        Matrix_ITransform(&PS_GState.CTM, &x, &y);
        PS_push_real(x);
        PS_push_real(y);
        return 0;
    }
    case 59:
        return moveto_like(call, move_names, false, 0);
    case 60:
        return moveto_like(call, move_names, false, 1);
    case 61:
        return moveto_like(call, line_names, true, 0);
    case 62:
        return moveto_like(call, line_names, true, 1);
    case 63:
        return arc(call, 0);
    case 64:
        return arc(call, 1);
    case 65:
        return arcto(call, true);
    case 66:
        return arcto(call, false);
    case 67:
        return curveto(call, 0);
    case 68:
        return curveto(call, 1);
    case 69:
        PS_closepath();
        return 0;
    case 70:
        PS_flattenpath();
        return 0;
    case 71:
        PS_reversepath();
        return 0;
    case 72:
        PS_Message("WARNING: Ignored operator: ", "strokepath");
        return 0;
    case 74:
        return pathbbox(call);
    case 75:
        return pathforall(call);
    case 76:
        if (!painting_suspended()) PS_initclip();
        return 0;
    case 77:
    case 78:
        if (painting_suspended()) return 0;
        // No new path is started after a clip, because the PostScript clip operators leave the
        // current path standing.
        if (int32_t e = PS_clip(id == 77 ? PATH_CLIP_NONZERO : PATH_CLIP_EVENODD)) return call.fail(e);
        return 0;
    case 79:
        return clippath(call);
    case 80:
        return setclipstate(call);
    case 82:
    case 83:
        if (painting_suspended()) return 0;
        // An error returns before PS_newpath, so a fill that fails does not clear the path here.
        if (int32_t e = PS_fill(id == 82 ? PATH_CLIP_NONZERO : PATH_CLIP_EVENODD)) return call.fail(e);
        PS_newpath();
        return 0;
    case 84:
        if (painting_suspended()) return 0;
        PS_stroke();
        PS_newpath();
        return 0;
    default:
        return OPG_NOT_HERE;
    }
}
