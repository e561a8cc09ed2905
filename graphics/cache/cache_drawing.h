// What both caches do around a drawing they may keep: time it, and draw
// it with caching off, so that cached operators inside it draw directly
// into the picture being captured.
#pragma once

#include <chrono>
#include <cstdint>

#include "graphics/cache/image_cache.h"

inline long Cache_ElapsedMs(std::chrono::steady_clock::time_point since) {
    return static_cast<long>(
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - since).count());
}

inline int32_t Cache_RunUncached(const PSObject& procedure, PSExecFrame* frame) {
    const int saved = ImageCache_Caching;
    ImageCache_Caching = 0;
    const int32_t error = PS_execobject(procedure, frame);
    ImageCache_Caching = saved;
    return error;
}
