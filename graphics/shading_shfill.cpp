// shfill: the parsed shading goes to the driver first; a driver that
// declines gets it painted piece by piece through its Fill procedure.
#include "graphics/bbox_tracker.h"
#include "graphics/gstate.h"
#include "graphics/shading.h"
#include "graphics/shading_painters.h"
#include "ps/errors.h"
#include "ps/message.h"

namespace {

void track_clip_points() {
    const PathDescriptor& clip = PS_GState.clip;
    for (int i = 0; i < clip.count; ++i) {
        const PathElement& e = clip.elements[i];
        if (e.kind <= PATH_CURVE_END) BBox_AddPoint(e.x, e.y);
    }
}

}  // namespace

int32_t Paint_Shadding(ShadingRecord* s) {
    switch (s->type) {
    case 1: Shading_PaintFunctionBased(s); return 0;
    case 2: Shading_PaintAxial(s); return 0;
    case 3: Shading_PaintRadial(s); return 0;
    case 4: Shading_PaintFreeForm(s); return 0;
    case 5: Shading_PaintLattice(s); return 0;
    case 6:
    case 7: Shading_PaintPatches(s); return 0;
    default:
        PS_Message("ERROR: Yet not supported shading type", nullptr);
        return PSE_unregistered;
    }
}

int32_t PS_shfill(const PSObject& dictionary) {
    ShadingRecord shading;
    if (int32_t e = Shading_Parse(dictionary, &shading)) return e;
    GState& g = PS_GState;
    int32_t result = 0;
    if (g.clip.count > 0 && (g.clip_box[2] <= g.clip_box[0] || g.clip_box[3] <= g.clip_box[1])) {
        Shading_Free(&shading);
        return 0;
    }
    if (BBox_AnyActive()) track_clip_points();
    // The painters change the colour, the path and (type 1) the CTM; the
    // caller gets its graphics state back.
    if (!PS_gsave()) {
        Shading_Free(&shading);
        return PSE_limitcheck;
    }
    PS_GState.color_space = shading.color_space;
    DeviceDriver* driver = PS_GState.driver;
    if (driver && !(driver->Shading && driver->Shading(&shading))) {
        result = Paint_Shadding(&shading);
        if (driver->Shading) driver->Shading(nullptr);
    }
    PS_grestore();
    Shading_Free(&shading);
    return result;
}
