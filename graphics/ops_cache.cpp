#include "graphics/ops_cache.h"

#include <string>

#include "graphics/device_pixels.h"

GraphicsCacheLink Graphics_CacheLink = {nullptr, nullptr};

namespace {

bool is_readable_string(const PSObject& o) { return PS_typeof(o) == PS_STRING && !(o.type & PS_NOREAD); }

std::string string_text(const PSObject& o) { return std::string(o.value.string, o.length); }

// x0 y0 x1 y1 x2 y2 x3 y3 key source proc .exec2cache -: the corners in
// device space as PostScript sees it ("transform" of user space), which on
// a raster page is its pixels; the cache takes device units.
int32_t exec2cache(GraphCall& call) {
    if (int32_t e = Op_Need(11)) return call.fail(e);
    if (!Op_IsProcedure(PS_top(0)) || PS_typeof(PS_top(1)) != PS_STRING || PS_typeof(PS_top(2)) != PS_STRING)
        return call.fail(PSE_typecheck);
    if (!is_readable_string(PS_top(1)) || !is_readable_string(PS_top(2))) return call.fail(PSE_invalidaccess);
    if (int32_t e = Op_NeedNumbers(8, 3)) return call.fail(e);
    const PSObject procedure = PS_top(0);
    const std::string source = string_text(PS_top(1));
    const std::string key = string_text(PS_top(2));
    float corners[8];
    for (int i = 0; i < 8; ++i) corners[i] = Op_Number(PS_top(10 - i));
    for (int i = 0; i < 4; ++i) DevicePixels_TakePoint(&corners[2 * i], &corners[2 * i + 1]);
    PS_ocount -= 11;
    if (!Graphics_CacheLink.exec_image) return PS_execobject(procedure, call.frame);
    return Graphics_CacheLink.exec_image(source.c_str(), key.c_str(), corners, procedure, call.frame);
}

// llx lly urx ury name proc .exec4cache -: the box in device space as
// PostScript sees it, as for .exec2cache.
int32_t exec4cache(GraphCall& call) {
    if (int32_t e = Op_Need(6)) return call.fail(e);
    if (!Op_IsProcedure(PS_top(0)) || PS_typeof(PS_top(1)) != PS_STRING) return call.fail(PSE_typecheck);
    if (!is_readable_string(PS_top(1))) return call.fail(PSE_invalidaccess);
    if (int32_t e = Op_NeedNumbers(4, 2)) return call.fail(e);
    const PSObject procedure = PS_top(0);
    const std::string name = string_text(PS_top(1));
    float box[4];
    for (int i = 0; i < 4; ++i) box[i] = Op_Number(PS_top(5 - i));
    DevicePixels_TakePoint(&box[0], &box[1]);
    DevicePixels_TakePoint(&box[2], &box[3]);
    PS_ocount -= 6;
    if (!Graphics_CacheLink.exec_figure) return PS_execobject(procedure, call.frame);
    return Graphics_CacheLink.exec_figure(name.c_str(), box[0], box[1], box[2], box[3], procedure, call.frame);
}

}  // namespace

int32_t OPG_cache_group(int id, GraphCall& call) {
    switch (id) {
    case 150: return exec4cache(call);
    case 151: return exec2cache(call);
    default: return OPG_NOT_HERE;
    }
}
