/*
 * Builds a dialog of one font picker and a colour picker per labelled entry, and passes each
 * accepted change straight to the view. The view thus holds the working state, and the dialog
 * keeps only the copies taken on opening. OK has the view save what it already shows, and Cancel
 * puts the copies back without touching the settings.
 */
#include "apps/messages/lks_view_props.h"

#include "apps/messages/lks_view.h"

#include <wx/button.h>
#include <wx/dcclient.h>
#include <wx/sizer.h>
#include <wx/stattext.h>

namespace messages {

wxBEGIN_EVENT_TABLE(LKSView_Props, wxDialog)
    EVT_FONTPICKER_CHANGED(kFontPicker, LKSView_Props::OnFontChanged)
    EVT_COLOURPICKER_CHANGED(wxID_ANY, LKSView_Props::OnColourChanged)
    EVT_BUTTON(kPropsOk, LKSView_Props::OnOk)
    EVT_BUTTON(kPropsCancel, LKSView_Props::OnCancel)
wxEND_EVENT_TABLE()

LKSView_Props::LKSView_Props(LKSView* view)
    : wxDialog(view, wxID_ANY, "Messages Window - Properties"),
      view_(view),
      opening_font_(view->MessageFont()),
      opening_colours_(view->Colours()) {
    // Spacing follows the dialog's font: rows 1.4 times the height of "2".
    wxSize unit = wxClientDC(this).GetTextExtent("2");
    // Multiplied before dividing, as 14 / 10 alone would be 1 in integers: a height of 15 gives
    // 21.
    int row_height = unit.GetHeight() * 14 / 10;
    int gap = unit.GetWidth();

    auto* column = new wxBoxSizer(wxVERTICAL);
    auto* font_row = new wxBoxSizer(wxHORIZONTAL);
    font_row->Add(new wxStaticText(this, wxID_ANY, "Text Font:"), 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, gap);
    font_row->Add(new wxFontPickerCtrl(this, kFontPicker, opening_font_, wxDefaultPosition, wxDefaultSize,
                                       wxFNTP_FONTDESC_AS_LABEL | wxFNTP_USEFONT_FOR_LABEL),
                  1, wxEXPAND);
    font_row->SetMinSize(wxSize(-1, row_height));
    column->Add(font_row, 0, wxEXPAND | wxALL, gap);

    for (int i = 0; i < kUsedColours; ++i) {
        Rgb colour = opening_colours_[i];
        auto* row = new wxBoxSizer(wxHORIZONTAL);
        row->Add(new wxStaticText(this, wxID_ANY, colour_label(i)), 0, wxALIGN_CENTER_VERTICAL);
        row->AddStretchSpacer();
        // The control id carries the colour entry: the picker of entry 3 has id 6005, and
        // OnColourChanged subtracts the base to get 3 back.
        row->Add(new wxColourPickerCtrl(this, kFirstColourPicker + i,
                                        wxColour(colour.red, colour.green, colour.blue)),
                 0, wxLEFT, gap);
        row->SetMinSize(wxSize(-1, row_height));
        column->Add(row, 0, wxEXPAND | wxLEFT | wxRIGHT, gap);
    }

    auto* buttons = new wxBoxSizer(wxHORIZONTAL);
    buttons->AddStretchSpacer();
    buttons->Add(new wxButton(this, kPropsOk, "OK"), 0, wxRIGHT, gap);
    buttons->Add(new wxButton(this, kPropsCancel, "Cancel"));
    column->Add(buttons, 0, wxEXPAND | wxALL, gap);

    // Enter and Escape (and the close box) act as the two buttons.
    SetAffirmativeId(kPropsOk);
    // With the default escape id, Escape would find no wxID_CANCEL button and fall back to the
    // affirmative one, which saves the changes.
    SetEscapeId(kPropsCancel);
    // Comes last because the fit measures the rows added so far. The dialog then owns the sizers,
    // as it owns its child controls, so nothing is deleted here.
    SetSizerAndFit(column);
}

void LKSView_Props::OnFontChanged(wxFontPickerEvent& event) {
    if (event.GetFont().IsOk())
        view_->SetMessageFont(event.GetFont());
}

void LKSView_Props::OnColourChanged(wxColourPickerEvent& event) {
    int entry = event.GetId() - kFirstColourPicker;
    if (entry < 0 || entry >= kUsedColours)
        return;
    wxColour colour = event.GetColour();
    view_->SetColour(entry, Rgb{colour.Red(), colour.Green(), colour.Blue()});
}

void LKSView_Props::OnOk(wxCommandEvent&) {
    view_->SaveSettings();
    EndModal(wxID_OK);
}

void LKSView_Props::OnCancel(wxCommandEvent&) {
    view_->SetColours(opening_colours_);
    // Setting the font also measures it and sets the scroll bars anew, so the view returns to its
    // newest message.
    view_->SetMessageFont(opening_font_);
    EndModal(wxID_CANCEL);
}

}  // namespace messages
