// Painting one view into a device context: the margin with line markers
// and continuation marks, the text coloured per character, the selection
// and the X region, the line-end marks and the end-of-file mark, in the
// cell grid of the display font.
#pragma once

#include <cstdint>
#include <unordered_map>
#include <vector>

#include <wx/colour.h>
#include <wx/dc.h>
#include <wx/font.h>
#include <wx/string.h>

struct Viewport;

// Stores a client size in the view: view lines = height / cell height,
// view columns = (width - x0) / cell width. Returns columns + 1.
int TextView_SetViewSize(Viewport* view, int width, int height);

// One drawing step of a row: a filled rectangle (rounded for a margin
// marker), a run of text on its background, or a margin label over what is
// there.
struct TextViewRowOp {
    enum Kind { FILL, ROUNDED_FILL, TEXT, LABEL } kind;
    int x, y, width, height;
    wxColour colour, background;
    wxString text;

    bool operator==(const TextViewRowOp& other) const;
};

// What each row of a device that keeps its pixels between paints (a
// window's off-screen canvas) was last drawn with, so that a paint draws
// only the rows whose drawing changed: text shaping is most of a paint, and
// a key changes one row.
struct TextViewRows {
    std::vector<std::vector<TextViewRowOp>> rows;
    wxFont font;
    int cell_height = 0;
    // The extents of the text runs drawn in that font: a run on its
    // background fills the box of its measured extent, and measuring shapes
    // the text as drawing does again.
    struct Extent {
        double width, height;
    };
    std::unordered_map<wxString, Extent> extents;
};

// Draws a run of text with its top left at (x, y) on a box of its
// background colour as large as the text's extent, as the device's own
// DrawText does with a solid background, but with the extent taken from
// extents when it holds the text (measured and added otherwise).
void TextView_DrawRun(wxDC& dc, const wxString& text, int x, int y, const wxColour& colour,
                      const wxColour& background, std::unordered_map<wxString, TextViewRows::Extent>& extents);

// Paints the view's rows over a client area of width x height (the whole
// area is covered). The view must have a buffer. Also records the view's
// origin and region as the last painted ones. With kept rows, the device
// holds their drawing from the last paint and only rows drawn differently
// now are drawn; returns the number of rows drawn.
int TextView_Paint(wxDC& dc, Viewport* view, int width, int height, TextViewRows* kept = nullptr);

// A buffer byte as the display shows it: the display mapping's mode 1
// maps through the low byte of its entry, mode 3 to the 16-bit entry,
// other modes take the byte itself; bytes are read in the Windows-1252
// code page, the local code page of the sources this editor meets.
uint16_t TextView_ByteCode(unsigned char byte);
