// The one progress dialog of long jobs (range 0..210). It cannot be
// cancelled: a press on Cancel is undone at once, since the jobs that use
// it have no way to stop half-way.
#pragma once

#include <wx/string.h>

// Opens the dialog with the title; 0 when one is open already.
int Progress_Start(const char* title);
// Shows text at value (at most 209), opening the dialog with the text as
// its title when none is open; posts the text. 0.
int Progress_Message(const char* text, int value);
// Shows 210 "Completed." and closes the dialog; 0 when none is open.
int Progress_End();

// The dialog's value and message now; false when none is open.
bool Progress_Current(int* value, wxString* message);
