// The dialog shown while the program starts: a bitmap from the TeX tree
// beside a line of text.
#pragma once

#include <wx/dialog.h>

class Splash_Screen : public wxDialog {
public:
    // bitmap_name is searched as a "Bitmap"; without it the text stands
    // alone. The dialog is shown and painted before this returns.
    Splash_Screen(const char* bitmap_name, const wxString& text);
};
