/*
 * Translates a numeric type word into a dialog style and the dialog's answer back into a result
 * code, and holds the replaceable function that shows the box. Both translations need the same
 * type word, because the meaning of an answer depends on the buttons asked for.
 */
#include "shell/gui/message_box.h"

#include <wx/defs.h>
#include <wx/msgdlg.h>

namespace {

int toolkit_show(const wxString& text, const wxString& caption, long style) {
    wxMessageDialog box(nullptr, text, caption, style);
    return box.ShowModal();
}

MessageBoxShow current_show = toolkit_show;

}  // namespace

// Buttons and icon are decoded separately and combined: 0x24 gives wxYES_NO with wxICON_QUESTION.
long MessageBox_Style(int type) {
    long style = 0;
    switch (type & 0x0F) {
    case 0: style = wxOK; break;
    case 1:
    case 5: style = wxOK | wxCANCEL; break;
    case 2:
    case 3: style = wxYES_NO | wxCANCEL; break;
    case 4: style = wxYES_NO; break;
    default: style = wxOK; break;  // a box always needs a way out
    }
    switch (type & 0xF0) {
    case 0x10: style |= wxICON_ERROR; break;
    case 0x20: style |= wxICON_QUESTION; break;
    case 0x30: style |= wxICON_WARNING; break;
    case 0x40: style |= wxICON_INFORMATION; break;
    default: style |= wxICON_NONE; break;
    }
    return style;
}

int MessageBox_Result(int type, int answer) {
    const int buttons = type & 0x0F;
    // The icon bits are masked off first, so 0x35 counts as 5 and its OK becomes 4, whereas OK for
    // type 1 becomes 1.
    if (buttons == 2 || buttons == 5) {
        if (answer == wxID_YES || answer == wxID_OK) return 4;
        if (answer == wxID_NO) return 5;
        if (answer == wxID_CANCEL) return 3;
        return 0;
    }
    if (answer == wxID_YES) return 6;
    if (answer == wxID_OK) return 1;
    if (answer == wxID_NO) return 7;
    if (answer == wxID_CANCEL) return 2;
    return 0;
}

MessageBoxShow MessageBox_SetShow(MessageBoxShow show) {
    const MessageBoxShow before = current_show;
    current_show = show ? show : toolkit_show;
    return before;
}

MessageBoxShow MessageBox_Show() { return current_show; }
