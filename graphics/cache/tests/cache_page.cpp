/*
 * Sets up a page in the state the cache expects during page painting, and builds the PostScript
 * text the tests run on it. The constructor makes the image, begins the page and raises the
 * counter, and the destructor undoes this. Drawings are compared through pixel and digest.
 */
#include "graphics/cache/tests/cache_page.h"

#include <cairo.h>

#include "graphics/cache/cache_device.h"
#include "graphics/cache/image_cache.h"
#include "graphics/drivers/driver_table.h"
#include "graphics/drivers/win32_driver.h"
#include "graphics/gstate.h"

namespace cache_tests {

namespace {
constexpr float K = 1000.0f / 72.0f;  // device units per point
}

CachePage::CachePage(int side) {
    dc_ = pellix::gdi::DeviceContext::create_image(side, side, 72);
    if (!dc_) return;
    Driver_Install(DRIVER_SLOT_WIN32, &Win32_Driver);
    Win32_SetPage(Win32Page{side, side, side, side});
    Driver_SelectDisplay(dc_.get());
    if (Win32_BeginPage(1, 1, nullptr) != 1) {
        // Dropping the device is what makes ready() false and tells the destructor that there is
        // no page to end.
        dc_.reset();
        return;
    }
    PS_GState.driver = &Win32_Driver;
    // The y offset puts the top edge at 0 and the bottom below it: for side 200, point y 200 maps
    // to 0 and y 0 to about -2778.
    PS_GState.CTM = Matrix{K, 0, 0, K, 0, -side * K};
    CacheDevice_InstallWin32();
    ImageCache_Caching = 1;
    ImageCache_ValidRect = {0, 0, side, side};
}

// The driver is detached here, before the member holding the device is destroyed.
CachePage::~CachePage() {
    ImageCache_Caching = 0;
    if (!dc_) return;
    Win32_EndPage();
    Win32_Attach(nullptr);
    PS_GState.driver = nullptr;
}

uint32_t CachePage::pixel(int x, int y) const {
    cairo_surface_t* s = dc_->image_surface();
    cairo_surface_flush(s);
    const auto* row =
        reinterpret_cast<const uint32_t*>(cairo_image_surface_get_data(s) + y * cairo_image_surface_get_stride(s));
    return row[x] & 0xffffff;
}

uint64_t CachePage::digest() const {
    uint64_t hash = 1469598103934665603ull;
    // Rows count from the top, so the square from 10 to 90 points covers rows 110 to 189 on a page
    // of 200.
    for (int y = 110; y < 190; ++y)
        for (int x = 10; x < 90; ++x) hash = (hash ^ pixel(x, y)) * 1099511628211ull;
    return hash;
}

void CachePage::fill(uint32_t colour) {
    cairo_t* cr = dc_->cairo();
    cairo_save(cr);
    // Without the drawing's matrix and clip the paint reaches the whole image; the restore brings
    // both back.
    cairo_identity_matrix(cr);
    cairo_reset_clip(cr);
    cairo_set_source_rgb(cr, (colour >> 16 & 255) / 255.0, (colour >> 8 & 255) / 255.0, (colour & 255) / 255.0);
    cairo_paint(cr);
    cairo_restore(cr);
}

std::string SlowSquare(int ms) {
    // The finishing time stays on the stack while the loop compares usertime with it, and the pop
    // removes it.
    return "{ usertime " + std::to_string(ms) +
           " add { usertime 1 index ge { exit } if } loop pop"
           " 0 0 1 setrgbcolor 10 10 moveto 90 10 lineto 90 90 lineto 10 90 lineto closepath fill"
           " /runs runs 1 add def }";
}

std::string Exec2Cache(const std::string& key, const std::string& source, const std::string& proc) {
    // An existing /runs is kept, so several calls in one program add up. The key is pushed before
    // the source.
    return "/runs where { pop } { /runs 0 def } ifelse"
           " 6 6 transform 94 6 transform 94 94 transform 6 94 transform (" +
           key + ") (" + source + ") " + proc + " .exec2cache";
}

}  // namespace cache_tests
