// Message boxes and modal dialogs of the program go through these two
// hooks, so that tests can answer them and read what was asked.
#pragma once

#include <wx/dialog.h>
#include <wx/string.h>

#include <functional>

// Shows text with caption and wxMessageBox style bits; returns wxYES,
// wxNO, wxOK or wxCANCEL.
extern std::function<int(const wxString& text, const wxString& caption, long style, wxWindow* parent)>
    AskUser;
// Runs a modal dialog; returns its end code.
extern std::function<int(wxDialog& dialog)> RunModal;
