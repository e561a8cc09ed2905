// The client area of Refkeep's main window: the sorted list of all
// entries of all loaded files, the file of the selected entry, and up to
// 16 field rows of the shown entry. In list mode the list has the focus
// and the rows are read-only; in editing mode the shown entry's type and
// fields are edited on screen and committed as a whole.
//
// Every command arrives at Command() as a number of control_ids.h, from
// the buttons, the accelerators, the main window and the program.
#pragma once

#include <wx/choice.h>
#include <wx/combobox.h>
#include <wx/listbox.h>
#include <wx/panel.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include <string>

#include "apps/refkeep/alt_key_watch.h"
#include "apps/refkeep/bib_records.h"
#include "apps/refkeep/control_ids.h"

class ChromaStatic;
class PLXButton;

// One field row as the editor keeps it besides its controls: the stored
// value it was filled with, and the text the edit showed for it. A value
// whose edit still shows that text is kept byte for byte.
struct FieldRow {
    ChromaStatic* label = nullptr;
    wxTextCtrl* value = nullptr;
    PLXButton* remove = nullptr;
    std::string stored;
    wxString filled;
    bool used = false;
};

class EntryPanel : public wxPanel {
public:
    explicit EntryPanel(wxWindow* parent);
    ~EntryPanel() override;

    // Runs command `id`; `from_close` marks a save asked by closing the
    // window (its question offers Cancel).
    void Command(int id, bool from_close = false);

    bool Editing() const { return editing_; }
    bool CloseCancelled() const { return close_cancelled_; }
    BibEntry* ShownEntry() const { return shown_; }
    int CurrentFile() const { return current_file_; }
    const FieldRow& Row(int i) const { return rows_[i]; }
    int UsedRows() const;
    void SetCitationTarget(unsigned window, const std::string& service);
    unsigned CitationTarget() const { return cite_window_; }
    const std::string& CitationService() const { return cite_service_; }
    // Adds 1 to a file's modification count and enables the save button.
    void SetModified(int file_index);
    // The focused row, -1 when no row's value has the focus.
    int FocusedRow() const;
    // Gives a row's value the focus (as the user clicking into it).
    void FocusRow(int row);

private:
    void CreateControls();
    void OnSize(wxSizeEvent& event);
    void PlaceRows();
    void PlaceHelpLine();
    void OnButton(wxCommandEvent& event);
    void OnFocus(wxFocusEvent& event);

    // Selection display (command 3) and the rows.
    void ShowSelection();
    void ShowEntryRows(BibEntry* entry, const BibFile& file);
    void SetRow(int i, const std::string& name, const std::string& stored, bool value_enabled,
                bool remove_shown, bool remove_enabled);
    void HideRow(int i);
    std::string RowName(int i) const;
    std::string RowValue(int i) const;
    void LayoutAddFieldRow(int last_row);
    void ColourFieldLabels(const std::string& type);
    void ShowFileLabel(const BibFile& file);
    void SwitchMode();
    void RefillList();
    void TypeChanged(bool focus_only);

    // Commands.
    void Save(bool ask, bool from_close);
    bool ReloadFile(BibFile* file, std::string* failure);
    void Commit();
    void AddField();
    void DeleteField(int row);
    void RenameField();
    void LargeFieldEditor();
    void InsertStringReference();
    void NewEntry();
    void DeleteEntry();
    void RenameEntry();
    void Cite();
    void ShowHelp(const std::string& text);

    FieldRow rows_[kFieldRows];
    wxListBox* list_ = nullptr;
    // Set while a press of the mouse button in the list is handled: the
    // toolkit reports a double click and Enter alike as a row's
    // activation, but only Enter cites.
    bool list_pressed_ = false;
    // Whether Alt was down when the key that activates a row went down.
    AltKeyWatch alt_;
    wxStaticText* file_label_ = nullptr;
    wxChoice* types_ = nullptr;
    wxComboBox* add_list_ = nullptr;
    wxStaticText* add_label_ = nullptr;
    wxStaticText* missing_ = nullptr;
    wxStaticText* help_ = nullptr;

    int current_file_ = -1;
    BibEntry* selected_ = nullptr;
    BibEntry* shown_ = nullptr;
    const BibEntry* referenced_ = nullptr;
    std::string current_type_;
    bool editing_ = false;
    bool close_cancelled_ = false;
    std::string list_help_;
    unsigned cite_window_ = 0;
    std::string cite_service_;
};
