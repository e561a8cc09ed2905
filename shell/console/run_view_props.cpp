/*
 * Fills a dialog from the view's current values and passes font and colour picks straight on to
 * it, while the line count and the two options wait for OK. The constructor keeps the old font and
 * colours before any control exists, and a cancel writes them back. OK hands over the waiting
 * values and has the view store its settings, so a live pick lasts beyond the session only then.
 */
#include "shell/console/run_view_props.h"

#include "shell/console/line_store.h"
#include "shell/console/run_view.h"

#include <wx/checkbox.h>
#include <wx/clrpicker.h>
#include <wx/fontpicker.h>
#include <wx/sizer.h>
#include <wx/spinctrl.h>
#include <wx/stattext.h>

namespace {

// The last name is a count, not an id. The colour pickers take ids 6004 to 6013, and OnColour
// subtracts 6004 to get the colour's index, so no other control may use that range.
enum ControlId {
    kHistorySpin = 6000,
    kFontPicker = 6001,
    kAutoKillBox = 6002,
    kCloseOnExitBox = 6003,
    kFirstColourPicker = 6004,
    kColourPickers = 10,
};

}  // namespace

RUNView_Props::RUNView_Props(RUNView* view)
    : wxDialog(view, wxID_ANY, "Pellix TeX - Console - Properties"), view_(view) {
    saved_font_ = view->GetViewFont();
    saved_defined_ = view->DefinedColours();
    for (int i = 0; i < 256; ++i)
        saved_colours_[i] = view->GetColour(i);
    history_ = view->History();

    // Spacing follows the dialog font: a text height of 20 gives 32 / 4 = 8 pixels.
    const int spacing = int(GetTextExtent("2").GetHeight() * 1.6) / 4;
    auto* rows = new wxBoxSizer(wxVERTICAL);
    // With the label first the control takes the spare width; otherwise the control keeps its size
    // and the label stretches.
    auto row = [&](wxWindow* control, const wxString& label, bool label_first) {
        auto* line = new wxBoxSizer(wxHORIZONTAL);
        auto* text = new wxStaticText(this, wxID_ANY, label);
        if (label_first) {
            line->Add(text, 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, spacing);
            line->Add(control, 1, wxEXPAND);
        } else {
            line->Add(control, 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, spacing);
            line->Add(text, 1, wxALIGN_CENTER_VERTICAL);
        }
        rows->Add(line, 0, wxEXPAND | wxALL, spacing);
    };
    auto* font = new wxFontPickerCtrl(this, kFontPicker, saved_font_, wxDefaultPosition, wxDefaultSize,
                                      wxFNTP_FONTDESC_AS_LABEL | wxFNTP_USEFONT_FOR_LABEL);
    row(font, "Text Font:", true);
    Bind(wxEVT_FONTPICKER_CHANGED, &RUNView_Props::OnFont, this, kFontPicker);
    // At most ten colours get a picker. With 14 defined, the last four are saved but cannot be
    // changed here.
    for (int i = 0; i < std::min(saved_defined_, int(kColourPickers)); ++i) {
        auto* picker = new wxColourPickerCtrl(this, kFirstColourPicker + i, saved_colours_[i]);
        row(picker, console::ConsoleColours::Description(i), false);
    }
    Bind(wxEVT_COLOURPICKER_CHANGED, &RUNView_Props::OnColour, this, kFirstColourPicker,
         kFirstColourPicker + kColourPickers - 1);
    // The limits come from the line store, so the control offers no count outside the store's own
    // range.
    spin_ = new wxSpinCtrl(this, kHistorySpin, wxEmptyString, wxDefaultPosition, wxDefaultSize, wxSP_ARROW_KEYS,
                           console::LineStore::kMinHistory, console::LineStore::kMaxHistory, history_);
    spin_->SetMinSize(wxSize(100, -1));
    row(spin_, "Screen Buffer Height:", true);
    Bind(wxEVT_SPINCTRL, &RUNView_Props::OnSpin, this, kHistorySpin);
    auto_kill_ = new wxCheckBox(this, kAutoKillBox, " Automatically kill running process at closing console");
    auto_kill_->SetValue(view->AutoKillChild() != 0);
    rows->Add(auto_kill_, 0, wxALL, spacing);
    close_on_exit_ = new wxCheckBox(this, kCloseOnExitBox, " Automatically close console at process exiting");
    close_on_exit_->SetValue(view->CloseOnExit() != 0);
    rows->Add(close_on_exit_, 0, wxALL, spacing);
    rows->Add(CreateStdDialogButtonSizer(wxOK | wxCANCEL), 0, wxEXPAND | wxALL, spacing);
    Bind(wxEVT_BUTTON, &RUNView_Props::OnOK, this, wxID_OK);
    Bind(wxEVT_BUTTON, &RUNView_Props::OnCancel, this, wxID_CANCEL);
    SetSizerAndFit(rows);
}

void RUNView_Props::ChooseFont(const wxFont& font) { view_->SetViewFont(font); }

void RUNView_Props::ChooseColour(int index, const wxColour& colour) { view_->SetColour(index, colour); }

// SaveSettings reads the values from the view, so they must all be handed over before it is
// called.
void RUNView_Props::Accept() {
    view_->AutoKillChild() = auto_kill_->GetValue() ? 1 : 0;
    view_->CloseOnExit() = close_on_exit_->GetValue() ? 1 : 0;
    view_->SetHistory(history_);
    view_->SaveSettings();
}

void RUNView_Props::Revert() {
    // Only colours that were defined when the dialog opened are written back. Entries that running
    // output has added since then stay as they are.
    for (int i = 0; i < saved_defined_; ++i)
        view_->SetColour(i, saved_colours_[i]);
    view_->SetViewFont(saved_font_);
}

// This handler does not skip the event, so wxDialog's own handling of the button does not run and
// the dialog has to be ended here.
void RUNView_Props::OnOK(wxCommandEvent&) {
    Accept();
    EndModal(wxID_OK);
}

// Escape and the window's close box end here too, because wxDialog turns them into a press of
// Cancel.
void RUNView_Props::OnCancel(wxCommandEvent&) {
    Revert();
    EndModal(wxID_CANCEL);
}

// The count is only remembered; the view keeps its history until Accept.
void RUNView_Props::OnSpin(wxSpinEvent& event) { ChooseHistory(event.GetPosition()); }

void RUNView_Props::OnFont(wxFontPickerEvent& event) { ChooseFont(event.GetFont()); }

void RUNView_Props::OnColour(wxColourPickerEvent& event) {
    ChooseColour(event.GetId() - kFirstColourPicker, event.GetColour());
}
