// The painter of face-painted controls. A face is the control's text up to
// its first line feed; its first character picks the painting and whether
// the control is framed (upper case) or flat (lower case):
//   B/b  bitmap "name[;options]"    C/c  colour fill "r,g,b"
//   S/T/t  shadowed text
#pragma once

#include <wx/dc.h>
#include <wx/window.h>

// Button states as the painter takes them.
enum { kFacePressed = -1, kFaceResting = 0, kFaceRaised = 1 };

// Paints `control`'s face onto dc over its client area. Returns 1 when
// painted, 0 (reported) for an unknown face.
int DrawOwnerButton(wxWindow* control, wxDC& dc, int state);
