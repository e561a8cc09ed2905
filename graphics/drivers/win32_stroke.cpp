// Stroking with a GDI pen made from the graphics state: geometric pens
// with caps, joins and user dashes; an elliptic pen through the world
// transform where the CTM scales unevenly; the driver's own dashing where
// no dashed pen can be made.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

#include "graphics/drivers/driver_params.h"
#include "graphics/drivers/win32_driver.h"
#include "graphics/drivers/win32_internal.h"
#include "graphics/flatten.h"

using namespace pellix::gdi;

namespace win32_driver {

namespace {

constexpr unsigned CAPS[3] = {PS_ENDCAP_FLAT, PS_ENDCAP_ROUND, PS_ENDCAP_SQUARE};
constexpr unsigned JOINS[3] = {PS_JOIN_MITER, PS_JOIN_ROUND, PS_JOIN_BEVEL};

bool conformal(const Matrix& m) { return (m.a == m.d && -m.c == m.b) || (-m.d == m.a && m.c == m.b); }

float pen_scale(const Matrix& m) {
    const double det = static_cast<double>(m.a) * m.d - static_cast<double>(m.b) * m.c;
    return static_cast<float>(std::sqrt(std::fabs(det)));
}

// A curve as straight segments within the graphics state's flatness, so
// that dashes are measured along the same polygon a PostScript device
// measures them on (a true curve is slightly longer, and the phase would
// drift round a circle).
void flattened_curve(DeviceContext& dc, const ::PathElement* c, PointF from) {
    FlattenBuffer& f = Flatten_Area;
    f.tolerance = PS_GState.flatness * PS_GState.flatness;
    f.point_count = 0;
    Path_FlattenCurve(static_cast<float>(from.x), static_cast<float>(from.y), c[0].x, c[0].y, c[1].x, c[1].y, c[2].x,
                      c[2].y);
    const int n = f.point_count < FLATTEN_MAX_POINTS ? f.point_count : FLATTEN_MAX_POINTS;
    for (int k = 0; k < n; ++k) LineTo(dc, f.points[k].x, f.points[k].y);
    LineTo(dc, c[2].x, c[2].y);
}

// The path as a GDI path bracket, its points as they are: a stroke's
// edges fall where the path puts them, to a fraction of a pixel at any
// resolution. Dashed strokes get their curves flattened.
void record_path(DeviceContext& dc, const ::PathElement* path, int count, bool flatten_curves) {
    BeginPath(dc);
    PointF last;
    for (int i = 0; i < count; ++i) {
        const ::PathElement& e = path[i];
        switch (e.kind) {
        case PATH_MOVETO: MoveToEx(dc, e.x, e.y); break;
        case PATH_LINETO: LineTo(dc, e.x, e.y); break;
        case PATH_CURVE_CONTROL:
            if (i + 2 < count && flatten_curves) {
                flattened_curve(dc, &path[i], last);
                i += 2;
            } else if (i + 2 < count) {
                PointF bezier[3];
                for (int k = 0; k < 3; ++k) bezier[k] = PointF{path[i + k].x, path[i + k].y};
                PolyBezierTo(dc, bezier, 3);
                i += 2;
            }
            break;
        case PATH_CLOSEPATH: CloseFigure(dc); break;
        default: break;
        }
        last = PointF{path[i].x, path[i].y};
    }
    EndPath(dc);
}

struct PenChoice {
    std::optional<Pen> pen;
    bool own_dashing = false;
};

// `rules` adds PS_ANY_PART and PS_STROKE_ADJUST as the pen needs them.
PenChoice make_pen(const GState& g, float s, double width, unsigned rules, ColorRef colour) {
    const unsigned cap = CAPS[g.line_cap < 3 ? g.line_cap : 0];
    const unsigned join = JOINS[g.line_join < 3 ? g.line_join : 0];
    const int n = g.dash_count;
    // The dash lengths in device units as they are: whole units would make
    // every period of a fine pattern up to half a unit long or short, and
    // the dots of a [0.5 4] dotted line 180 points long end a dot apart
    // from gs's at 300 dpi.
    double dashes[DASH_MAX];
    for (int i = 0; i < n; ++i) dashes[i] = std::min(static_cast<double>(g.dash[i]) * s, 1e9);
    // The offset taken to its place in one on/off cycle (two passes over
    // an odd-length pattern), as the driver's own dashing takes it.
    double user_sum = 0;
    for (int i = 0; i < n; ++i) user_sum += g.dash[i];
    const double cycle = n % 2 ? 2 * user_sum : user_sum;
    double offset = cycle > 0 ? std::fmod(static_cast<double>(g.dash_offset), cycle) : 0;
    if (offset < 0) offset += cycle;
    PenChoice choice;
    choice.pen = ExtCreatePenExact(cap | join | rules | (n > 0 ? PS_USERSTYLE : PS_SOLID) | PS_GEOMETRIC, width, colour, n,
                              n > 0 ? dashes : nullptr, offset * s);
    if (choice.pen) return choice;
    char text[160];
    if (n == 0) {
        std::snprintf(text, sizeof text, "ExtCreatePen(%x,width=%g,dash=%d,Cap=%d,Join=%d) failed - use simple Pen.",
                      cap | join | PS_GEOMETRIC, width, n, g.line_cap, g.line_join);
        StrokeWarning(text);
        choice.pen = CreatePen(PS_SOLID, static_cast<int>(width), colour);
    } else {
        std::string line;
        std::snprintf(text, sizeof text, "Try own flattenning for: width=%g(C/J=%d/%d), dash=%d: ", width, g.line_cap,
                      g.line_join, n);
        line = text;
        for (int i = 0; i < n; ++i) {
            std::snprintf(text, sizeof text, "%g(%g), ", dashes[i], static_cast<double>(g.dash[i]));
            line += text;
        }
        StrokeWarning(line.c_str());
        choice.pen = ExtCreatePen(cap | join | rules | PS_SOLID | PS_GEOMETRIC, width, colour, 0, nullptr);
        if (choice.pen) {
            choice.own_dashing = true;
        } else {
            StrokeWarning("ExtCreatePen(dashed) failed - use simple Pen.");
            choice.pen = CreatePen(PS_SOLID, static_cast<int>(width), colour);
        }
    }
    if (!choice.pen) StrokeWarning("ExtCreatePen failed - use default Pen.");
    return choice;
}

// The pen in logical units, with the raster rules it draws by. PostScript
// devices draw aliased strokes at least a pixel wide as gs does: every
// pixel the stroke's outline covers any part of, so a line off the axes
// comes out its width plus |cos a| + |sin a| pixels across; with stroke
// adjustment (on unless the program turns it off) a line parallel to an
// axis comes out its width rounded, plus one, pixels wide wherever it
// lies; a line thinner than a pixel lights the pixels it passes through.
// The painter applies these to the exact width; antialiased drawing keeps
// the plain outline.
//
// The width in pixels comes out of single-precision matrices (a matrix a
// program took with currentmatrix and gave back with setmatrix passes
// through the pixel scale twice): a width of exactly one pixel may come
// out a hair below. Such a hair is taken as the rounding it is, not as a
// narrower line.
struct PenWidth {
    double units;
    unsigned rules;
};

PenWidth pen_width(const DeviceContext& dc, const GState& g, float s, bool elliptic) {
    constexpr double ROUNDING_HAIR = 1e-4;  // pixels
    const double units = std::min(std::fabs(static_cast<double>(s) * g.line_width), 2e9);
    const double per_unit = PixelsPerUnit(dc);
    const double pixels = units * per_unit + ROUNDING_HAIR;
    if (dc.antialias || !(per_unit > 0)) return {units, 0};
    if (!(pixels >= 1)) return {units, PS_ANY_PART};
    const unsigned adjust = g.stroke_adjust && !elliptic ? static_cast<unsigned>(PS_STROKE_ADJUST) : 0u;
    return {std::max(units, 1 / per_unit), PS_ANY_PART | adjust};
}

// One attempt; false when it must start again (the world transform was
// refused while the preview marks such strokes in red).
bool stroke_once(DeviceContext& dc, const ::PathElement* path, int count) {
    const GState& g = PS_GState;
    const Matrix& m = g.CTM;
    const bool elliptic = !conformal(m);
    ColorRef colour = g.color;
    if (Win32_PaintingScreen() && Win32_Settings.Graph_Warn && elliptic && Win32_Settings.Graph_NT == -1)
        colour = rgb(255, 0, 0);
    const float s = pen_scale(m);
    // A pen thinner than a pixel draws one pixel: a hairline never
    // vanishes.
    const PenWidth width = pen_width(dc, g, s, elliptic);
    if (g.line_join == 0) SetMiterLimit(dc, g.miter_limit >= 1 ? g.miter_limit : 1);
    const PenChoice choice = make_pen(g, s, width.units, width.rules, colour);
    Pen previous;
    if (choice.pen) previous = SelectPen(dc, *choice.pen);

    bool world_set = false;
    if (elliptic && Win32_Settings.Graph_NT != -1 && !choice.own_dashing) {
        record_path(dc, path, count, g.dash_count > 0);
        SetGraphicsMode(dc, GM_ADVANCED);
        XForm world;
        if (s > 0) {
            world = XForm{m.a / s, m.b / s, m.c / s, m.d / s, 0, 0};
        } else {
            char text[160];
            std::snprintf(text, sizeof text, "Rudimental matrix [%g %g %g %g %g %g]", static_cast<double>(m.a),
                          static_cast<double>(m.b), static_cast<double>(m.c), static_cast<double>(m.d),
                          static_cast<double>(m.tx), static_cast<double>(m.ty));
            StrokeWarning(text);
            world = XForm{m.a + 0.0001, m.b + 0.0001, m.c + 0.0001, m.d + 0.0001, 0, 0};
        }
        if (SetWorldTransform(dc, world)) {
            world_set = true;
            if (Win32_Settings.Graph_NT == 0) Win32_Settings.Graph_NT = 1;
        } else {
            StrokeWarning("unsupported World Transform -- pen ellipcity ignored.");
            Win32_Settings.Graph_NT = -1;
            SetGraphicsMode(dc, GM_COMPATIBLE);
            if (Win32_PaintingScreen() && Win32_Settings.Graph_Warn) {
                AbortPath(dc);
                if (choice.pen) SelectPen(dc, previous);
                return false;
            }
        }
        if (!StrokePath(dc)) StrokeWarning("StrokePath failed.");
    } else if (choice.own_dashing) {
        OwnDashing(dc, path, count, s);
    } else {
        record_path(dc, path, count, g.dash_count > 0);
        if (!StrokePath(dc)) StrokeWarning("StrokePath failed.");
    }
    if (world_set) {
        ModifyWorldTransform(dc, nullptr, MWT_IDENTITY);
        SetGraphicsMode(dc, GM_COMPATIBLE);
    }
    if (choice.pen) SelectPen(dc, previous);
    return true;
}

}  // namespace

void StrokeFill(DeviceContext& dc, const ::PathElement* path, int count) {
    if (count <= 0) return;
    if (!stroke_once(dc, path, count)) stroke_once(dc, path, count);
}

}  // namespace win32_driver
