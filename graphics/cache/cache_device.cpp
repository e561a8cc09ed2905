#include "graphics/cache/cache_device.h"

#include "graphics/cache/image_cache.h"
#include "graphics/gstate.h"

namespace {

const CacheDevice* installed = nullptr;

}  // namespace

void CacheDevice_Install(const CacheDevice* device) { installed = device; }

bool CacheDevice_Available() { return ImageCache_Caching > 0 && installed && installed->drawing(); }

bool CacheDevice_ToPixels(int (*points)[2], int count) {
    DeviceDriver* driver = PS_GState.driver;
    return driver && driver->LPtoDP && driver->LPtoDP(points, count) != 0;
}

bool CacheDevice_Capture(int left, int top, int width, int height, CacheBitmap* bitmap) {
    return installed && installed->capture(left, top, width, height, bitmap);
}

void CacheDevice_Put(const CacheBitmap& bitmap, int left, int top) {
    if (installed) installed->put(bitmap, left, top);
}

void CacheDevice_Flush() {
    if (installed) installed->flush();
}

void CacheDevice_Watch() {
    if (installed) installed->watch();
}

bool CacheDevice_StayedInside(int left, int top, int right, int bottom) {
    int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    if (!installed || !installed->reached(&x0, &y0, &x1, &y1)) return installed != nullptr;
    return x0 >= left && y0 >= top && x1 <= right && y1 <= bottom;
}
