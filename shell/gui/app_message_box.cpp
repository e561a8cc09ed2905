/*
 * Builds a wx message box style from the plain arguments, shows the box through the function
 * MessageBox_Show hands out, and reduces the answer to one number.
 */
#include "shell/gui/app_message_box.h"

#include <wx/defs.h>

#include "shell/gui/message_box.h"

int App_MessageBox(const char* text, const char* caption, int yes_no, int cancel, int icon) {
    long style = yes_no ? wxYES_NO : wxOK;
    if (cancel) style |= wxCANCEL;
    switch (icon) {
    case 1: style |= wxICON_ERROR; break;
    case 2: style |= wxICON_QUESTION; break;
    case 3: style |= wxICON_WARNING; break;
    case 4: style |= wxICON_INFORMATION; break;
    default: style |= wxICON_NONE; break;
    }
    const int answer = MessageBox_Show()(wxString::FromUTF8(text), wxString::FromUTF8(caption), style);
    // Yes and OK need no telling apart, since no style here offers both.
    if (answer == wxID_YES || answer == wxID_OK) return 1;
    if (answer == wxID_CANCEL) return -1;
    return 0;
}
