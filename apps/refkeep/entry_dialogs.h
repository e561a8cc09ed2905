// The modal dialogs of the entry commands: the large field editor, new
// entry, rename entry and rename field. Each checks its input in
// TryAccept(), which returns wxID_OK when the dialog may close with its
// change made, wxID_CANCEL when it closes with nothing changed, or
// wxID_NONE to stay open (after telling the user why).
#pragma once

#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/combobox.h>
#include <wx/dialog.h>
#include <wx/textctrl.h>

#include <string>
#include <vector>

#include "apps/refkeep/bib_records.h"

#include <map>

// Gives the dialog's controls the tooltips of `tips` (control id to text);
// OK and Cancel get the dialog's usual ones.
void AddDialogTips(wxWindow* dialog, std::map<int, std::string> tips);

// A dialog whose OK button runs TryAccept().
class CheckedDialog : public wxDialog {
public:
    CheckedDialog(wxWindow* parent, const wxString& title);
    ~CheckedDialog() override;
    virtual int TryAccept() = 0;

protected:
    // Lays out `body` above OK and Cancel.
    void Finish(wxSizer* body);
};

// "Editing Field": the value of one field in a large multi-line editor.
class FieldDialog : public CheckedDialog {
public:
    FieldDialog(wxWindow* parent, const std::string& field, const wxString& value);
    int TryAccept() override { return wxID_OK; }
    wxString Text() const { return edit_->GetValue().Left(10239); }
    wxTextCtrl* Edit() { return edit_; }

private:
    wxTextCtrl* edit_;
};

// "Creating New Bibliography Entry": file, key and type of a new entry,
// optionally one that cross-references the shown entry.
class NewEntryDialog : public CheckedDialog {
public:
    NewEntryDialog(wxWindow* parent, int current_file, const BibEntry* selected, const BibEntry* shown);
    int TryAccept() override;
    int TargetFile() const { return target_file_; }
    BibEntry* Created() const { return created_; }
    bool HasEditableFile() const { return !files_.empty(); }

    wxChoice* FileChooser() { return file_choice_; }
    wxTextCtrl* KeyEdit() { return key_; }
    wxChoice* TypeList() { return types_; }
    wxCheckBox* CrossrefBox() { return crossref_; }

private:
    std::vector<int> files_;  // file indexes of the chooser's lines
    int current_file_;
    const BibEntry* shown_;
    wxChoice* file_choice_;
    wxTextCtrl* key_;
    wxChoice* types_;
    wxCheckBox* crossref_;
    int target_file_ = -1;
    BibEntry* created_ = nullptr;
};

// "Renaming Entry": a new key for the shown entry; entries before it that
// name it in crossref follow the rename.
class RenameEntryDialog : public CheckedDialog {
public:
    RenameEntryDialog(wxWindow* parent, int current_file, BibEntry* entry);
    int TryAccept() override;
    wxTextCtrl* NewKeyEdit() { return new_key_; }

private:
    int current_file_;
    BibEntry* entry_;
    wxTextCtrl* new_key_;
};

// "Renaming Field": a new name for a field row, not one the entry shows.
class RenameFieldDialog : public CheckedDialog {
public:
    RenameFieldDialog(wxWindow* parent, const std::string& old_name, const wxArrayString& choices,
                      const wxString& start, std::vector<std::string> shown_names);
    int TryAccept() override;
    std::string NewName() const { return new_name_; }
    wxComboBox* NameBox() { return name_; }

private:
    std::vector<std::string> shown_names_;
    wxComboBox* name_;
    std::string new_name_;
};
