// The limits the figure cache of ".exec4cache" keeps to, the same as the
// shared cache's ([memory] MaxImageCacheFiles and MaxImageCacheSize): a
// document naming a new figure at every call must not fill the disk or
// the memory.
#pragma once

#include <cstdint>
#include <string>

#include "graphics/cache/cache_index.h"

CacheLimits FigureRoom_Limits();

// Makes room in the cache folder for a figure file of new_size bytes:
// the least recently written "figure-*.bmp" files go until one more file
// of that size keeps within the limits. False, removing nothing, when
// the file alone would not fit.
bool FigureRoom_MakeFiles(const std::string& folder, uint64_t new_size);
