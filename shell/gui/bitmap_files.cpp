/*
 * Finds an image file, by search or as the path given, and loads it in whatever format wx
 * recognises.
 */
#include "shell/gui/bitmap_files.h"

#include <wx/log.h>

#include "lokadis/lokadis.h"

bool Gui_LoadImage(const wxString& name, bool search, wxImage* image) {
    wxString file = name;
    if (search) {
        const char* path = LKDearch("Bitmap", name.utf8_str().data());
        if (!path) return false;
        file = wxString::FromUTF8(path);
    }
    {
        wxLogNull quiet;  // an unreadable file is reported by the caller as missing
        if (!image->LoadFile(file, wxBITMAP_TYPE_ANY)) return false;
    }
    // The file's name decides, not its contents; ".BMP" counts too.
    if (file.Right(4).Lower() == ".bmp") image->SetMaskColour(GUI_MASK_GREY, GUI_MASK_GREY, GUI_MASK_GREY);
    return true;
}
