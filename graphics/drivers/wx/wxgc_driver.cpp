// The WXGC record, pages, parameters, colour and the coordinate mapping.
#include "graphics/drivers/wx/wxgc_driver.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>

#include <wx/dcmemory.h>
#include <wx/dcclient.h>

#include "graphics/drivers/driver_params.h"
#include "graphics/drivers/driver_table.h"
#include "graphics/drivers/wx/wxgc_state.h"
#include "lokadis/lokadis.h"

namespace {

// The null entry marks the end of the list, so new names go before it.
const char* const devices[] = {"Display", "Printer", nullptr};

}  // namespace

WXGCState WXGC_State;

// Entries are matched to fields by position alone, so their order must follow DeviceDriver.
// Swapping two procedures of the same signature, such as EndDoc and InitGraphics, would still
// compile.
DeviceDriver WXGC_Driver = {
    "WXGC", "Display", devices,
    WXGC_Attach, WXGC_StartDoc, WXGC_EndDoc, WXGC_InitGraphics, WXGC_BeginPage, WXGC_EndPage,
    WXGC_SetParam, WXGC_GetParam, WXGC_SelectFont, WXGC_SetColor, WXGC_TextOut, WXGC_LPtoDP,
    WXGC_Stroke, WXGC_Fill, WXGC_Shading, WXGC_Clip, WXGC_Image_Begin, WXGC_Image_Data, WXGC_Image_End,
    WXGC_Emphasize, WXGC_SetIcon, nullptr,
    // Glyphs go to Fill as paths: the graphics context antialiases them.
    nullptr, nullptr, nullptr,
};

void WXGC_Install() { Driver_Install(DRIVER_SLOT_WXGC, &WXGC_Driver); }

// BeginPage turns these sizes into the context's scale once, while LPtoDP reads them on each call.
// Changing them in mid-page would make the two disagree until the next BeginPage.
void WXGC_SetPage(const WXGCPage& page) { WXGC_State.page = page; }

void WXGC_Log(const char* text, const char* suffix) {
    // A null suffix adds nothing, but text itself must not be null.
    const std::string line = std::string(text) + (suffix ? suffix : "");
    const int kind = std::strncmp(text, "ERROR", 5) == 0     ? LKD_KIND_ERROR
                     : std::strncmp(text, "WARNING", 7) == 0 ? LKD_KIND_WARNING
                                                             : LKD_KIND_RUN;
    LKDMessage(nullptr, line.c_str(), kind);
}

// With the default page, 595 x 1000 / 72 = 8263.9 gives 8263, and the height 842 gives -11694. A
// side under 0.072 points truncates to 0, which callers test before dividing.
int WXGC_PageWidthUnits() { return static_cast<int>(WXGC_State.page.width_pt * 1000 / 72); }
int WXGC_PageHeightUnits() { return static_cast<int>(-WXGC_State.page.height_pt * 1000 / 72); }

// The matrix is made by the live context, so callers check that there is one first.
wxGraphicsMatrix WXGC_Matrix(const Matrix& m) {
    return WXGC_State.context->CreateMatrix(m.a, m.b, m.c, m.d, m.tx, m.ty);
}

// Only stores the pointer. The context is made in BeginPage, so a DC attached in mid-page is not
// drawn on until the next one.
int WXGC_Attach(void* dc) {
    WXGC_State.dc = static_cast<wxDC*>(dc);
    return 1;
}

int WXGC_StartDoc(const char* name, int) {
    WXGC_Log("INFO: WXGC_StartDoc ", name);
    return 1;
}

int WXGC_EndDoc() {
    WXGC_Log("INFO: WXGC_EndDoc ", nullptr);
    return 1;
}

int WXGC_InitGraphics() {
    WXGC_Log("INFO: WXGC_InitGraphics ", nullptr);
    return 1;
}

int WXGC_BeginPage(int, float, int*) {
    WXGCState& s = WXGC_State;
    // The previous page's context goes first, so it is no longer bound to the DC when that is
    // cleared below.
    s.context.reset();
    if (s.dc) {
        s.dc->Clear();
        s.dc->SetBackgroundMode(wxBRUSHSTYLE_TRANSPARENT);
        // wxGraphicsContext::Create is overloaded on the concrete DC class, so the real type has
        // to be found at run time. With no DC, or one of another type, the context stays empty and
        // the page fails below.
        if (auto* memory = dynamic_cast<wxMemoryDC*>(s.dc)) {
            WXGC_Log("INFO: WXGC_BeginPage ", "MemoryDC");
            s.context.reset(wxGraphicsContext::Create(*memory));
        } else if (auto* window = dynamic_cast<wxWindowDC*>(s.dc)) {
            WXGC_Log("INFO: WXGC_BeginPage ", "WindowDC");
            s.context.reset(wxGraphicsContext::Create(*window));
        } else {
            WXGC_Log("ERROR: WXGC_BeginPage ", "Unknown DC Type");
        }
    }
    const int width_units = WXGC_PageWidthUnits(), height_units = WXGC_PageHeightUnits();
    // A zero size would be a divisor in the scale below, so such a page is treated as having no
    // context.
    if (s.context && (width_units == 0 || height_units == 0)) s.context.reset();
    if (!s.context) {
        WXGC_Log("ERROR: WXGC_BeginPage ", "Graphics Context was not created.");
        return 0;
    }
    // Device units to pixels with the factors LPtoDP uses, so that what is
    // drawn and what LPtoDP reports fall on the same pixels.
    s.context->Scale(static_cast<double>(s.page.pixel_width) / width_units,
                     static_cast<double>(s.page.pixel_height) / height_units);
    s.context->SetAntialiasMode(WXGC_Settings.Antialiasing ? wxANTIALIAS_DEFAULT : wxANTIALIAS_NONE);
    // A new context knows nothing of the current colour, so it is packed and set again to give the
    // context its brush and pen.
    WXGC_SetColor(Color_Pack(s.colour.Red(), s.colour.Green(), s.colour.Blue()));
    return 1;
}

int WXGC_EndPage() {
    WXGC_Log("INFO: WXGC_EndPage ", nullptr);
    if (!WXGC_State.context) return 0;
    // Ends drawing on the DC. Until the next BeginPage the painting procedures find no context,
    // and a second EndPage returns 0.
    WXGC_State.context.reset();
    return 1;
}

int WXGC_SetParam(const char* name, int value) {
    WXGC_Log("INFO: WXGC_SetParam ", name);
    if (DriverParam_Set(WXGC_Params, name, value)) return 1;
    WXGC_Log("ERROR: WXGC_SetParam - no parameter name - ", name);
    return 0;
}

int WXGC_GetParam(const char* name, int* value) {
    WXGC_Log("INFO: WXGC_GetParam ", name);
    if (DriverParam_Get(WXGC_Params, name, value)) return 1;
    WXGC_Log("ERROR: WXGC_GetParam - no parameter name - ", name);
    return 0;
}

int WXGC_SetColor(PackedColor colour) {
    WXGCState& s = WXGC_State;
    // Red is in the lowest byte: 0x204080 gives red 0x80, green 0x40, blue 0x20. The colour is
    // kept even without a context, so one set between pages is used by the next BeginPage.
    s.colour = wxColour(colour & 0xff, colour >> 8 & 0xff, colour >> 16 & 0xff, 255);
    if (s.context) {
        s.context->SetBrush(s.context->CreateBrush(wxBrush(s.colour)));
        s.context->SetPen(s.context->CreatePen(wxGraphicsPenInfo(s.colour, 1)));
    }
    return 1;
}

// Converts the points in place and needs no context, only the page sizes. On the default page
// (1000, -1000) becomes (72, 72), as the negative height turns y downwards. With a zero page size
// the points stay as they were.
int WXGC_LPtoDP(int (*points)[2], int count) {
    const int64_t width_units = WXGC_PageWidthUnits(), height_units = WXGC_PageHeightUnits();
    if (width_units == 0 || height_units == 0) return 0;
    // 64-bit products: a point far off the page must not overflow.
    auto scaled = [](int64_t v, int64_t pixels, int64_t units) {
        // The division truncates toward zero, and the clamp keeps the result within int before the
        // narrowing cast.
        return static_cast<int>(std::clamp<int64_t>(v * pixels / units, INT32_MIN, INT32_MAX));
    };
    for (int i = 0; i < count; ++i) {
        points[i][0] = scaled(points[i][0], WXGC_State.page.pixel_width, width_units);
        points[i][1] = scaled(points[i][1], WXGC_State.page.pixel_height, height_units);
    }
    return 1;
}

// A record starts a shading and null ends it. The end call must follow, or later painting stays
// aliased until the next page.
int WXGC_Shading(ShadingRecord* shading) {
    WXGC_Log("INFO: WXGC_Shading ", shading ? "begin" : "end");
    // Shadings are painted by subdivision; aliased pieces leave no seams.
    if (WXGC_State.context)
        WXGC_State.context->SetAntialiasMode(shading || !WXGC_Settings.Antialiasing ? wxANTIALIAS_NONE
                                                                                    : wxANTIALIAS_DEFAULT);
    return 0;
}

int WXGC_Emphasize(PackedColor) {
    WXGC_Log("INFO: WXGC_Emphasize ", nullptr);
    return 1;
}

int WXGC_SetIcon(float, float, DriverIcon* icon, int, int) {
    WXGC_Log("INFO: WXGC_SetIcon ", icon && icon->resource ? icon->resource : nullptr);
    return 1;
}
