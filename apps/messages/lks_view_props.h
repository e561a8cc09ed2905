// LKSView_Props: the dialog "Messages Window - Properties". Every change
// shows at once in the view; OK keeps the changes in the settings, Cancel
// gives the view back the font and colours it had when the dialog opened.
#pragma once

#include "apps/messages/message_colours.h"

#include <wx/clrpicker.h>
#include <wx/dialog.h>
#include <wx/fontpicker.h>

namespace messages {

class LKSView;

enum PropsControl {
    kFontPicker = 6001,
    kFirstColourPicker = 6002,   // one per labelled colour, 6002..6007
    kPropsOk = 5100,
    kPropsCancel = 5101,
};

class LKSView_Props : public wxDialog {
public:
    explicit LKSView_Props(LKSView* view);

private:
    void OnFontChanged(wxFontPickerEvent& event);
    void OnColourChanged(wxColourPickerEvent& event);
    void OnOk(wxCommandEvent& event);
    void OnCancel(wxCommandEvent& event);

    LKSView* view_;
    wxFont opening_font_;
    ColourTable opening_colours_;

    wxDECLARE_EVENT_TABLE();
};

}  // namespace messages
