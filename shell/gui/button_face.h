// The face of a script button, from its label: the first letter chooses
// the kind and the rest is its argument.
//   B name   a bitmap file (found in the TeX tree; a path when it starts
//            with '/' or '\' or has ':' as the label's third character),
//            grey 192,192,192 transparent, scaled down to fit when larger
//   C r,g,b  a colour swatch
//   T text   blue text on the button's colour
//   S script a drawing of the script (button_script.h), grey 192,192,192
//            transparent
// Letters are case-blind; a '&' marks the mnemonic letter.
#pragma once

#include <wx/bitmap.h>
#include <wx/string.h>

class PLXButton;

wxBitmap ButtonFaceFromLabel(PLXButton* button, const wxString& label, int width, int height);
