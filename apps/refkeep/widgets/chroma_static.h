// "PLX:ChromaStatic": a one-line label drawn in a colour its owner picks
// (red until told otherwise); the entry editor colours field names by
// their rules this way.
#pragma once

#include <wx/control.h>
#include <wx/dc.h>

#include "apps/refkeep/widgets/bmp_reader.h"

class ChromaStatic : public wxControl {
public:
    ChromaStatic(wxWindow* parent, wxWindowID id, const wxString& text,
                 const wxPoint& pos = wxDefaultPosition, const wxSize& size = wxDefaultSize);

    void SetColour(ColourRef colour);
    ColourRef Colour() const { return colour_; }
    void SetLabel(const wxString& text) override;
    // Draws the label onto dc at its origin, as a paint does.
    void PaintOn(wxDC& dc) const;

protected:
    wxSize DoGetBestSize() const override;

private:
    void OnPaint(wxPaintEvent&);

    ColourRef colour_ = RGBColour(255, 0, 0);
};
