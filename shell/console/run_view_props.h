// The console's properties dialog: font, colours, the number of lines kept
// and the two process options, with the view following every pick at once;
// Cancel puts the font and colours back.
#pragma once

#include <wx/dialog.h>
#include <wx/font.h>

class RUNView;
class wxCheckBox;
class wxColourPickerEvent;
class wxFontPickerEvent;
class wxSpinCtrl;
class wxSpinEvent;

class RUNView_Props : public wxDialog {
public:
    explicit RUNView_Props(RUNView* view);

    // What the controls do, callable without them.
    void ChooseFont(const wxFont& font);
    void ChooseColour(int index, const wxColour& colour);
    void ChooseHistory(int lines) { history_ = lines; }
    void Accept();
    void Revert();

private:
    void OnOK(wxCommandEvent& event);
    void OnCancel(wxCommandEvent& event);
    void OnSpin(wxSpinEvent& event);
    void OnFont(wxFontPickerEvent& event);
    void OnColour(wxColourPickerEvent& event);

    RUNView* view_;
    wxSpinCtrl* spin_ = nullptr;
    wxCheckBox* auto_kill_ = nullptr;
    wxCheckBox* close_on_exit_ = nullptr;
    wxFont saved_font_;
    wxColour saved_colours_[256];
    int saved_defined_ = 0;
    int history_ = 0;
};
