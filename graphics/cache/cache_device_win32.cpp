/*
 * Gives the picture cache access to the Windows-style driver's device context through a table of
 * functions that CacheDevice_InstallWin32 hands over. Captured pixels go from a cairo surface into
 * bottom-up 24-bit rows, and put sends such rows back through GDI-style calls. Functions that use
 * the context fetch it on every call and give up quietly when there is none.
 */
#include "graphics/cache/cache_device.h"

#include <cairo.h>
#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>

#include "graphics/drivers/gdi/dib.h"
#include "graphics/drivers/win32_driver.h"
#include "graphics/drivers/win32_text.h"
#include "graphics/gstate.h"

namespace {

bool drawing() { return PS_GState.driver == &Win32_Driver && Win32_Context() != nullptr; }

bool capture(int left, int top, int width, int height, CacheBitmap* bitmap) {
    // Scoped to the functions: some of the device layer's names (PS_TYPE_MASK)
    // are the interpreter's too.
    using namespace pellix::gdi;
    DeviceContext* dc = Win32_Context();
    if (!dc || width <= 0 || height <= 0 || width > CACHE_MAX_SIDE || height > CACHE_MAX_SIDE) return false;
    cairo_surface_t* picture = cairo_image_surface_create(CAIRO_FORMAT_RGB24, width, height);
    if (cairo_surface_status(picture) != CAIRO_STATUS_SUCCESS) {
        cairo_surface_destroy(picture);
        return false;
    }
    // The device's pixels are read through cairo so that any target
    // surface (an owned image or a borrowed window surface) gives them.
    cairo_surface_t* target = cairo_get_target(dc->cairo());
    cairo_surface_flush(target);
    cairo_t* cr = cairo_create(picture);
    // White goes down first, so parts of the box beyond the target's edge, where the source paints
    // nothing, stay white.
    cairo_set_source_rgb(cr, 1, 1, 1);
    cairo_paint(cr);
    cairo_set_source_surface(cr, target, -left, -top);
    cairo_paint(cr);
    cairo_destroy(cr);
    cairo_surface_flush(picture);

    const int stride = CacheBitmap::row_bytes(width);
    bitmap->width = width;
    bitmap->height = height;
    // Zero filling also settles the padding bytes: a row of width 5 has 15 colour bytes in a
    // stride of 16, and backdrop_key digests the whole buffer.
    bitmap->bits.assign(static_cast<std::size_t>(stride) * height, 0);
    const unsigned char* data = cairo_image_surface_get_data(picture);
    const int source_stride = cairo_image_surface_get_stride(picture);
    for (int y = 0; y < height; ++y) {
        const uint32_t* row = reinterpret_cast<const uint32_t*>(data + static_cast<std::ptrdiff_t>(y) * source_stride);
        // Cairo's rows run top-down and the picture's bottom-up: with height 3, row 0 goes to row
        // 2.
        uint8_t* out = bitmap->bits.data() + static_cast<std::size_t>(height - 1 - y) * stride;
        for (int x = 0; x < width; ++x) {
            // An RGB24 pixel is a native 32-bit word with blue in its lowest byte, so the shifts
            // yield blue, green, red on any byte order.
            out[3 * x] = static_cast<uint8_t>(row[x]);
            out[3 * x + 1] = static_cast<uint8_t>(row[x] >> 8);
            out[3 * x + 2] = static_cast<uint8_t>(row[x] >> 16);
        }
    }
    cairo_surface_destroy(picture);
    return true;
}

void put(const CacheBitmap& bitmap, int left, int top) {
    using namespace pellix::gdi;
    DeviceContext* dc = Win32_Context();
    if (!dc) return;
    auto info = std::make_unique<BitmapInfo>();
    info->width = bitmap.width;
    info->height = bitmap.height;
    info->bit_count = 24;
    // The target position is already in device pixels, so mapping, origins and world transform are
    // neutralised for the copy; RestoreDC with -1 then brings back the state saved here.
    SaveDC(*dc);
    ModifyWorldTransform(*dc, nullptr, MWT_IDENTITY);
    SetMapMode(*dc, MM_TEXT);
    SetWindowOrgEx(*dc, 0, 0);
    SetViewportOrgEx(*dc, 0, 0);
    StretchDIBits(*dc, left, top, bitmap.width, bitmap.height, 0, 0, bitmap.width, bitmap.height,
                  bitmap.bits.data(), *info, SRCCOPY);
    RestoreDC(*dc, -1);
}

void flush() { Win32_FlushText(); }

void watch() {
    if (pellix::gdi::DeviceContext* dc = Win32_Context()) dc->watch_reach();
}

// Edges are rounded outwards so that partly touched pixels count: 10.2 to 20.1 becomes 10 up to
// 21. On false the four outputs are left unset.
bool reached(int* left, int* top, int* right, int* bottom) {
    pellix::gdi::DeviceContext* dc = Win32_Context();
    if (!dc) return false;
    const pellix::gdi::DeviceContext::Reach r = dc->end_reach();
    if (!r.painted) return false;
    *left = static_cast<int>(std::floor(std::max(r.x0, -2.0e9)));
    *top = static_cast<int>(std::floor(std::max(r.y0, -2.0e9)));
    *right = static_cast<int>(std::ceil(std::min(r.x1, 2.0e9)));
    *bottom = static_cast<int>(std::ceil(std::min(r.y1, 2.0e9)));
    return true;
}

// The initialisers are matched by position and must follow the member order of CacheDevice.
const CacheDevice win32_device = {drawing, capture, put, flush, watch, reached};

}  // namespace

void CacheDevice_InstallWin32() { CacheDevice_Install(&win32_device); }
