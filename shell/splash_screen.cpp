/*
 * Builds and shows a small captionless dialog with an optional picture beside a text. Everything
 * happens in the constructor: the picture is loaded, margins are measured from the font, sizers
 * lay out the row, and the window is painted at once.
 */
#include "shell/splash_screen.h"

#include <wx/dcclient.h>
#include <wx/image.h>
#include <wx/sizer.h>
#include <wx/statbmp.h>
#include <wx/stattext.h>

#include "lokadis/lokadis.h"
#include "shell/shell_post.h"

Splash_Screen::Splash_Screen(const char* bitmap_name, const wxString& text)
    : wxDialog(nullptr, wxID_ANY, "Initialization Progress", wxDefaultPosition, wxDefaultSize, 0) {
    wxImage image;
    if (const char* path = LKDearch("Bitmap", bitmap_name)) {
        // Light grey pixels (192, 192, 192) become transparent.
        if (image.LoadFile(wxString::FromUTF8(path), wxBITMAP_TYPE_ANY)) image.SetMaskColour(192, 192, 192);
    } else {
        Shell_Post("ERROR: not found splash image: ", bitmap_name, LKD_KIND_ERROR);
    }
    wxClientDC dc(this);
    const wxSize digit = dc.GetTextExtent("2");
    const int cw = digit.GetWidth();
    // Margins follow the font: a digit 20 pixels high gives 28.
    const int ch = static_cast<int>(digit.GetHeight() * 1.4);

    auto* row = new wxBoxSizer(wxHORIZONTAL);
    row->Add(2 * cw, ch);
    // Without a usable picture the splash shows the text alone.
    if (image.IsOk()) {
        row->Add(new wxStaticBitmap(this, wxID_ANY, wxBitmap(image)), 0, wxALIGN_CENTER_VERTICAL);
        row->Add(2 * cw, ch);
    }
    row->Add(new wxStaticText(this, wxID_ANY, text), 0, wxALIGN_CENTER_VERTICAL);
    row->Add(2 * cw, ch);

    auto* column = new wxBoxSizer(wxVERTICAL);
    column->Add(cw, 2 * cw);
    column->Add(row, 1, wxEXPAND | wxALL, 2);
    column->Add(cw, 2 * cw);
    SetSizerAndFit(column);
    Centre(wxBOTH);
    Show();
    // Paints right away, without waiting for the event loop.
    Update();
}
