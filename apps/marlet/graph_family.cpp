#include "apps/marlet/graph_family.h"

#include "graphics/graphics_family.h"
#include "graphics/ops_support.h"

namespace {

constexpr int SHARED_ROWS = 129;  // ids 0..128 are the graphics family's own

constexpr int EXEC4CACHE = 142;
constexpr int EXEC2CACHE = 143;

// Marlet's ids from 129 on, each with the graphics family's id it runs.
struct Renumbered {
    const char* name;
    int graphics_id;
};
constexpr Renumbered renumbered[MARLET_GRAPH_OPERATORS - SHARED_ROWS] = {
    {".setbbox", 131},          {".getbbox", 132},        {".addactiverectangle", 133},
    {"setstrokeadjust", 134},   {"currentstrokeadjust", 135}, {"setoverprint", 136},
    {"currentoverprint", 137},  {"settextoutmode", 141},  {"currentworldtransformflags", 142},
    {"setworldtransformflags", 143}, {"shfill", 144},     {"setsmoothness", 145},
    {"currentsmoothness", 146}, {".exec4cache", -1},      {".exec2cache", -1},
};

// Runs the procedure on top once after `operands` objects under it were
// checked: no image is cached, the drawing simply happens.
int32_t run_uncached(GraphCall& call, int operands, int strings, int numbers) {
    if (int32_t e = Op_Need(operands)) return call.fail(e);
    if (!Op_IsProcedure(PS_top(0))) return call.fail(PSE_typecheck);
    for (int i = 1; i <= strings; ++i)
        if (PS_typeof(PS_top(i)) != PS_STRING) return call.fail(PSE_typecheck);
    if (int32_t e = Op_NeedNumbers(numbers, strings + 1)) return call.fail(e);
    const PSObject procedure = PS_top(0);
    PS_ocount -= operands;
    return PS_execobject(procedure, call.frame);
}

struct NameTable {
    PSOpName rows[MARLET_GRAPH_OPERATORS + 1];
};

// The graphics family's table is constant-initialised, so it is complete
// before this one is built.
NameTable build_names() {
    NameTable t{};
    for (int i = 0; i < SHARED_ROWS; ++i) t.rows[i] = PSGraph_OpNames[i];
    for (int i = SHARED_ROWS; i < MARLET_GRAPH_OPERATORS; ++i)
        t.rows[i] = PSOpName{static_cast<uint32_t>(i), renumbered[i - SHARED_ROWS].name};
    t.rows[MARLET_GRAPH_OPERATORS] = PSOpName{0, nullptr};
    return t;
}

const NameTable names = build_names();

}  // namespace

PSOpFamily MarletGraph_Family() {
    return {names.rows, PSGraph_Family.init, MarletGraph_Dispatch, PSGraph_Family.save_hook,
            PSGraph_Family.restore_hook, nullptr};
}

int32_t MarletGraph_Dispatch(int id, PSExecFrame* frame, PSObject* op) {
    GraphCall call{{frame, op, PS_ocount}};
    if (id < 0 || id >= MARLET_GRAPH_OPERATORS) return call.fail(PSE_unregistered);
    if (id < SHARED_ROWS) return PSGraph_Dispatch(id, frame, op);
    // llx lly urx ury name proc .exec4cache -
    if (id == EXEC4CACHE) return run_uncached(call, 6, 1, 4);
    // x0 y0 x1 y1 x2 y2 x3 y3 key source proc .exec2cache -
    if (id == EXEC2CACHE) return run_uncached(call, 11, 2, 8);
    return PSGraph_Dispatch(renumbered[id - SHARED_ROWS].graphics_id, frame, op);
}
