// The resource category directory, made on first use by the resource
// operators.
#pragma once

#include <cstdint>

struct PSDict;

// Names the resource operators look up.
struct PSResourceNames {
    int32_t DefineResource, UndefineResource, FindResource, ResourceStatus, ResourceForAll, Category,
        InstanceType;
};

// On the first call creates CategoryDirectory in global memory (sized by
// [memory] "categorydirectory_size", 64 by default; the allocation mode
// is put back), defines it in systemdict and interns the names above.
// Returns the directory, or none when memory ran out.
PSDict* PS_InitResources();

const PSResourceNames& PS_ResourceNames();
