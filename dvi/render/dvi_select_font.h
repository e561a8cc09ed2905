// Making a TeX font the current PostScript font for the DVI pages.
#pragma once

#include <cstdint>

struct TeXFont;

// Makes `font` current at `size` (units of the current coordinate system,
// whose y axis points down on DVI pages). The first selection binds the
// font: its name goes to the prolog's "findDVIfont" as a name object and
// the font record and matrix that "setfont" made current are kept with
// the TeX font; a record without widths gets the TFM widths. Later
// selections only set the record at the size. Returns 0 or the
// interpreter's error id (the font then stays unbound).
int32_t Select_DVI_Font(TeXFont* font, double size);

// Unbinds every font bound so far, as each page ends. The fonts stay
// loaded (in global VM) for the next page, but the TeX font records
// belong to documents that may go away; the next selection binds again
// through the prolog's table of loaded fonts.
void Forget_DVI_Font_Bindings();
