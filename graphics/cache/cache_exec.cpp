// ".exec2cache": a figure's procedure runs once; later paints copy its
// pixels from the shared cache.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>

#include "graphics/cache/cache_device.h"
#include "graphics/cache/cache_drawing.h"
#include "graphics/cache/image_cache.h"
#include "graphics/report.h"
#include "ps/file_gate.h"

namespace {

// Pictures drawn faster than this are cheaper to draw than to keep.
constexpr long STORE_ABOVE_MS = 16;

int truncated(float value) {
    if (!(std::fabs(value) < 2.0e9f)) return value > 0 ? 2000000000 : -2000000000;
    return static_cast<int>(value);
}

struct PictureBox {
    int left, top, width, height;
};

}  // namespace

int32_t ImageCache_Exec(const char* source, const char* key, const float corners[8], const PSObject& procedure,
                        PSExecFrame* frame) {
    if (!CacheDevice_Available()) return PS_execobject(procedure, frame);
    // The source's time decides whether a kept picture is out of date: a
    // source the document may not read is not looked at, and its
    // picture not kept.
    if (PS_FileGate(source, PSFileUse::probe)) return Cache_RunUncached(procedure, frame);
    // Text the driver still holds is put down first: it belongs under the
    // picture, and a copied picture must not be painted over by it.
    CacheDevice_Flush();
    const auto start = std::chrono::steady_clock::now();
    int points[4][2];
    for (int i = 0; i < 4; ++i) {
        points[i][0] = truncated(corners[2 * i]);
        points[i][1] = truncated(corners[2 * i + 1]);
    }
    if (!CacheDevice_ToPixels(points, 4)) return Cache_RunUncached(procedure, frame);
    PictureBox box{points[0][0], points[0][1], 0, 0};
    int right = box.left, bottom = box.top;
    for (const auto& p : points) {
        box.left = std::min(box.left, p[0]);
        box.top = std::min(box.top, p[1]);
        right = std::max(right, p[0]);
        bottom = std::max(bottom, p[1]);
    }
    box.width = right - box.left;
    box.height = bottom - box.top;
    Graphics_Report("CACHE: ", source);

    CacheEntry request;
    request.source = std::string(source).substr(0, CACHE_STRING_LIMIT);
    request.key = std::string(key).substr(0, CACHE_STRING_LIMIT);
    request.width = static_cast<uint32_t>(box.width);
    request.height = static_cast<uint32_t>(box.height);
    for (int i = 0; i < 4; ++i) {
        request.corners[2 * i] = points[i][0] - box.left;
        request.corners[2 * i + 1] = points[i][1] - box.top;
    }
    char text[160];
    CacheBitmap bitmap;
    if (ImageCache_Restore(request, &bitmap)) {
        CacheDevice_Put(bitmap, box.left, box.top);
        std::snprintf(text, sizeof text, "Image(%d+%d,%d+%d) is restored in %ld ms from cache: image%d.bmp",
                      box.left, box.width, box.top, box.height, Cache_ElapsedMs(start), request.file_number);
        Graphics_Report("CACHE: ", text);
        return 0;
    }
    const PixelRect& page = ImageCache_ValidRect;
    bool store = box.left >= page.left && box.top >= page.top && right <= page.right && bottom <= page.bottom;
    if (!store) {
        std::snprintf(text, sizeof text, "Image(%d+%d,%d+%d) out of page(%d..%d,%d..%d)", box.left, box.width,
                      box.top, box.height, page.left, page.right, page.top, page.bottom);
        Graphics_Report("INFO: Caching disabled because ", text);
    }
    const long check_ms = Cache_ElapsedMs(start);
    const auto draw_start = std::chrono::steady_clock::now();
    if (store) CacheDevice_Watch();
    const int32_t error = Cache_RunUncached(procedure, frame);
    const long draw_ms = Cache_ElapsedMs(draw_start);
    if (store) {
        // Whatever the figure painted outside its box would be missing
        // from the copies of its picture.
        CacheDevice_Flush();
        if (!CacheDevice_StayedInside(box.left, box.top, right, bottom)) {
            store = false;
            std::snprintf(text, sizeof text, "Image(%d+%d,%d+%d) painted outside its box", box.left, box.width,
                          box.top, box.height);
            Graphics_Report("INFO: Caching disabled because ", text);
        }
    }

    const auto caching_start = std::chrono::steady_clock::now();
    if (error == 0 && store && draw_ms > STORE_ABOVE_MS &&
        CacheDevice_Capture(box.left, box.top, box.width, box.height, &bitmap)) {
        request.draw_ms = static_cast<uint32_t>(draw_ms);
        ImageCache_Store(request, bitmap);
    }
    if (ImageCache_Caching > 0) {
        std::snprintf(text, sizeof text, "Processing image(%d+%d,%d+%d) Check=%ld, Draw=%ld, Caching=%ld ms (image%d.bmp)",
                      box.left, box.width, box.top, box.height, check_ms, draw_ms, Cache_ElapsedMs(caching_start),
                      request.file_number);
        Graphics_Report("CACHE: ", text);
    }
    return error;
}
