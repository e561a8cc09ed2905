// The graphics family's caching operators ".exec2cache" and ".exec4cache".
#pragma once

#include "graphics/ops_support.h"

int32_t OPG_cache_group(int id, GraphCall& call);
