// The "WXGC" output driver: the interpreter's painting drawn through a
// wxWidgets graphics context (antialiased) on a memory or window DC.
//
// It stands in the driver table after "Win32" with the same device names,
// so lookup by device name never reaches it: callers take the record
// itself. Its feature set is reduced: solid pens without caps, joins or
// dashes, device text in one 1000-point font, images as bitmaps. Most
// calls are logged to the message ring.
//
// Device units (1/1000 inch, y up from the page's top edge) become pixels
// by the page's pixel size over its size in device units, for drawing and
// LPtoDP alike.
#pragma once

#include "graphics/drivers/device_driver.h"

extern DeviceDriver WXGC_Driver;
// Puts the record into the driver table's WXGC slot.
void WXGC_Install();

// The page the caller draws: its size in big points and in pixels at the
// current zoom. Set before BeginPage.
struct WXGCPage {
    float width_pt = 595;
    float height_pt = 842;
    int pixel_width = 595;
    int pixel_height = 842;
};
void WXGC_SetPage(const WXGCPage& page);

// The procedures of the record (slots as in device_driver.h).
int WXGC_Attach(void* dc);  // a wxDC*, or none
int WXGC_StartDoc(const char* name, int pages);
int WXGC_EndDoc();
int WXGC_InitGraphics();
int WXGC_BeginPage(int page, float zoom, int* origin);
int WXGC_EndPage();
int WXGC_SetParam(const char* name, int value);
int WXGC_GetParam(const char* name, int* value);
int WXGC_SelectFont();
int WXGC_SetColor(PackedColor colour);
int WXGC_TextOut(float x, float y, const char* bytes, int length, float xadv, float yadv);
int WXGC_LPtoDP(int (*points)[2], int count);
int WXGC_Stroke(const PathElement* path, int count);
int WXGC_Fill(const PathElement* path, int count, int rule);
int WXGC_Shading(ShadingRecord* shading);
int WXGC_Clip(const PathElement* path, int count, int rule);
int WXGC_Image_Begin(ImageRecord* image, int data_kind, void** raw_hook, uint8_t* palette);
int WXGC_Image_Data(ImageRecord* image, const uint8_t* row, int length);
int WXGC_Image_End(ImageRecord* image, uint8_t* colour_block, int components, int reserved1, int reserved2);
int WXGC_Emphasize(PackedColor colour);
int WXGC_SetIcon(float x, float y, DriverIcon* icon, int dx, int dy);
