// What the WXGC driver's procedures share: one program-wide state, as
// there is one interpreter.
#pragma once

#include <memory>

#include <wx/colour.h>
#include <wx/dc.h>
#include <wx/font.h>
#include <wx/graphics.h>
#include <wx/image.h>

#include "graphics/drivers/wx/wxgc_driver.h"
#include "graphics/matrix.h"

struct WXGCState {
    wxDC* dc = nullptr;                           // attached, not owned
    std::unique_ptr<wxGraphicsContext> context;   // between BeginPage and EndPage
    wxColour colour = *wxBLACK;
    wxFont font;                                  // none until SelectFont
    WXGCPage page;
    // The image in progress.
    std::unique_ptr<wxImage> image;
    const uint8_t* palette = nullptr;  // 256 entries of blue, green, red, 0
    int row = 0;
};
extern WXGCState WXGC_State;

// The page size in device units: trunc(points x 1000 / 72), the height
// negated because the page lies below its top edge.
int WXGC_PageWidthUnits();
int WXGC_PageHeightUnits();

// A PostScript matrix as a graphics-context matrix.
wxGraphicsMatrix WXGC_Matrix(const Matrix& m);

// Posts text + suffix to the message ring with the kind its word gives:
// INFO 2, WARNING 4, ERROR 5.
void WXGC_Log(const char* text, const char* suffix);

// The path of elements as a graphics path: moveto, lineto, closepath and
// curves (two control elements and the end); clip markers are skipped.
wxGraphicsPath WXGC_BuildPath(const PathElement* path, int count);
