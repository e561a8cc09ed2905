// The dialogs about whole files: the preamble editor, the load messages
// and the about box.
#pragma once

#include <wx/choice.h>
#include <wx/stattext.h>

#include "apps/refkeep/entry_dialogs.h"

class EntryPanel;

// The files the preamble and messages dialogs show across openings.
extern int PreambleDialogFile;
extern int MessagesDialogFile;

// "Editing Preamble": the preamble of a file chosen from the loaded ones.
// Its lines (one per @PREAMBLE part) must each pass the value rules.
class PreambleDialog : public CheckedDialog {
public:
    explicit PreambleDialog(EntryPanel* panel);
    int TryAccept() override;
    // Shows another file, first asking whether to keep a changed text.
    void ChooseFile(int index);
    wxTextCtrl* Edit() { return edit_; }

private:
    void ShowFile();
    // The edit's text with its lines ended CR LF, as preambles are kept.
    std::string EditedPreamble() const;

    EntryPanel* panel_;
    wxChoice* chooser_;
    wxTextCtrl* edit_;
};

// "Bibliography File Loading Error Messages" for one file: index 0 and
// up selects it, a negative one keeps the last shown file.
class MessagesDialog : public wxDialog {
public:
    MessagesDialog(wxWindow* parent, int file_index);
    ~MessagesDialog() override;
    wxString Summary() const { return summary_->GetLabel(); }

private:
    wxStaticText* summary_;
};

// The summary line of a file's load: "was loaded with 2 errors and 1
// warning. In this reason, it is loaded in READ ONLY mode."
std::string LoadSummary(const BibFile& file);

void ShowAboutBox(wxWindow* parent);
