// What the programs hand the Windows-style driver before it draws or
// prints: the page shown (and the pixel grid it gives device space), its
// background, the finder of its icons, and the next print job's offer,
// colours and failure box. The setters
// (win32_driver.h, win32_printer.h) are kept apart from the drawing code,
// so that the code that calls them (the page renderer, the export job)
// links no drawing library: a program that only exports loads no cairo.
#pragma once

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
// The page's size in device units, as the mapping's window extent.
inline int Win32Page_UnitsWide(const Win32Page& p) { return static_cast<int>(p.width_pt * 1000 / 72); }
inline int Win32Page_UnitsHigh(const Win32Page& p) { return static_cast<int>(p.height_pt * 1000 / 72); }
extern PackedColor Win32_Background;
// Read by the printer device (win32_printer.cpp).
extern Win32PrintSettings Win32_Print;
// Read by the icon drawing (win32_icon.cpp); none until a program sets it.
extern Win32_IconFinder Win32_Icons;
