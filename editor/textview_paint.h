// Painting one view into a device context: the margin with line markers
// and continuation marks, the text coloured per character, the selection
// and the X region, the line-end marks and the end-of-file mark, in the
// cell grid of the display font.
#pragma once

#include <cstdint>

#include <wx/dc.h>

struct Viewport;

// Stores a client size in the view: view lines = height / cell height,
// view columns = (width - x0) / cell width. Returns columns + 1.
int TextView_SetViewSize(Viewport* view, int width, int height);

// Paints the view's rows over a client area of width x height (the whole
// area is covered). The view must have a buffer. Also records the view's
// origin and region as the last painted ones.
void TextView_Paint(wxDC& dc, Viewport* view, int width, int height);

// A buffer byte as the display shows it: the display mapping's mode 1
// maps through the low byte of its entry, mode 3 to the 16-bit entry,
// other modes take the byte itself; bytes are read in the Windows-1252
// code page, the local code page of the sources this editor meets.
uint16_t TextView_ByteCode(unsigned char byte);
