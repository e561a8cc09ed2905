/*
 * Holds the program's default questions to the user as replaceable std::function globals, each
 * opening a modal wx dialog. AskUser and RunModal pass on what the caller gives them; the other
 * three build a fixed question and turn the outcome into an answer or a path. With these defaults
 * a call blocks until the user has answered. A replacement must hold a callable, since calling an
 * empty std::function throws.
 */
#include "apps/refkeep/user_questions.h"

#include <wx/filedlg.h>
#include <wx/msgdlg.h>

std::function<int(const wxString&, const wxString&, long, wxWindow*)> AskUser =
    [](const wxString& text, const wxString& caption, long style, wxWindow* parent) {
        return wxMessageBox(text, caption, style, parent);
    };

std::function<int(wxDialog&)> RunModal = [](wxDialog& dialog) { return dialog.ShowModal(); };

std::function<DiskChangeAnswer(const wxString&, wxWindow*)> AskAboutDiskChange = [](const wxString& path,
                                                                                   wxWindow* parent) {
    wxMessageDialog box(parent,
                        "The file\n\n" + path +
                            "\n\nwas changed by another program since Refkeep read it. Saving now would lose "
                            "that change.\n\nReload it (your changes to this file are lost), overwrite it (the other "
                            "program's change is lost), or save your changes elsewhere?",
                        "Bib-file changed on disk", wxYES_NO | wxCANCEL | wxHELP | wxICON_WARNING);
    box.SetYesNoCancelLabels("Reload", "Overwrite", "Cancel");
    // The Help button serves as the fourth choice, as Yes, No and Cancel are taken.
    box.SetHelpLabel("Save elsewhere...");
    switch (box.ShowModal()) {
    case wxID_YES: return DiskChangeAnswer::kReload;
    case wxID_NO: return DiskChangeAnswer::kOverwrite;
    case wxID_HELP: return DiskChangeAnswer::kSaveElsewhere;
    // Closing the box without a choice also ends here, so no change is given up by accident.
    default: return DiskChangeAnswer::kCancel;
    }
};

// For "/a/b.bib" the dialog starts in "/a" with the name "b.bib"; a path without a slash gives an
// empty folder and the whole path as name.
std::function<wxString(const wxString&, wxWindow*)> AskBibPath = [](const wxString& path, wxWindow* parent) {
    // A save dialog, so that a new name can be typed as well as a file
    // picked; nothing is written over.
    return wxFileSelector("Make or open a .bib file", path.BeforeLast('/'), path.AfterLast('/'), "bib",
                          "BibTeX files (*.bib)|*.bib|All files|*", wxFD_SAVE, parent);
};

std::function<wxString(const wxString&, wxWindow*)> AskCopyPath = [](const wxString& path, wxWindow* parent) {
    // The chosen file is meant to be written, so the dialog asks before it accepts an existing
    // one.
    return wxFileSelector("Save the changes elsewhere", wxEmptyString, path.AfterLast('/') , "bib",
                          "BibTeX files (*.bib)|*.bib|All files|*", wxFD_SAVE | wxFD_OVERWRITE_PROMPT, parent);
};
