/*
 * Asks for and checks the input behind the entry and field commands: a field's text, a new entry,
 * a new key, a new field name. The dialogs share a base that calls TryAccept on OK and closes with
 * the code it returns, or stays open on wxID_NONE. Each constructor builds its controls and passes
 * them to Finish, which adds the buttons and sets the size. Creating or renaming an entry changes
 * the records in FileTable before the dialog closes, while the field dialogs keep their result for
 * the caller to fetch.
 */
#include "apps/refkeep/entry_dialogs.h"

#include <strings.h>
#include <wx/button.h>
#include <wx/sizer.h>
#include <wx/stattext.h>

#include "apps/refkeep/field_rules.h"
#include "apps/refkeep/file_table.h"
#include "apps/refkeep/name_tables.h"
#include "apps/refkeep/report_message.h"
#include "apps/refkeep/user_questions.h"
#include "apps/refkeep/value_rules.h"
#include "apps/refkeep/widgets/tooltips.h"

namespace {

bool same_name(const std::string& a, const std::string& b)
{
    return strcasecmp(a.c_str(), b.c_str()) == 0;
}

int warn(wxWindow* parent, const char* text, const char* caption)
{
    return AskUser(text, caption, wxOK | wxICON_WARNING, parent);
}

// The control has proportion 1 and takes the spare width, while the label keeps its size. The
// caller must add the returned row to another sizer, which then owns it.
wxSizer* labelled(wxWindow* parent, const char* label, wxWindow* control)
{
    auto* row = new wxBoxSizer(wxHORIZONTAL);
    row->Add(new wxStaticText(parent, wxID_ANY, label), 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, 8);
    row->Add(control, 1, wxEXPAND);
    return row;
}

}  // namespace

void AddDialogTips(wxWindow* dialog, std::map<int, std::string> tips)
{
    // emplace leaves an existing key alone, so a dialog that brings its own text for OK or Cancel
    // keeps it.
    tips.emplace(wxID_OK, "Closes the Dialog with accepting changes (shortcut ENTER).");
    tips.emplace(wxID_CANCEL, "Closes the Dialog, forget changes (shortcut ESC).");
    // The lambda takes the map over, so it does not depend on this function's parameter. An empty
    // string stands for a control without a tip.
    AddToolTips(dialog, [tips = std::move(tips)](wxWindow* child) {
        auto it = tips.find(child->GetId());
        return it == tips.end() ? std::string() : it->second;
    });
}

CheckedDialog::~CheckedDialog() { RemoveToolTips(this); }

CheckedDialog::CheckedDialog(wxWindow* parent, const wxString& title)
    : wxDialog(parent, wxID_ANY, title, wxDefaultPosition, wxDefaultSize,
               wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER)
{
    // OK closes the dialog unless its input was refused; an OK that
    // changes nothing closes it as Cancel would.
    Bind(wxEVT_BUTTON, [this](wxCommandEvent&) {
        // This takes the place of wxDialog's own OK handling, so what closes the dialog is
        // TryAccept's answer alone. Cancel is still handled by wxDialog.
        int code = TryAccept();
        if (code != wxID_NONE) EndModal(code);
    }, wxID_OK);
}

// Comes after all controls are made, because SetSizerAndFit computes the size from them and makes
// it the smallest the user can drag to. Spare height goes to the body, not to the buttons.
void CheckedDialog::Finish(wxSizer* body)
{
    auto* all = new wxBoxSizer(wxVERTICAL);
    all->Add(body, 1, wxEXPAND | wxALL, 10);
    all->Add(CreateStdDialogButtonSizer(wxOK | wxCANCEL), 0, wxEXPAND | wxALL, 10);
    SetSizerAndFit(all);
}

// ---- FIELD ----------------------------------------------------------

FieldDialog::FieldDialog(wxWindow* parent, const std::string& field, const wxString& value)
    : CheckedDialog(parent, "Editing Field")
{
    auto* body = new wxBoxSizer(wxVERTICAL);
    body->Add(new wxStaticText(this, 10, wxString::FromUTF8(field)), 0, wxBOTTOM, 6);
    // The id 4 links the box to its tip below.
    edit_ = new wxTextCtrl(this, 4, value, wxDefaultPosition, wxSize(480, 240), wxTE_MULTILINE);
    body->Add(edit_, 1, wxEXPAND);
    Finish(body);
    AddDialogTips(this, {{4, "The field content. Edit it and press [OK] button."}});
}

// ---- NEWENTRY -------------------------------------------------------

NewEntryDialog::NewEntryDialog(wxWindow* parent, int current_file, const BibEntry* selected,
                               const BibEntry* shown)
    : CheckedDialog(parent, "Creating New Bibliography Entry"), current_file_(current_file), shown_(shown)
{
    file_choice_ = new wxChoice(this, 3);
    // files_ maps a place in the choice to an index in FileTable, since read-only files are left
    // out. With files 0, 1 and 2 and file 1 read-only it holds 0 and 2, and if file 2 is current,
    // chosen becomes 1. A read-only current file leaves the first choice selected.
    for (int i = 0; i < FileCount(); ++i) {
        if (FileTable[static_cast<size_t>(i)]->read_only) continue;
        files_.push_back(i);
        file_choice_->Append(wxString::FromUTF8(FileTable[static_cast<size_t>(i)]->base_name));
    }
    int chosen = 0;
    for (size_t k = 0; k < files_.size(); ++k)
        if (files_[k] == current_file) chosen = static_cast<int>(k);
    if (!files_.empty()) file_choice_->SetSelection(chosen);
    key_ = new wxTextCtrl(this, 4, "");
    key_->SetMaxLength(63);
    types_ = new wxChoice(this, 5);
    for (int i = kFirstEntryType; i < TypeCount(); ++i) types_->Append(wxString::FromUTF8(TypeName(i)));
    // The choice begins at kFirstEntryType, so that offset comes off the type's number. A type
    // before it gives a negative number and selects nothing; without a selected entry the first
    // type is preset.
    int type = selected ? selected->type - kFirstEntryType : 0;
    if (type >= 0 && type < static_cast<int>(types_->GetCount())) types_->SetSelection(type);
    crossref_ = new wxCheckBox(this, 6, "Create `cross&ref'");
    // The new entry would refer to the shown one, so there must be one, and it must have no
    // crossref itself, since BibTeX does not support nested references.
    crossref_->Enable(shown && !FindField(*shown, FieldIndex("crossref")));

    auto* body = new wxBoxSizer(wxVERTICAL);
    body->Add(labelled(this, "BIB-file:", file_choice_), 0, wxEXPAND | wxBOTTOM, 6);
    body->Add(labelled(this, "Key:", key_), 0, wxEXPAND | wxBOTTOM, 6);
    body->Add(labelled(this, "Type:", types_), 0, wxEXPAND | wxBOTTOM, 6);
    body->Add(crossref_);
    Finish(body);
    // The key is what the user types first; the file and the type have
    // their choices made already.
    key_->SetFocus();
}

// Checks the key, the file and duplicates before creating anything, so refused input leaves the
// file as it was and the dialog open for a correction.
int NewEntryDialog::TryAccept()
{
    const char* caption = "Adding New Entry";
    if (files_.empty()) return wxID_CANCEL;
    std::string key = key_->GetValue().utf8_string().substr(0, 63);
    if (!IsValidKey(key)) {
        if (AskUser("The key includes invalid characters.\nWe will remove them from key and continue.",
                    caption, wxOK | wxCANCEL | wxICON_QUESTION, this) != wxOK)
            return wxID_NONE;
        StripKeyChars(key);
        key_->ChangeValue(wxString::FromUTF8(key));
    }
    if (key.empty()) {
        warn(this, "Please enter key of the new bibliography entry.", caption);
        return wxID_NONE;
    }
    bool with_crossref = crossref_->IsEnabled() && crossref_->GetValue();
    // A crossref joins entries of one file, so the new entry then goes into the current file,
    // whatever the choice shows.
    int target = with_crossref ? current_file_
                               : FileIndexByBaseName(file_choice_->GetStringSelection().utf8_string());
    if (target < 0 || target >= FileCount()) {
        warn(this, "I can't locate selected bibliography file.", caption);
        return wxID_NONE;
    }
    BibFile& file = *FileTable[static_cast<size_t>(target)];
    if (EntryWithKey(file, key)) {
        warn(this, "Specified Key is already present in the BIB file.", caption);
        return wxID_NONE;
    }
    // A key that is already in the target file is refused above, but one in another file is left
    // to the user. One question covers all the other files, hence the break.
    for (int i = 0; i < FileCount(); ++i) {
        if (i == target || !EntryWithKey(*FileTable[static_cast<size_t>(i)], key)) continue;
        if (AskUser("Specified Key is already present in another BIB files.\nAre you shure that you "
                    "want to add duplication in your BIB-File ?",
                    caption, wxYES_NO | wxICON_QUESTION, this) != wxYES)
            return wxID_NONE;
        break;
    }
    std::string type = types_->GetStringSelection().utf8_string();
    // The crossref template carries its two closing NULs, so the length is given: 10 characters
    // and 2 NULs make 12. Without it the string would end at the first NUL.
    std::string lines = with_crossref ? std::string("crossref=*\0\0", 12) : TypeTemplate(type);
    BibEntry* entry = NewEntryFromTemplate(file, key.c_str(), type.c_str(), lines.c_str(), 0);
    if (!entry) return wxID_NONE;
    // The crossref is the template's only line and so the first field; it gets the key of the
    // shown entry.
    if (with_crossref && !entry->fields.empty()) entry->fields[0].value = shown_->key;
    target_file_ = target;
    created_ = entry;
    return wxID_OK;
}

// ---- RENENTRY -------------------------------------------------------

RenameEntryDialog::RenameEntryDialog(wxWindow* parent, int current_file, BibEntry* entry)
    : CheckedDialog(parent, "Renaming Entry"), current_file_(current_file), entry_(entry)
{
    auto* old_key = new wxTextCtrl(this, 4, wxString::FromUTF8(entry->key), wxDefaultPosition,
                                   wxSize(240, -1), wxTE_READONLY);
    new_key_ = new wxTextCtrl(this, 5, wxString::FromUTF8(entry->key));
    new_key_->SetMaxLength(63);
    auto* body = new wxBoxSizer(wxVERTICAL);
    body->Add(labelled(this, "Old key:", old_key), 0, wxEXPAND | wxBOTTOM, 6);
    body->Add(labelled(this, "New key:", new_key_), 0, wxEXPAND);
    Finish(body);
}

int RenameEntryDialog::TryAccept()
{
    const char* caption = "Renaming Entry";
    std::string key = new_key_->GetValue().utf8_string().substr(0, 63);
    if (!IsValidKey(key)) {
        // Unlike in NewEntryDialog, the dialog stays open after cleaning, so the user sees the new
        // key and confirms it with another OK.
        if (AskUser("The key includes invalid characters.\nWe will remove them from key and continue.",
                    caption, wxOK | wxCANCEL | wxICON_QUESTION, this) == wxOK) {
            StripKeyChars(key);
            new_key_->ChangeValue(wxString::FromUTF8(key));
        }
        return wxID_NONE;
    }
    if (key.empty()) {
        warn(this, "Please enter new key for the bibliography entry.", caption);
        return wxID_NONE;
    }
    // An unchanged key ends as Cancel, so RenameEntry does not mark the file modified. The test
    // comes before the search for duplicates, which would find the entry itself.
    if (key == entry_->key) return wxID_CANCEL;
    if (current_file_ >= 0 && EntryWithKey(*FileTable[static_cast<size_t>(current_file_)], key)) {
        warn(this, "Specified New Key is already present in the BIB file.", caption);
        return wxID_NONE;
    }
    for (int i = 0; i < FileCount(); ++i) {
        if (i == current_file_ || !EntryWithKey(*FileTable[static_cast<size_t>(i)], key)) continue;
        if (AskUser("Specified New Key is already present in another BIB files.\nAre you shure that "
                    "you want to add duplication in your BIB-File ?",
                    caption, wxYES_NO | wxICON_QUESTION, this) != wxYES)
            return wxID_NONE;
        break;
    }
    if (current_file_ < 0) {
        ReportMessage("Warning: ", "Cur.File was resetted");
    } else {
        ReportMessage("Fix crossref's on the entry: ", entry_->key.c_str());
        BibFile& file = *FileTable[static_cast<size_t>(current_file_)];
        int crossref = FieldIndex("crossref");
        // Entries that refer to this one stand before it, so the loop ends on reaching it. It must
        // run before the key is replaced, because it compares with the old one: when "knuth84"
        // becomes "knuth1984", an earlier crossref to "Knuth84" is set to "knuth1984" too.
        for (auto& e : file.entries) {
            if (e.get() == entry_) break;
            for (BibField& f : e->fields) {
                if (f.name != crossref) continue;
                ReportMessage("crossref= ", f.value.c_str());
                if (same_name(f.value, entry_->key)) f.value = key;
                break;
            }
        }
    }
    entry_->key = key;
    return wxID_OK;
}

// ---- RENFIELD -------------------------------------------------------

RenameFieldDialog::RenameFieldDialog(wxWindow* parent, const std::string& old_name,
                                     const wxArrayString& choices, const wxString& start,
                                     std::vector<std::string> shown_names)
    : CheckedDialog(parent, "Renaming Field"), shown_names_(std::move(shown_names))
{
    auto* old_box = new wxTextCtrl(this, 4, wxString::FromUTF8(old_name), wxDefaultPosition,
                                   wxSize(200, -1), wxTE_READONLY);
    name_ = new wxComboBox(this, 5, start, wxDefaultPosition, wxDefaultSize, choices);
    auto* body = new wxBoxSizer(wxVERTICAL);
    body->Add(labelled(this, "Old name:", old_box), 0, wxEXPAND | wxBOTTOM, 6);
    body->Add(labelled(this, "New name:", name_), 0, wxEXPAND);
    Finish(body);
}

// Accepts a name that no row has. The list includes the field's present name and case is ignored,
// so going from "year" to "Year" is refused as well. The result stays in new_name_ until
// RenameField puts it on the row.
int RenameFieldDialog::TryAccept()
{
    const char* caption = "Renaming Field";
    std::string name = name_->GetValue().utf8_string().substr(0, 63);
    if (!IsValidKey(name)) {
        if (AskUser("Specified field key includes wrong characters.\nWe will remove them from key and continue.",
                    caption, wxOK | wxCANCEL | wxICON_QUESTION, this) == wxOK) {
            StripKeyChars(name);
            name_->SetValue(wxString::FromUTF8(name));
        }
        return wxID_NONE;
    }
    if (name.empty()) {
        warn(this, "Field key is undefined.\nPlease enter key name or choose some standard value in list of combo box.",
             caption);
        return wxID_NONE;
    }
    for (const std::string& shown : shown_names_) {
        if (same_name(shown, name)) {
            warn(this, "Field with specified key is already exists.", caption);
            return wxID_NONE;
        }
    }
    new_name_ = name;
    return wxID_OK;
}
