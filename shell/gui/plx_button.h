// The button of the script's bars, dialogs and status-bar alarms. Its face
// is a bitmap its label describes (see button_face.h); a label beginning
// with a capital letter other than 'S' gets a raised border, the others a
// flat one with a highlighted face under the mouse. A right click reaches
// the parent as a click with the button's id + 500.
#pragma once

#include <functional>

#include <wx/bmpbuttn.h>
#include <wx/dc.h>
#include <wx/font.h>

// The fonts a drawing script names by number: the text of a number is a
// display name, a line feed and the PostScript font name; none when the
// number is not in the table.
using ButtonFontTable = std::function<const wxString*(int number)>;

class PLXButton : public wxBitmapButton {
public:
    PLXButton(wxWindow* parent, int id, const wxString& label, const wxPoint& position, const wxSize& size,
              long style);

    void SetFaceLabel(const wxString& label);
    const wxString& GetFaceLabel() const { return label_; }
    long FaceStyle() const { return style_; }
    // The letter after '&' in the label (0 when none), drawn in a corner.
    int Mnemonic() const { return mnemonic_; }
    void SetMnemonic(int letter) { mnemonic_ = letter; }
    // The face's size: what the toolkit's button leaves of the button's
    // size for its image, so that no face is cropped.
    wxSize FaceSize() const;

    // Draws the drawing script (button_script.h) into the rectangle of dc
    // through the display driver, with the mnemonic letter in blue in the
    // rectangle's lower right corner; background is the colour of the
    // text's ground. Nothing but the letter is drawn while a page or
    // another button holds the driver. Always 0.
    int Draw_Page(wxDC* dc, int x0, int y0, int x1, int y1, const char* script, const wxColour& background,
                  const ButtonFontTable& fonts);

private:
    void OnMouseEvent(wxMouseEvent& event);

    // What the toolkit's button takes around its image: its padding and
    // frame on a raised button, a 2-pixel ring for the highlight of a flat
    // one.
    wxSize decoration_;
    long style_;
    int mnemonic_ = 0;
    wxFont corner_font_;
    wxString label_;

    wxDECLARE_EVENT_TABLE();
};

// r, g, b moved towards white (percent above 100) or black (below).
wxColour BlendColour(const wxColour& base, int percent);
