// Icons of DVI specials: a small picture from the program's own resources
// drawn at its own pixel size next to a point of the page, with the point
// itself marked by one red pixel.
#include <cairo.h>

#include <cmath>
#include <string>

#include "graphics/drivers/gdi/dib.h"
#include "graphics/drivers/win32_driver.h"
#include "graphics/drivers/win32_settings.h"
#include "graphics/report.h"

using namespace pellix::gdi;

namespace {

// The icon named by the resource, or none.
cairo_surface_t* load_icon(const char* resource) {
    if (!Win32_Icons || !resource || !*resource) return nullptr;
    if (std::string(resource).find('/') != std::string::npos) return nullptr;  // resources are names, not paths
    const std::string file = Win32_Icons(resource);
    if (file.empty()) return nullptr;
    cairo_surface_t* icon = cairo_image_surface_create_from_png(file.c_str());
    if (cairo_surface_status(icon) == CAIRO_STATUS_SUCCESS) return icon;
    cairo_surface_destroy(icon);
    return nullptr;
}

}  // namespace

int Win32_SetIcon(float x, float y, DriverIcon* icon, int dx, int dy) {
    DeviceContext* dc = Win32_Context();
    if (!dc || !icon) return 0;
    if (!icon->handle) icon->handle = load_icon(icon->resource);
    if (!icon->handle) {
        Graphics_Report("ERROR: Can't load icon: ", icon->resource ? icon->resource : "");
        return 0;
    }
    Point at{static_cast<int>(x), static_cast<int>(y)};
    LPtoDP(*dc, &at, 1);
    SaveDC(*dc);
    SetMapMode(*dc, MM_TEXT);
    DPtoLP(*dc, &at, 1);
    DrawIcon(*dc, at.x - dx, at.y - dy, static_cast<cairo_surface_t*>(icon->handle));
    SetPixel(*dc, at.x, at.y, rgb(255, 0, 0));
    return RestoreDC(*dc, -1) ? 1 : 0;
}
