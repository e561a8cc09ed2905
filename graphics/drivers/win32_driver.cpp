/*
 * Routes the interpreter's painting calls to GDI on one attached device context, or hands page
 * begin and end to the printer code when the current device is "Printer". Win32_Attach has to come
 * before painting, since the drawing procedures skip their GDI work while the context is null. On
 * the display, Win32_BeginPage saves the context and sets up the page mapping, and Win32_EndPage
 * restores it. Text is gathered in a run, so procedures that paint or change colours flush it
 * first to keep the painting order.
 */
#include "graphics/drivers/win32_driver.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "graphics/drivers/driver_params.h"
#include "graphics/drivers/driver_table.h"
#include "graphics/drivers/gdi/device_context.h"
#include "graphics/drivers/win32_image.h"
#include "graphics/drivers/win32_internal.h"
#include "graphics/drivers/win32_settings.h"
#include "graphics/drivers/win32_printer.h"
#include "graphics/drivers/win32_text.h"
#include "graphics/report.h"

using namespace pellix::gdi;

namespace {

const char* const devices[] = {"Display", "Printer", nullptr};

DeviceContext* context = nullptr;
bool painting_screen = false;
const DriverParam* params = Win32_Params;
int trace_bits = 0;

// A null current device matches no name, so both tests below are false and the page procedures
// take their error branch.
bool on_device(const char* name) {
    return Win32_Driver.current_device && std::strcmp(Win32_Driver.current_device, name) == 0;
}
bool on_display() { return on_device("Display"); }
bool on_printer() { return on_device("Printer"); }

// An image is painted over the text gathered before it.
int image_begin_after_text(ImageRecord* image, int data_kind, void** raw_hook, uint8_t* palette) {
    Win32_FlushText();
    return Win32_Image_Begin(image, data_kind, raw_hook, palette);
}

}  // namespace

// The initialisers are positional and must follow the slot order of DeviceDriver. The image begin
// slot holds the flushing wrapper rather than Win32_Image_Begin itself.
DeviceDriver Win32_Driver = {
    "Win32", "Display", devices,
    Win32_Attach, Win32_StartDoc, Win32_EndDoc, Win32_InitGraphics, Win32_BeginPage, Win32_EndPage,
    Win32_SetParam, Win32_GetParam, Win32_SelectFont, Win32_SetColor, Win32_TextOut, Win32_LPtoDP,
    Win32_Stroke, Win32_Fill, Win32_Shading, Win32_Clip, image_begin_after_text, Win32_Image_Data, Win32_Image_End,
    Win32_Emphasize, Win32_SetIcon, nullptr,
    Win32_GlyphSpace, Win32_GlyphRaster, Win32_GlyphPaint,
};

void Win32_Install() { Driver_Install(DRIVER_SLOT_WIN32, &Win32_Driver); }

void Win32_SetPaintingScreen(bool on) { painting_screen = on; }
bool Win32_PaintingScreen() { return painting_screen; }

// Null brings back the full default table, so params is never null for the lookups in SetParam and
// GetParam.
void Win32_UseParams(const DriverParam* table) { params = table ? table : Win32_Params; }
void Win32_SetTrace(int bits) { trace_bits = bits; }
int Win32_Trace() { return trace_bits; }
DeviceContext* Win32_Context() { return context; }

int Win32_Attach(void* dc) {
    context = static_cast<DeviceContext*>(dc);
    // The image code keeps its own copy of the pointer, so both must change together or images
    // would go to the previous context.
    Win32Image_SetContext(context);
    return 1;
}

int Win32_InitGraphics() { return 1; }

int Win32_BeginPage(int, float, int* origin) {
    if (on_printer()) return Win32_PrinterBeginPage();
    if (!on_display()) {
        Graphics_Report("ERROR: Win32_BeginPage - incoorect device - ", Win32_Driver.current_device);
        return 0;
    }
    if (!context) return 0;
    XXResetRun();
    DeviceContext& dc = *context;
    // Matched by RestoreDC(-1) in Win32_EndPage, which drops the mapping, colours and clipping set
    // during the page.
    SaveDC(dc);
    SetMapMode(dc, MM_HIENGLISH);
    SetTextAlign(dc, TA_BASELINE);
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, rgb(0, 0, 0));
    SetBkColor(dc, Win32_Background);
    // One logical unit is 1/1000 inch with y up, and the page's top-left
    // corner sits at the viewport origin.
    SetMapMode(dc, MM_ANISOTROPIC);
    // The extents below take effect only in a mode that allows them, so MM_ANISOTROPIC must be
    // selected before they are set.
    SetWindowOrgEx(dc, 0, 0);
    SetViewportOrgEx(dc, origin ? origin[0] : 0, origin ? origin[1] : 0);
    // The negative height turns y upwards: with window height -h and viewport height H, logical y
    // = -h maps to -h * H / -h = H, which is H pixels below the origin.
    SetWindowExtEx(dc, Win32Page_WindowWide(Win32_PageShown), -Win32Page_WindowHigh(Win32_PageShown));
    SetViewportExtEx(dc, Win32Page_ViewportWide(Win32_PageShown), Win32Page_ViewportHigh(Win32_PageShown));
    return 1;
}

int Win32_EndPage() {
    if (on_printer()) return Win32_PrinterEndPage();
    if (!on_display()) {
        Graphics_Report("ERROR: Win32_EndPage - incoorect device - ", Win32_Driver.current_device);
        return 1;
    }
    // Pending text must be drawn before the restore, while the page's mapping and colours are
    // still in force.
    Win32_FlushText();
    if (context) RestoreDC(*context, -1);
    return 1;
}

// The value is set before the dialog opens. The dialog test compares the table entries found for
// the two names, not the strings.
int Win32_SetParam(const char* name, int value) {
    if (!DriverParam_Set(params, name, value)) {
        Graphics_Report("ERROR: Win32_SetParam - no parameter name - ", name ? name : "");
        return 0;
    }
    // Setting "PrintSetup" shows the printer set-up dialog.
    if (DriverParam_Find(params, "PrintSetup") == DriverParam_Find(params, name)) Win32_PrintSetup();
    return 1;
}

int Win32_GetParam(const char* name, int* value) {
    if (!DriverParam_Get(params, name, value)) {
        Graphics_Report("ERROR: Win32_GetParam - no parameter name - ", name ? name : "");
        return 0;
    }
    return 1;
}

int Win32_SetColor(PackedColor colour) {
    // Text already gathered belongs to the old colour, so it is drawn before the colour changes.
    Win32_FlushText();
    if (context) SetTextColor(*context, colour);
    return 1;
}

int Win32_LPtoDP(int (*points)[2], int count) {
    if (!context || count <= 0) return 0;
    for (int i = 0; i < count; ++i) {
        Point p{points[i][0], points[i][1]};
        // Points are converted in place, so a failure at index 2 leaves points 0 and 1 already in
        // device units.
        if (!LPtoDP(*context, &p, 1)) return 0;
        points[i][0] = p.x;
        points[i][1] = p.y;
    }
    return 1;
}

int Win32_Stroke(const ::PathElement* path, int count) {
    Win32_FlushText();
    if (context) win32_driver::StrokeFill(*context, path, count);
    return 1;
}

int Win32_Fill(const ::PathElement* path, int count, int rule) {
    Win32_FlushText();
    if (context) win32_driver::ClipFill(*context, path, count, win32_driver::ClipFillMode::fill, rule);
    return 1;
}

// Shadings are painted by the interpreter piece by piece.
int Win32_Shading(ShadingRecord*) { return 0; }

int Win32_Clip(const ::PathElement* path, int count, int rule) {
    Win32_FlushText();
    // With a Clip setting of zero or less the path is ignored and the clip region stays as it was,
    // yet the call still reports success.
    if (context && Win32_Settings.Clip > 0)
        win32_driver::ClipFill(*context, path, count, win32_driver::ClipFillMode::clip, rule);
    return 1;
}

int Win32_Emphasize(PackedColor colour) {
    Win32_FlushText();
    if (!context) return 1;
    // Zero switches emphasis off, so a packed colour of 0 cannot serve as a background here.
    if (colour) {
        SetBkColor(*context, colour);
        SetBkMode(*context, OPAQUE);
    } else {
        SetBkMode(*context, TRANSPARENT);
    }
    return 1;
}

namespace win32_driver {

void StrokeWarning(const char* text, const char* suffix) {
    // Null text becomes an empty string because appending a null pointer to a std::string is
    // undefined.
    std::string line = std::string("WARNING:GDI_strokefill: ") + (text ? text : "");
    Graphics_Report(line.c_str(), suffix);
}

void ClipFillWarning(const char* text, const char* suffix) {
    std::string line = std::string("WARNING:GDI_clipfill: ") + (text ? text : "");
    Graphics_Report(line.c_str(), suffix);
}

}  // namespace win32_driver
