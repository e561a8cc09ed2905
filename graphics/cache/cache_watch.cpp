#include "graphics/cache/cache_watch.h"

#include <algorithm>
#include <cstring>

#include "graphics/cache/cache_device.h"

namespace {

// How far round the box changes are looked for: past the few pixels a
// pen or an edge adds, within the ems text claims.
constexpr int RING = 64;

bool within(const WatchBox& inner, const WatchBox& outer) {
    return inner.left >= outer.left && inner.top >= outer.top && inner.right <= outer.right &&
           inner.bottom <= outer.bottom;
}

}  // namespace

DrawingWatch::DrawingWatch(const WatchBox& box, const WatchBox& page)
    : box_(box),
      ring_{std::max(box.left - RING, page.left), std::max(box.top - RING, page.top),
            std::min(box.right + RING, page.right), std::min(box.bottom + RING, page.bottom)} {
    have_before_ = CacheDevice_Capture(ring_.left, ring_.top, ring_.right - ring_.left, ring_.bottom - ring_.top,
                                       &before_);
    CacheDevice_Watch();
}

bool DrawingWatch::stayed_inside() {
    WatchBox reach{};
    if (!CacheDevice_Reached(&reach.left, &reach.top, &reach.right, &reach.bottom)) return true;
    if (within(reach, box_)) return true;
    if (!have_before_ || !within(reach, ring_)) return false;
    CacheBitmap after;
    if (!CacheDevice_Capture(ring_.left, ring_.top, ring_.right - ring_.left, ring_.bottom - ring_.top, &after) ||
        after.bits.size() != before_.bits.size())
        return false;
    // Rows are kept bottom-up; a row of the ring that crosses the box is
    // compared left and right of it.
    const int width = ring_.right - ring_.left, height = ring_.bottom - ring_.top;
    const int stride = CacheBitmap::row_bytes(width);
    for (int y = 0; y < height; ++y) {
        const std::size_t row = static_cast<std::size_t>(height - 1 - y) * stride;
        const uint8_t* a = before_.bits.data() + row;
        const uint8_t* b = after.bits.data() + row;
        const int device_y = ring_.top + y;
        if (device_y < box_.top || device_y >= box_.bottom) {
            if (std::memcmp(a, b, static_cast<std::size_t>(width) * 3) != 0) return false;
            continue;
        }
        const int left = std::clamp(box_.left - ring_.left, 0, width);
        const int right = std::clamp(box_.right - ring_.left, 0, width);
        if (std::memcmp(a, b, static_cast<std::size_t>(left) * 3) != 0 ||
            std::memcmp(a + right * 3, b + right * 3, static_cast<std::size_t>(width - right) * 3) != 0)
            return false;
    }
    return true;
}
