// The "Win32" output driver: the interpreter's painting drawn with GDI
// calls on a device context of graphics/drivers/gdi, for the devices
// "Display" (the preview, script-drawn buttons, rendered pages) and
// "Printer".
//
// The driver draws on the context last attached. Between BeginPage and
// EndPage of the display the context's logical unit is the device unit of
// graphics/device_space.h (1/1000 inch, y up), so paths go to GDI as they
// come; the page's top-left corner lies at the viewport origin.
#pragma once

#include <string>

#include "graphics/drivers/device_driver.h"
#include "graphics/drivers/driver_params.h"

namespace pellix::gdi {
class DeviceContext;
}

// The static record; Win32_Install puts it into the driver table's first
// slot.
extern DeviceDriver Win32_Driver;
void Win32_Install();

// What the page painter tells the driver before BeginPage: the page size
// in big points and its size in pixels at the current zoom.
struct Win32Page {
    float width_pt = 595;
    float height_pt = 595;
    int pixel_width = 595;
    int pixel_height = 595;
};
void Win32_SetPage(const Win32Page& page);
// Device space as PostScript sees it becomes the pixels of the page set
// last, as BeginPage maps device units to them (graphics/device_pixels.h):
// for the programs that draw the page on a raster.
void Win32_ShowPixelGrid();

// True while the preview window is being painted on screen: strokes that
// cannot be drawn with their true pen are then marked in red.
void Win32_SetPaintingScreen(bool on);
bool Win32_PaintingScreen();
// The preview's background colour, set on the context by BeginPage.
void Win32_SetBackground(PackedColor colour);
// The table SetParam and GetParam search (Win32_Params unless a program
// without printing gives a shorter one).
void Win32_UseParams(const DriverParam* table);
// Trace bits of the DVI view: 16 logs dashed paths the driver dashes itself.
constexpr int WIN32_TRACE_DASHES = 16;
void Win32_SetTrace(int bits);
int Win32_Trace();

// The context the driver draws on, or none.
pellix::gdi::DeviceContext* Win32_Context();

// The procedures of the record (slots as in device_driver.h).
int Win32_Attach(void* context);  // a pellix::gdi::DeviceContext*, or none
int Win32_InitGraphics();
int Win32_BeginPage(int page, float zoom, int* origin);
int Win32_EndPage();
int Win32_SetParam(const char* name, int value);
int Win32_GetParam(const char* name, int* value);
int Win32_SetColor(PackedColor colour);
int Win32_LPtoDP(int (*points)[2], int count);
int Win32_Stroke(const PathElement* path, int count);
int Win32_Fill(const PathElement* path, int count, int rule);
int Win32_Shading(ShadingRecord* shading);
int Win32_Clip(const PathElement* path, int count, int rule);
int Win32_Emphasize(PackedColor colour);
int Win32_SetIcon(float x, float y, DriverIcon* icon, int dx, int dy);
// Glyph bitmaps: aliased drawing sets filled glyphs itself, as Fill sets
// glyph outlines.
int Win32_GlyphSpace(Matrix* units_to_pixels);
int Win32_GlyphRaster(const PathElement* path, int count, GlyphBitmap* out);
int Win32_GlyphPaint(const GlyphBitmap* glyph, int x, int y);

// Icons are PNG files, the program's own resources: the finder gives the
// file of a resource name ("" when there is none). No icon is found until
// the program sets one.
using Win32_IconFinder = std::string (*)(const char* resource);
void Win32_SetIconFinder(Win32_IconFinder find);
