// ".exec2cache": a figure's procedure runs once; later paints copy its
// pixels from the shared cache.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <optional>
#include <string>
#include <string_view>
#include <sys/stat.h>

#include "graphics/cache/cache_device.h"
#include "graphics/cache/cache_drawing.h"
#include "graphics/cache/cache_watch.h"
#include "graphics/cache/image_cache.h"
#include "graphics/cache/sha256.h"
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

// The pixels under the box before the figure draws, for the key: a
// picture holds them, and copying it puts them back, so it stands in
// only over the same backdrop (a page of another colour, other text
// close by). One colour is named as such, so that a box a pixel larger
// over the same page still finds the picture; any other backdrop by the
// digest of its pixels. Empty when the device gives no pixels.
std::string backdrop_key(const PictureBox& box) {
    CacheBitmap backdrop;
    if (!CacheDevice_Capture(box.left, box.top, box.width, box.height, &backdrop)) return "";
    const int stride = CacheBitmap::row_bytes(backdrop.width);
    const uint8_t* first = backdrop.bits.data();
    bool uniform = true;
    for (int y = 0; y < backdrop.height && uniform; ++y) {
        const uint8_t* row = backdrop.bits.data() + static_cast<std::size_t>(y) * stride;
        for (int x = 0; x < backdrop.width * 3 && uniform; ++x) uniform = row[x] == first[x % 3];
    }
    static const char hex[] = "0123456789abcdef";
    std::string text = " backdrop ";
    auto put = [&](uint8_t byte) {
        text += hex[byte >> 4];
        text += hex[byte & 15];
    };
    if (uniform) {
        for (int i = 2; i >= 0; --i) put(first[i]);
        return text;
    }
    for (const uint8_t byte :
         SHA256_Digest(std::string_view(reinterpret_cast<const char*>(first), backdrop.bits.size())))
        put(byte);
    return text;
}

// A source changed within the last second (or dated ahead) may change
// again within the second its time shows; a picture kept now could not
// be told from it then.
bool source_settled(const char* source) {
    struct stat info{};
    if (PS_GatedStat(source, &info, PSFileUse::probe) != 0) return true;
    return info.st_mtime + 1 < std::time(nullptr);
}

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
    const std::string backdrop = backdrop_key(box);
    if (backdrop.empty()) return Cache_RunUncached(procedure, frame);
    request.key = std::string(key).substr(0, CACHE_STRING_LIMIT - backdrop.size()) + backdrop;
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
    if (store && !source_settled(source)) {
        store = false;
        Graphics_Report("INFO: Caching disabled because the source changed within the last second: ", source);
    }
    const long check_ms = Cache_ElapsedMs(start);
    const auto draw_start = std::chrono::steady_clock::now();
    std::optional<DrawingWatch> watch;
    if (store)
        watch.emplace(WatchBox{box.left, box.top, right, bottom},
                      WatchBox{page.left, page.top, page.right, page.bottom});
    const int32_t error = Cache_RunUncached(procedure, frame);
    const long draw_ms = Cache_ElapsedMs(draw_start);
    if (store) {
        CacheDevice_Flush();
        if (!watch->stayed_inside()) {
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
