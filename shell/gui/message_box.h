// The script's message box: Win32 MessageBox type words in, Win32 result
// codes out, shown with the toolkit's message dialog.
#pragma once

#include <wx/string.h>

// The toolkit style for a type word: the low four bits choose the buttons
// (0 OK; 1 and 5 OK, Cancel; 2 and 3 Yes, No, Cancel; 4 Yes, No), bits
// 4-7 the icon (0x10 error, 0x20 question, 0x30 warning, 0x40 information).
long MessageBox_Style(int type);

// The Win32 result code for the toolkit's answer (wxID_YES, wxID_NO,
// wxID_OK, wxID_CANCEL). Types 2 and 5 stand for Abort/Retry/Ignore and
// Retry/Cancel, so their answers are told as Retry 4, Ignore 5, Cancel 3.
int MessageBox_Result(int type, int answer);

// Shows a box without parent and returns the toolkit's answer.
using MessageBoxShow = int (*)(const wxString& text, const wxString& caption, long style);

// Replaces the modal box (tests answer without a click); returns the one
// installed before. None puts the toolkit's box back.
MessageBoxShow MessageBox_SetShow(MessageBoxShow show);
MessageBoxShow MessageBox_Show();
