/*
 * Forwards the cache's device requests to one installed table of functions; without a table,
 * requests with a result answer false and the others do nothing. Point conversion alone bypasses
 * the table and asks the current driver.
 */
#include "graphics/cache/cache_device.h"

#include "graphics/cache/image_cache.h"
#include "graphics/gstate.h"

namespace {

// Only the address is kept, so the table must outlive its use here.
const CacheDevice* installed = nullptr;

}  // namespace

void CacheDevice_Install(const CacheDevice* device) { installed = device; }

// Cache_RunUncached zeroes the counter, so a cached figure nested in another fails this test and
// draws directly.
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

bool CacheDevice_Reached(int* left, int* top, int* right, int* bottom) {
    return installed && installed->reached(left, top, right, bottom);
}
