// The drawing language of script button faces ('S' labels): blank-
// separated numbers and one-letter commands, each command taking the
// numbers before it.
//   n size f  the font numbered n in the font table, size units high;
//             't' texts then use the symbol range (code + 0xF000)
//   n size F  the same, 't' texts keep their codes
//             ("fs", "fo", "Fs" and "Fo" mean the same as the letter)
//   a         text alignment: not supported, reported
//   r g b c   the colour of what follows (0..255 each)
//   width w   the width of the content, for centring by 'h'
//   y0 y1 h   the range y0..y1 fills the face's height; the content
//             width is centred across it
//   x y m     the current point; y grows downwards
//   w h r     a filled rectangle from the current point, h upwards
//   codes s   the codes as one text at the current point in the font
//   t text    the rest of the script, drawn at the face's top left
// Unknown commands, missing numbers, unknown fonts and sizes beyond the
// face are reported; the drawing goes on without them.
#pragma once

#include <wx/dc.h>

#include "shell/gui/plx_button.h"

struct DeviceDriver;

// Runs script on driver, whose page is width x height pixels with one
// device unit to the pixel; 't' texts go to dc.
void Run_Button_Script(const char* script, int width, int height, wxDC& dc, DeviceDriver& driver,
                       const ButtonFontTable& fonts);
