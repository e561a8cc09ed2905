/*
 * Lets the user view, edit, add and delete the string definitions of loaded .bib files, or pick
 * one to insert in a field. StringsDialogFile selects what Fill lists and which file the editing
 * methods work on. Keys and buttons arrive at one button handler; StringEditDialog writes new and
 * edited values straight into the BibFile, and after a change the list is refilled and the panel
 * told which file it was. A group preselected for a field is temporary: Insert and Cancel put the
 * earlier choice back.
 */
#include "apps/refkeep/strings_dialog.h"

#include <strings.h>
#include <wx/accel.h>
#include <wx/button.h>
#include <wx/sizer.h>
#include <wx/stattext.h>

#include "apps/refkeep/entry_panel.h"
#include "apps/refkeep/file_table.h"
#include "apps/refkeep/refkeep_ini.h"
#include "apps/refkeep/report_message.h"
#include "apps/refkeep/user_questions.h"
#include "apps/refkeep/value_display.h"
#include "apps/refkeep/value_rules.h"
#include "apps/refkeep/widgets/plx_button.h"
#include "apps/refkeep/widgets/tooltips.h"

// 0 and up is an index into FileTable, -1 means all files, and lower values are string groups from
// the INI. It outlives the dialog, so the next one can open on the same choice.
int StringsDialogFile = -1;

namespace {

bool same_string_name(const std::string& a, const std::string& b)
{
    return strcasecmp(a.c_str(), b.c_str()) == 0;
}

wxString line_of(const std::string& name, const std::string& stored)
{
    return wxString::FromUTF8(name + " = " + DisplayValue(stored));
}

}  // namespace

StringsDialog::StringsDialog(EntryPanel* panel, const std::string& field)
    : wxDialog(panel, wxID_ANY, "Editing Strings", wxDefaultPosition, wxDefaultSize,
               wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER),
      panel_(panel), from_field_(!field.empty())
{
    ReportMessage("WARNING: Strings: ", "Initialize");
    if (FileCount() == 1) StringsDialogFile = 0;
    if (StringsDialogFile >= FileCount()) StringsDialogFile = -1;

    chooser_ = new wxChoice(this, 3);
    std::vector<std::string> groups = IniSectionKeys("String");
    // The chooser shows the groups, then "*All Files*", then the files, and group_count_ counts
    // the first two parts. Chooser line minus group_count_ gives StringsDialogFile: with 2 groups
    // it is 3, so the groups are -3 and -2, all files -1 and the first file 0.
    group_count_ = static_cast<int>(groups.size()) + 1;
    int preselected = -1;
    for (size_t i = 0; i < groups.size(); ++i) {
        chooser_->Append(wxString::FromUTF8(groups[i]));
        // For the field "journal" the group key "*journal*" matches, whatever the case of its
        // letters.
        if (from_field_ && same_string_name(groups[i], "*" + field + "*")) preselected = static_cast<int>(i);
    }
    chooser_->Append("*All Files*");
    for (const auto& f : FileTable) chooser_->Append(wxString::FromUTF8(f->base_name));
    if (preselected >= 0) {
        saved_file_ = StringsDialogFile;
        StringsDialogFile = preselected - group_count_;
    }
    chooser_->SetSelection(StringsDialogFile + group_count_);

    // Sorting makes list positions differ from those in file->strings, so a selection is turned
    // back into a string by name.
    list_ = new wxListBox(this, 4, wxDefaultPosition, wxSize(420, 260), 0, nullptr, wxLB_SORT | wxLB_SINGLE);
    auto* buttons = new wxBoxSizer(wxHORIZONTAL);
    for (auto [id, face] : {std::pair{5, "BEditEntry"}, std::pair{7, "BNewEntry"},
                            std::pair{6, "BDeleteEntry"}, std::pair{8, "BCopy"}})
        buttons->Add(new PLXButton(this, id, face, wxDefaultPosition, wxSize(30, 30)), 0, wxRIGHT, 4);
    buttons->AddStretchSpacer();
    buttons->Add(new wxButton(this, wxID_CANCEL, "Close"));
    FindWindow(8)->Enable(from_field_);

    auto* all = new wxBoxSizer(wxVERTICAL);
    all->Add(chooser_, 0, wxEXPAND | wxALL, 8);
    all->Add(list_, 1, wxEXPAND | wxLEFT | wxRIGHT, 8);
    all->Add(buttons, 0, wxEXPAND | wxALL, 8);
    SetSizerAndFit(all);
    AddDialogTips(this, {{3, "Choose BIB-file in which you want to edit Strings."},
                         {4, "List of strings defined in the currently selected BIB-file."},
                         {5, "Edit the currently selected string (Alt+E)."},
                         {7, "Add new string (Alt+A)."},
                         {6, "Remove the currently selected string (Alt+D)."},
                         {8, "Insert into the currently edited field reference on the currently selected string (Enter)."},
                         {wxID_CANCEL, "Closes the Dialog."}});

    chooser_->Bind(wxEVT_CHOICE, [this](wxCommandEvent& e) { ChooseFile(e.GetSelection()); });
    list_->Bind(wxEVT_LISTBOX_DCLICK, [this](wxCommandEvent&) { if (Insert()) EndModal(wxID_OK); });
    // The keys of the buttons: Alt+E edit, Alt+A add, Alt+D delete, Enter
    // insert.
    wxAcceleratorEntry keys[] = {{wxACCEL_ALT, 'E', 5}, {wxACCEL_ALT, 'A', 7}, {wxACCEL_ALT, 'D', 6},
                                 {wxACCEL_NORMAL, WXK_RETURN, 8}};
    SetAcceleratorTable(wxAcceleratorTable(4, keys));
    Bind(wxEVT_CLOSE_WINDOW, [this](wxCloseEvent& e) {
        Cancel();
        e.Skip();
    });
    // Accelerators arrive as menu events with the button ids and are sent on as button events.
    // They go to the dialog, not through the button, so a disabled button does not stop them;
    // Insert, SelectedString and AddString therefore test their own conditions.
    Bind(wxEVT_MENU, [this](wxCommandEvent& e) {
        wxCommandEvent button(wxEVT_BUTTON, e.GetId());
        ProcessWindowEvent(button);
    });
    Bind(wxEVT_BUTTON, [this](wxCommandEvent& e) {
        switch (e.GetId()) {
        case 5: EditSelected(); break;
        case 6: DeleteSelected(); break;
        case 7: AddString(); break;
        case 8:
            if (Insert()) EndModal(wxID_OK);
            break;
        case wxID_CANCEL: Cancel(); EndModal(wxID_CANCEL); break;
        default: e.Skip();
        }
    });
    Fill();
}

StringsDialog::~StringsDialog() { RemoveToolTips(this); }

// False for a group or for all files: a change needs one definite file to go into.
bool StringsDialog::CanEdit() const
{
    return StringsDialogFile >= 0 && StringsDialogFile < FileCount() &&
           !FileTable[static_cast<size_t>(StringsDialogFile)]->read_only;
}

void StringsDialog::Fill()
{
    list_->Clear();
    if (StringsDialogFile < -1) {
        std::string group = chooser_->GetString(static_cast<unsigned>(StringsDialogFile + group_count_)).utf8_string();
        // The group's key in [String] has as its value the name of the section that holds the
        // strings.
        std::string section = IniText("String", group.c_str(), "", 64);
        for (const std::string& line : IniSectionLines(section.c_str(), 4096)) {
            size_t eq = line.find('=');
            // "jan=January" is shown as "jan = January", the form line_of gives, so Insert can cut
            // the name at the first blank in both.
            list_->Append(wxString::FromUTF8(eq == std::string::npos ? line
                                                                    : line.substr(0, eq) + " = " + line.substr(eq + 1)));
        }
    } else {
        for (int i = 0; i < FileCount(); ++i) {
            if (StringsDialogFile >= 0 && i != StringsDialogFile) continue;
            for (const auto& s : FileTable[static_cast<size_t>(i)]->strings) list_->Append(line_of(s->name, s->value));
        }
    }
    if (!list_->IsEmpty()) list_->SetSelection(0);
    // ChooseFile may have moved to a read-only file or a group, so the buttons are set again on
    // every fill.
    for (int id : {5, 6, 7}) FindWindow(id)->Enable(CanEdit());
}

void StringsDialog::ChooseFile(int chooser_line)
{
    int chosen = chooser_line - group_count_;
    if (chosen == StringsDialogFile) return;
    StringsDialogFile = chosen;
    Fill();
}

// The result belongs to file->strings and is valid until that entry is erased. Callers test the
// returned pointer, not `file`, which stays set when the name is not found.
BibString* StringsDialog::SelectedString(BibFile*& file)
{
    file = nullptr;
    if (!CanEdit() || list_->GetSelection() == wxNOT_FOUND) return nullptr;
    file = FileTable[static_cast<size_t>(StringsDialogFile)].get();
    std::string line = list_->GetStringSelection().utf8_string();
    std::string name = line.substr(0, line.find(' '));
    for (auto& s : file->strings)
        if (same_string_name(s->name, name)) return s.get();
    ReportMessage("INTERNAL-ERROR: Can't locate string key: ", name.c_str());
    return nullptr;
}

bool StringsDialog::Insert()
{
    // CanEdit is not asked here: a reference can also be taken from a group, from all files or
    // from a read-only file.
    if (!from_field_ || list_->GetSelection() == wxNOT_FOUND) return false;
    std::string line = list_->GetStringSelection().utf8_string();
    reference_ = std::string(1, MacroOpen) + line.substr(0, line.find(' ')) + MacroClose;
    if (saved_file_ != kNothingSaved) StringsDialogFile = saved_file_;
    return true;
}

void StringsDialog::EditSelected()
{
    BibFile* file = nullptr;
    BibString* string = SelectedString(file);
    if (!string) return;
    StringEditDialog dialog(this, *file, string);
    // An unchanged value comes back as wxID_CANCEL, so the file is not marked modified.
    if (RunModal(dialog) != wxID_OK) return;
    changed_ = true;
    Fill();
    panel_->SetModified(StringsDialogFile);
}

void StringsDialog::DeleteSelected()
{
    BibFile* file = nullptr;
    BibString* string = SelectedString(file);
    if (!string) return;
    // Compared by address, so exactly the selected entry goes. It is freed here; `string` must not
    // be used afterwards.
    std::erase_if(file->strings, [&](const auto& s) { return s.get() == string; });
    changed_ = true;
    Fill();
    panel_->SetModified(StringsDialogFile);
}

void StringsDialog::AddString()
{
    if (!CanEdit()) return;
    StringEditDialog dialog(this, *FileTable[static_cast<size_t>(StringsDialogFile)], nullptr);
    if (RunModal(dialog) != wxID_OK) return;
    changed_ = true;
    Fill();
    panel_->SetModified(StringsDialogFile);
}

void StringsDialog::Cancel()
{
    if (saved_file_ != kNothingSaved) StringsDialogFile = saved_file_;
}

// ---- NSTRING --------------------------------------------------------

StringEditDialog::StringEditDialog(wxWindow* parent, BibFile& file, BibString* string)
    : CheckedDialog(parent, string ? "Editing the String Entry" : "Creating New String Entry"),
      file_(file), string_(string)
{
    key_ = new wxTextCtrl(this, 4, string ? wxString::FromUTF8(string->name) : wxString());
    key_->SetMaxLength(63);
    // An existing string keeps its key; TryAccept then neither reads nor checks this field.
    key_->Enable(!string);
    value_ = new wxTextCtrl(this, 5, string ? wxString::FromUTF8(DisplayValue(string->value)) : wxString(),
                            wxDefaultPosition, wxSize(360, -1));
    auto* body = new wxFlexGridSizer(2, 6, 8);
    body->AddGrowableCol(1);
    body->Add(new wxStaticText(this, wxID_ANY, "Key:"), 0, wxALIGN_CENTER_VERTICAL);
    body->Add(key_, 1, wxEXPAND);
    body->Add(new wxStaticText(this, wxID_ANY, "Value:"), 0, wxALIGN_CENTER_VERTICAL);
    body->Add(value_, 1, wxEXPAND);
    Finish(body);
}

// Gives wxID_NONE when the input is refused, wxID_CANCEL when an existing value is unchanged and
// wxID_OK after writing. file_ and string_ stay untouched until the checks have passed.
int StringEditDialog::TryAccept()
{
    const char* caption = "Editing Strings";
    std::string value = StoredValue(value_->GetValue().utf8_string().substr(0, 4095));
    // Compared in stored form, as string_->value is; the displayed text may differ from it.
    if (string_ && value == string_->value) return wxID_CANCEL;
    std::string key;
    if (!string_) {
        key = key_->GetValue().utf8_string().substr(0, 63);
        if (!IsValidKey(key)) {
            if (AskUser("String  key includes invalid characters.\nWe will remove them and continue.",
                        caption, wxOK | wxCANCEL | wxICON_WARNING, this) != wxOK)
                return wxID_NONE;
            StripKeyChars(key);
            key_->ChangeValue(wxString::FromUTF8(key));
        }
        // Tested after the stripping, which may leave an empty key.
        if (key.empty()) {
            AskUser("Please enter key for new string.", caption, wxOK | wxICON_WARNING, this);
            key_->SetFocus();
            return wxID_NONE;
        }
        for (const auto& s : file_.strings) {
            // Case is ignored: "Jan" is refused when "jan" exists.
            if (!same_string_name(s->name, key)) continue;
            AskUser("String with the same key is already defined in this BIB-file.\nPlease choose "
                    "another key or use edit function to modify the string",
                    caption, wxOK | wxICON_WARNING, this);
            return wxID_NONE;
        }
    }
    if (const char* problem = CheckValueSyntax(value)) {
        AskUser(wxString("Wrong string syntax:\n\n") + problem + "\n\nFix the problem to continue.",
                caption, wxOK | wxICON_WARNING, this);
        return wxID_NONE;
    }
    if (string_) {
        string_->value = value;
    } else {
        // Each string is its own allocation, so adding one moves no BibString that others point
        // to.
        file_.strings.push_back(std::make_unique<BibString>(BibString{key, value}));
    }
    return wxID_OK;
}
