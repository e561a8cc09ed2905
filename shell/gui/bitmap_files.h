// Bitmaps of menus, toolbars and buttons: image files found in the TeX
// tree (search class "Bitmap"), where a ".bmp" file's light grey
// (192, 192, 192) is transparent, as the icons drawn for the old system's
// 16-colour palette expect.
#pragma once

#include <wx/image.h>
#include <wx/string.h>

// Loads the image that name (or, with search false, the path itself)
// stands for; false when it is not found or cannot be read.
bool Gui_LoadImage(const wxString& name, bool search, wxImage* image);

// The grey that stands for transparency.
constexpr unsigned char GUI_MASK_GREY = 192;
