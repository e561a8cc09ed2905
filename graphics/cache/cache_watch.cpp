#include "graphics/cache/cache_watch.h"

#include <algorithm>

#include "graphics/cache/cache_device.h"

namespace {

// How far round the box changes are looked for: past the few pixels a
// pen or an edge adds, within the ems text claims.
constexpr int RING = 64;

bool within(const WatchBox& inner, const WatchBox& outer) {
    return inner.left >= outer.left && inner.top >= outer.top && inner.right <= outer.right &&
           inner.bottom <= outer.bottom;
}

bool capture(const WatchBox& area, CacheBitmap* bitmap) {
    return CacheDevice_Capture(area.left, area.top, area.right - area.left, area.bottom - area.top, bitmap);
}

}  // namespace

DrawingWatch::DrawingWatch(const WatchBox& box, const WatchBox& page)
    : box_(box),
      ring_{std::max(box.left - RING, page.left), std::max(box.top - RING, page.top),
            std::min(box.right + RING, page.right), std::min(box.bottom + RING, page.bottom)} {
    // Above and below the box across the ring's width; left and right of
    // it along the box's height. Only these pixels are read, so a figure
    // as large as the page costs little.
    const WatchBox areas[4] = {{ring_.left, ring_.top, ring_.right, box.top},
                               {ring_.left, box.bottom, ring_.right, ring_.bottom},
                               {ring_.left, box.top, box.left, box.bottom},
                               {box.right, box.top, ring_.right, box.bottom}};
    for (const WatchBox& area : areas) {
        if (area.right <= area.left || area.bottom <= area.top) continue;
        Strip strip{area, {}};
        if (!capture(area, &strip.before)) have_before_ = false;
        strips_.push_back(std::move(strip));
    }
    CacheDevice_Watch();
}

bool DrawingWatch::stayed_inside() {
    WatchBox reach{};
    if (!CacheDevice_Reached(&reach.left, &reach.top, &reach.right, &reach.bottom)) return true;
    if (within(reach, box_)) return true;
    if (!have_before_ || !within(reach, ring_)) return false;
    for (const Strip& strip : strips_) {
        CacheBitmap after;
        if (!capture(strip.area, &after) || after.bits != strip.before.bits) return false;
    }
    return true;
}
