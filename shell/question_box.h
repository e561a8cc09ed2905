// The shell's Yes/No questions to the user.
//
// When the environment variable PELLIX_SCRIVLA_ANSWER is "yes" or "no",
// the question is not shown: it is posted to the message ring as
// "INFO: Question: <caption>" and answered so. Test runs on a virtual
// display use this, since nobody is there to press a button.
#pragma once

#include <wx/string.h>

class wxWindow;

// True for Yes.
bool Shell_AskYesNo(const wxString& text, const wxString& caption, long icon, wxWindow* parent = nullptr);
