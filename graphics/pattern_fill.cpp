// Tiling patterns: PaintProc runs once per tile cell that the path's box
// reaches, in pattern space translated to the cell, clipped to the path.
#include <cmath>
#include <initializer_list>

#include "graphics/bbox_tracker.h"
#include "graphics/gstate.h"
#include "graphics/ops_support.h"
#include "graphics/pattern_fill.h"
#include "graphics/shading_pattern.h"
#include "ps/composite.h"
#include "ps/dict.h"
#include "ps/errors.h"
#include "ps/message.h"
#include "ps/names.h"
#include "ps/opstack.h"

namespace {

constexpr const char* FILL_ERROR = "fill ERROR: ";
constexpr const char* MISSING = "Missing required keyword in pattern dictionary";
constexpr const char* BAD_TYPE = "Bad object type in pattern dictionary";


struct Tiling {
    int32_t paint_type = 0;
    float bbox[4] = {};
    float xstep = 0, ystep = 0;
    PSObject paint_proc;
    const GState* space = nullptr;
};

// Whether the pattern has the key; its entry goes to *out.
bool read_key(const PSObject& pattern, const char* name, const PSObject** out) {
    *out = PS_lookup(pattern.value.dict, PS_intern(name, 0));
    return *out != nullptr;
}

// The keys of a tiling pattern; the message of the first problem, or none.
const char* read_tiling(const PSObject& pattern, Tiling* t) {
    const PSObject* v;
    for (const char* name : {"PaintType", "TilingType"}) {
        if (!read_key(pattern, name, &v)) return MISSING;
        if (PS_typeof(*v) != PS_INTEGER) return BAD_TYPE;
        if (name[0] == 'P') t->paint_type = v->value.integer;
    }
    if (!read_key(pattern, "BBox", &v)) return MISSING;
    if (!PS_is_arraylike(*v) || v->length != 4) return BAD_TYPE;
    for (int i = 0; i < 4; ++i) {
        if (!Op_IsNumber(v->value.array[i])) return BAD_TYPE;
        t->bbox[i] = Op_Number(v->value.array[i]);
    }
    for (float* step : {&t->xstep, &t->ystep}) {
        if (!read_key(pattern, step == &t->xstep ? "XStep" : "YStep", &v)) return MISSING;
        if (!Op_IsNumber(*v)) return BAD_TYPE;
        *step = Op_Number(*v);
    }
    if (!read_key(pattern, "PaintProc", &v)) return MISSING;
    if (!PS_is_procedure(*v)) return BAD_TYPE;
    t->paint_proc = *v;
    if (!read_key(pattern, "Implementation", &v)) return MISSING;
    t->space = GState_Of(*v);
    if (!t->space) return BAD_TYPE;
    return nullptr;
}

// The first tile origin along one axis whose cell can reach lo: the
// cells are [origin + cell_lo, origin + cell_hi].
double first_origin(double lo, double cell_hi, double step) {
    const double q = (lo - cell_hi) / step;
    return step * (q >= 0 ? std::trunc(q + 0.5) : std::trunc(q));
}

// The caller's state with the pattern space of the Implementation: its
// CTM and colour space, the caller's path, clip, driver and (for
// uncoloured patterns) colour.
void enter_pattern_space(const Tiling& t) {
    GState& g = PS_GState;
    const GState caller = g;
    g = *t.space;
    g.header = caller.header;
    g.driver = caller.driver;
    g.path = caller.path;
    g.clip = caller.clip;
    for (int i = 0; i < 4; ++i) g.clip_box[i] = caller.clip_box[i];
    g.clipsave_depth = caller.clipsave_depth;
    for (int i = 0; i < CLIPSAVE_LEVELS; ++i) g.clipsave[i] = caller.clipsave[i];
    const PSObject& space = t.space->color_space.space;
    if (PS_is_arraylike(space) && space.length >= 2 && Parse_ColorSpace(space.value.array[1], &g.color_space, 0) == 0) {
        g.color_space.pattern = PS_make_null();
    } else {
        ColorSpace_InitGray(&g.color_space);
    }
    if (t.paint_type == 2) {
        g.color = caller.color;
        for (int i = 0; i < 3; ++i) g.rgb[i] = caller.rgb[i];
    }
    if (g.driver && g.driver->SetColor) g.driver->SetColor(g.color);
}

void back_to_depth(int depth) {
    while (PS_Graphics.depth > depth && PS_grestore()) {
    }
}

// The pattern is taken by value: the caller's is the current colour's,
// which entering pattern space replaces.
int32_t tiling_fill(const PSObject pattern, int rule) {
    const int depth = PS_Graphics.depth;
    if (!PS_gsave()) return PSE_limitcheck;
    Tiling t;
    if (const char* problem = read_tiling(pattern, &t)) {
        PS_Message(FILL_ERROR, problem);
        back_to_depth(depth);
        return PSE_undefinedresult;
    }
    // A step of 0 has no tiles; a negative one runs the same cells the
    // other way round.
    if (t.xstep == 0 || t.ystep == 0) {
        back_to_depth(depth);
        return PSE_rangecheck;
    }
    const double xstep = std::fabs(t.xstep), ystep = std::fabs(t.ystep);

    float box[4];
    const bool have_box = Path_BBox(PS_GState.path.elements, PS_GState.path.count, &t.space->CTM, box) != 0;
    double x0 = 0, y0 = 0, columns = 0, rows = 0;
    if (have_box) {
        x0 = first_origin(box[0], t.bbox[2], xstep);
        y0 = first_origin(box[1], t.bbox[3], ystep);
        columns = std::ceil((box[2] - t.bbox[0] - x0) / xstep);
        rows = std::ceil((box[3] - t.bbox[1] - y0) / ystep);
    }
    if (!(columns * rows <= PATTERN_MAX_TILES)) {
        PS_Message(FILL_ERROR, "Too many tiles in pattern");
        back_to_depth(depth);
        return PSE_limitcheck;
    }

    enter_pattern_space(t);
    int32_t result = PS_clip(rule);
    const Matrix pattern_ctm = t.space->CTM;
    const uint32_t trackers = BBox_Trackers.active;
    BBox_Trackers.active = 0;
    for (int row = 0; result == 0 && row < rows; ++row) {
        for (int column = 0; column < columns; ++column) {
            if (!PS_gsave()) {
                result = PSE_limitcheck;
                break;
            }
            PS_newpath();
            PS_GState.CTM = pattern_ctm;
            Matrix_Translate(&PS_GState.CTM, static_cast<float>(x0 + column * xstep),
                             static_cast<float>(y0 + row * ystep));
            const int operands = PS_ocount;
            PS_push(pattern);
            const int32_t error = PS_execobject(t.paint_proc, nullptr);
            if (PS_ocount > operands) PS_ocount = operands;
            if (error) {
                // The fill itself stands; the procedure's error is reported.
                PS_handleerror(error);
                row = static_cast<int>(rows);
                break;
            }
            back_to_depth(depth + 1);
        }
    }
    BBox_Trackers.active = trackers;
    back_to_depth(depth);
    return result;
}

}  // namespace

int32_t Pattern_Fill(const PSObject& pattern, int rule, bool* plain) {
    *plain = false;
    const PSObject* type = PS_lookup(pattern.value.dict, PS_intern("PatternType", 0));
    if (!type) {
        PS_Message(FILL_ERROR, MISSING);
        return PSE_undefinedresult;
    }
    if (PS_typeof(*type) == PS_INTEGER && type->value.integer == 1) return tiling_fill(pattern, rule);
    if (PS_typeof(*type) == PS_INTEGER && type->value.integer == 2) return ShadingPattern_Fill(pattern, rule);
    PS_Message(FILL_ERROR, "Unknown Dictionary instead of Pattern");
    *plain = true;
    return 0;
}
