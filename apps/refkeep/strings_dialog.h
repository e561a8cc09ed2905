// "Editing Strings": the @STRING macros of one file, of all files, or a
// group of predefined strings from the INI; from a field it hands back a
// reference to the chosen string. "Create/Edit the String" edits one.
#pragma once

#include <wx/choice.h>
#include <wx/listbox.h>

#include "apps/refkeep/entry_dialogs.h"

class EntryPanel;

// What the strings dialog shows across openings: 0 and up a file, -1 all
// files, -2 and below a group of the INI's [String] section.
extern int StringsDialogFile;

class StringsDialog : public wxDialog {
public:
    // `field` names the field the dialog was opened from, "" when none.
    StringsDialog(EntryPanel* panel, const std::string& field);
    ~StringsDialog() override;

    // The reference chosen (MacroOpen, name, MacroClose), "" when none.
    const std::string& Reference() const { return reference_; }
    bool Changed() const { return changed_; }

    // The dialog's commands, also run by its buttons and keys.
    void ChooseFile(int chooser_line);
    bool Insert();
    void EditSelected();
    void DeleteSelected();
    void AddString();
    void Cancel();

    wxListBox* List() { return list_; }
    wxChoice* Chooser() { return chooser_; }
    bool CanEdit() const;

private:
    void Fill();
    BibString* SelectedString(BibFile*& file);

    EntryPanel* panel_;
    bool from_field_;
    int group_count_ = 1;
    int saved_file_ = kNothingSaved;
    std::string reference_;
    bool changed_ = false;
    wxChoice* chooser_;
    wxListBox* list_;

    static constexpr int kNothingSaved = 12345;
};

class StringEditDialog : public CheckedDialog {
public:
    // Edits `string`, or creates one in `file` when `string` is NULL.
    StringEditDialog(wxWindow* parent, BibFile& file, BibString* string);
    int TryAccept() override;
    wxTextCtrl* KeyEdit() { return key_; }
    wxTextCtrl* ValueEdit() { return value_; }

private:
    BibFile& file_;
    BibString* string_;
    wxTextCtrl* key_;
    wxTextCtrl* value_;
};
