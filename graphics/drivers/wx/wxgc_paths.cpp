// Stroking, filling and clipping with graphics paths.
#include <cairo.h>
#include <cmath>

#include "graphics/drivers/wx/wxgc_state.h"
#include "graphics/gstate.h"

wxGraphicsPath WXGC_BuildPath(const PathElement* path, int count) {
    wxGraphicsPath out = WXGC_State.context->CreatePath();
    for (int i = 0; i < count; ++i) {
        const PathElement& e = path[i];
        switch (e.kind) {
        case PATH_MOVETO: out.MoveToPoint(e.x, e.y); break;
        case PATH_LINETO: out.AddLineToPoint(e.x, e.y); break;
        case PATH_CLOSEPATH: out.CloseSubpath(); break;
        case PATH_CURVE_CONTROL:
            // A curve is this element and the next two; a cut-off curve
            // ends the path.
            if (i + 2 >= count) return out;
            out.AddCurveToPoint(e.x, e.y, path[i + 1].x, path[i + 1].y, path[i + 2].x, path[i + 2].y);
            i += 2;
            break;
        default: break;  // clip markers
        }
    }
    return out;
}

int WXGC_Stroke(const PathElement* path, int count) {
    WXGCState& s = WXGC_State;
    if (!s.context) return 0;
    const Matrix& m = PS_GState.CTM;
    const double scale = std::sqrt(std::fabs(static_cast<double>(m.a) * m.d - static_cast<double>(m.b) * m.c));
    double width = std::fabs(std::trunc(scale * PS_GState.line_width));
    if (!(width >= 1)) width = 1;
    s.context->SetPen(s.context->CreatePen(wxGraphicsPenInfo(s.colour).Width(width)));
    s.context->StrokePath(WXGC_BuildPath(path, count));
    return 1;
}

int WXGC_Fill(const PathElement* path, int count, int rule) {
    WXGCState& s = WXGC_State;
    if (!s.context) return 0;
    s.context->SetBrush(s.context->CreateBrush(wxBrush(s.colour)));
    s.context->FillPath(WXGC_BuildPath(path, count), rule == PATH_CLIP_EVENODD ? wxODDEVEN_RULE : wxWINDING_RULE);
    return 1;
}

namespace {

// Appends elements [from, to) to cairo's path in the context's own units.
void add_to_cairo(cairo_t* cr, const PathElement* path, int from, int to) {
    for (int i = from; i < to; ++i) {
        const PathElement& e = path[i];
        switch (e.kind) {
        case PATH_MOVETO: cairo_move_to(cr, e.x, e.y); break;
        case PATH_LINETO: cairo_line_to(cr, e.x, e.y); break;
        case PATH_CLOSEPATH: cairo_close_path(cr); break;
        case PATH_CURVE_CONTROL:
            if (i + 2 >= to) return;
            cairo_curve_to(cr, e.x, e.y, path[i + 1].x, path[i + 1].y, path[i + 2].x, path[i + 2].y);
            i += 2;
            break;
        default: break;
        }
    }
}

}  // namespace

// The graphics context clips only to rectangles and regions, so the clip
// path goes to the cairo context beneath it: each part of the clip path,
// ended by a marker that gives its rule, narrows the clip further.
int WXGC_Clip(const PathElement* path, int count, int rule) {
    WXGC_Log("INFO: WXGC_Clip ", count > 0 ? "path" : "none");
    WXGCState& s = WXGC_State;
    if (!s.context) return 0;
    s.context->ResetClip();
    if (!path || count <= 0) return 1;
    auto* cr = static_cast<cairo_t*>(s.context->GetNativeContext());
    if (!cr || s.context->GetRenderer()->GetName() != "cairo") {
        WXGC_Log("WARNING: WXGC_Clip ", "no cairo context, drawing unclipped");
        return 1;
    }
    int start = 0;
    for (int i = 0; i < count; ++i) {
        if (!Path_IsMarker(path[i].kind)) continue;
        cairo_new_path(cr);
        add_to_cairo(cr, path, start, i);
        cairo_set_fill_rule(cr, path[i].kind == PATH_CLIP_EVENODD ? CAIRO_FILL_RULE_EVEN_ODD : CAIRO_FILL_RULE_WINDING);
        cairo_clip(cr);
        start = i + 1;
    }
    // Elements after the last marker form a part under the caller's rule.
    if (start < count) {
        cairo_new_path(cr);
        add_to_cairo(cr, path, start, count);
        cairo_set_fill_rule(cr, rule == PATH_CLIP_EVENODD ? CAIRO_FILL_RULE_EVEN_ODD : CAIRO_FILL_RULE_WINDING);
        cairo_clip(cr);
    }
    cairo_new_path(cr);
    return 1;
}
