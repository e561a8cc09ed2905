// Drawing bitmap faces with wx: the face's bitmap from the cache, its key
// colour replaced by the background, placed as face_layout.h says.
#pragma once

#include <wx/bitmap.h>
#include <wx/dc.h>

#include <string>

#include "apps/refkeep/widgets/bmp_reader.h"

// Draws the face argument (a bitmap name and options) into the target
// given by inclusive coordinates. Returns 1 when drawn, 0 when the bitmap
// is not available.
int DrawBitmapFace(wxDC& dc, int left, int top, int right, int bottom, const std::string& argument,
                   bool disabled, ColourRef background);

// The face drawn into a new bitmap of the menu check-mark size, the key
// colour white; an invalid bitmap when the file is not found.
wxBitmap MenuBitmapFace(const std::string& argument);

// The system colours as 0x00BBGGRR.
ColourRef SystemColourRef(int wx_system_colour);
