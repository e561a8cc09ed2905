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

// What to do with a modified file that another program changed on the
// disk since it was read or saved.
enum class DiskChangeAnswer {
    kReload,         // read the disk's file again; the edits of the file go
    kOverwrite,      // write the edits over the other program's change
    kSaveElsewhere,  // write the edits to another file; both stay
    kCancel,         // leave it for now
};
extern std::function<DiskChangeAnswer(const wxString& path, wxWindow* parent)> AskAboutDiskChange;
// A .bib file to load, existing or to be made, chosen by the user
// (starting at `path`); empty when cancelled.
extern std::function<wxString(const wxString& path, wxWindow* parent)> AskBibPath;
// The path to save a copy to, chosen by the user; empty when cancelled.
extern std::function<wxString(const wxString& path, wxWindow* parent)> AskCopyPath;
