// Pieces the dialog and the toolbar builders share.
#pragma once

#include <cstdint>
#include <string>

#include <wx/gdicmn.h>
#include <wx/string.h>

class wxWindow;

// A template text for the toolkit.
wxString Dialog_Text(const std::u16string& text);
// The toolkit's text-control style for an edit item's style.
long Dialog_EditStyle(uint32_t style);
// A bitmap button ('B' titles) or a static bitmap ('b') from the image
// file the rest of the title names; none when it is not found.
wxWindow* Dialog_BitmapControl(wxWindow* parent, int id, const wxString& title, const wxPoint& at,
                               const wxSize& size, bool button);
