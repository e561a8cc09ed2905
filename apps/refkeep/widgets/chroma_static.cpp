/*
 * Shows a text label in a colour that can be changed. The label, the font and colour_ are its
 * state: SetColour and SetLabel change it and ask for a repaint, and OnPaint hands a paint DC to
 * PaintOn, which draws from it. Measuring and painting shorten the text through the same function,
 * so the size fits what is shown.
 */
#include "apps/refkeep/widgets/chroma_static.h"

#include <wx/dcclient.h>

namespace {

// Labels show at most 127 characters.
wxString shown_text(const wxString& text) { return text.Left(127); }

}  // namespace

ChromaStatic::ChromaStatic(wxWindow* parent, wxWindowID id, const wxString& text,
                           const wxPoint& pos, const wxSize& size)
    : wxControl(parent, id, pos, size, wxBORDER_NONE)
{
    // The text is set first because SetInitialSize measures it for any side left at its default.
    wxControl::SetLabel(text);
    SetInitialSize(size);
    Bind(wxEVT_PAINT, &ChromaStatic::OnPaint, this);
}

void ChromaStatic::SetColour(ColourRef colour)
{
    colour_ = colour;
    Refresh();
}

void ChromaStatic::SetLabel(const wxString& text)
{
    wxControl::SetLabel(text);
    InvalidateBestSize();
    Refresh();
}

wxSize ChromaStatic::DoGetBestSize() const
{
    wxString text = shown_text(GetLabel());
    // An empty label is measured as "M", so it keeps the height of a line.
    wxSize size = GetTextExtent(text.empty() ? wxString("M") : text);
    return size + wxSize(2, 2);
}

void ChromaStatic::OnPaint(wxPaintEvent&)
{
    wxPaintDC dc(this);
    PaintOn(dc);
}

void ChromaStatic::PaintOn(wxDC& dc) const
{
    wxString text = shown_text(GetLabel());
    if (text.empty()) return;
    dc.SetFont(GetFont());
    dc.SetBackgroundMode(wxBRUSHSTYLE_TRANSPARENT);
    dc.SetTextForeground(wxColour(static_cast<unsigned char>(RedOf(colour_)),
                                  static_cast<unsigned char>(GreenOf(colour_)),
                                  static_cast<unsigned char>(BlueOf(colour_))));
    dc.DrawText(text, 0, 0);
}
