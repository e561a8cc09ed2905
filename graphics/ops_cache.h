// The graphics family's caching operators ".exec2cache" and ".exec4cache".
#pragma once

#include "graphics/ops_support.h"

int32_t OPG_cache_group(int id, GraphCall& call);

// The rendered-image cache draws through the screen driver and lies above
// the graphics library; when a program links it, it fills this table. Until
// then, and in programs without it, both operators simply run their
// procedure, as the cache itself does when caching is off.
struct GraphicsCacheLink {
    int32_t (*exec_image)(const char* source, const char* key, const float corners[8], const PSObject& procedure,
                          PSExecFrame* frame);
    int32_t (*exec_figure)(const char* name, float llx, float lly, float urx, float ury, const PSObject& procedure,
                           PSExecFrame* frame);
};

extern GraphicsCacheLink Graphics_CacheLink;
