// What the programs hand the Windows-style driver before it draws or
// prints: the page shown (and the pixel grid it gives device space), its
// background, the finder of its icons, and the next print job's offer,
// colours and failure box. The setters
// (win32_driver.h, win32_printer.h) are kept apart from the drawing code,
// so that the code that calls them (the page renderer, the export job)
// links no drawing library: a program that only exports loads no cairo.
#pragma once

#include <algorithm>
#include <cmath>

#include "graphics/drivers/gdi/gdi_types.h"
#include "graphics/drivers/gdi/print_backend.h"
#include "graphics/drivers/win32_driver.h"

struct Win32PrintSettings {
    pellix::gdi::PrintOffer offer;
    pellix::gdi::ColorRef text_colour = pellix::gdi::rgb(0, 0, 0);
    pellix::gdi::ColorRef background_colour = pellix::gdi::rgb(255, 255, 255);
    void (*failure_box)(const char* text, const char* caption) = nullptr;
};

// Read by BeginPage (win32_driver.cpp).
extern Win32Page Win32_PageShown;
// The page mapping in whole numbers: the window extent is the page's size
// in 1/72000 inch (device units times 72), the viewport extent its pixels
// times 72, so that pixels per device unit come out exact. A window extent
// in whole device units cut up to a unit off the page and moved points a
// fraction of a pixel from where the resolution puts them, more the
// further right or down.
inline constexpr int WIN32_PAGE_EXTENT_SCALE = 72;
inline int Win32Page_ExtentOf(double v) { return static_cast<int>(std::lround(std::clamp(v, -1e9, 1e9))); }
inline int Win32Page_WindowWide(const Win32Page& p) { return Win32Page_ExtentOf(p.width_pt * 1000.0); }
inline int Win32Page_WindowHigh(const Win32Page& p) { return Win32Page_ExtentOf(p.height_pt * 1000.0); }
inline int Win32Page_ViewportWide(const Win32Page& p) {
    return Win32Page_ExtentOf(static_cast<double>(p.pixel_width) * WIN32_PAGE_EXTENT_SCALE);
}
inline int Win32Page_ViewportHigh(const Win32Page& p) {
    return Win32Page_ExtentOf(static_cast<double>(p.pixel_height) * WIN32_PAGE_EXTENT_SCALE);
}
extern PackedColor Win32_Background;
// Read by the printer device (win32_printer.cpp).
extern Win32PrintSettings Win32_Print;
// Read by the icon drawing (win32_icon.cpp); none until a program sets it.
extern Win32_IconFinder Win32_Icons;
