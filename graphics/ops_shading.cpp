// The shading operator.
#include "graphics/ops_support.h"
#include "graphics/shading.h"

namespace {

// dict shfill -
int32_t shfill(GraphCall& call) {
    if (int32_t e = Op_Need(1)) return call.fail(e);
    if (PS_typeof(PS_top()) != PS_DICT) return call.fail(PSE_typecheck);
    // The dictionary object is copied because PS_top only refers to the stack slot, which the next
    // line gives up before the shading is drawn.
    const PSObject shading = PS_top();
    --PS_ocount;
    if (int32_t e = PS_shfill(shading)) return call.fail(e);
    return 0;
}

}  // namespace

int32_t OPG_shading_group(int id, GraphCall& call) {
    switch (id) {
    case 144: return shfill(call);
    default: return OPG_NOT_HERE;
    }
}
