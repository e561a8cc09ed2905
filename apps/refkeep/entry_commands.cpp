// The commands of the main window: dispatch, saving, committing an edited
// entry, field rows, and creating, deleting and renaming entries.
#include <strings.h>
#include <wx/msgdlg.h>

#include <algorithm>
#include <cstdio>

#include "apps/refkeep/bib_loader.h"
#include "apps/refkeep/bib_writer.h"
#include "apps/refkeep/entry_dialogs.h"
#include "apps/refkeep/entry_panel.h"
#include "apps/refkeep/file_dialogs.h"
#include "apps/refkeep/strings_dialog.h"
#include "apps/refkeep/field_rules.h"
#include "apps/refkeep/file_lock.h"
#include "apps/refkeep/file_table.h"
#include "apps/refkeep/hand_over.h"
#include "apps/refkeep/name_tables.h"
#include "apps/refkeep/new_bibliography.h"
#include "apps/refkeep/refkeep_command.h"
#include "apps/refkeep/report_message.h"
#include "apps/refkeep/user_questions.h"
#include "apps/refkeep/value_display.h"
#include "apps/refkeep/value_rules.h"
#include "apps/refkeep/widgets/chroma_static.h"
#include "apps/refkeep/widgets/plx_button.h"

namespace {

// Field names and keys match whatever their letter case, as in BibTeX: "Title" and "TITLE" name
// one field.
bool same_name_nocase(const std::string& a, const std::string& b)
{
    return strcasecmp(a.c_str(), b.c_str()) == 0;
}

int warn_user(const wxString& text, const char* caption, wxWindow* parent)
{
    return AskUser(text, caption, wxOK | wxICON_WARNING, parent);
}

}  // namespace

// Runs the command behind an id, whether it comes from a control or from the panel's own methods,
// as Save and DeleteEntry do. Several ids depend on the mode: outside editing they act on the
// entry, during it on a field row. from_close matters to kIdSave alone, and an unknown id does
// nothing.
void EntryPanel::Command(int id, bool from_close)
{
    // The row is the distance from the base id: 203 is the value box of row 3, and with 16 rows
    // the range ends at 215.
    if (id >= kIdFieldValue && id < kIdFieldValue + kFieldRows) {
        ShowHelp(FieldHelpText(RowName(id - kIdFieldValue)));
        return;
    }
    if (id >= kIdFieldDelete && id < kIdFieldDelete + kFieldRows) {
        DeleteField(id - kIdFieldDelete);
        return;
    }
    switch (id) {
    case kIdCite:
    case kIdCiteButton: Cite(); break;
    case kIdEscape:
    case kIdCommitLeave:
    case kIdCommit: Commit(); break;
    case kIdEntryList: ShowSelection(); break;
    case kIdTypeList: TypeChanged(false); break;
    // During editing this opens the focused field in a larger box. Otherwise it starts editing,
    // which needs a shown entry in a writable file. current_file_ is tested before it serves as an
    // index, since it is -1 when there is no current file.
    case kIdEditEntry:
        if (editing_) {
            LargeFieldEditor();
        } else if (current_file_ >= 0 && shown_ && !FileTable[static_cast<size_t>(current_file_)]->read_only) {
            SwitchMode();
            types_->SetFocus();
            FindWindow(kIdEditEntry)->Disable();
        }
        break;
    // During editing the focused field is meant, and without a focused row nothing happens, so
    // this command can't remove the entry in the middle of an edit.
    case kIdDeleteEntry:
        if (!editing_) {
            DeleteEntry();
        } else if (FocusedRow() >= 0) {
            DeleteField(FocusedRow());
        }
        break;
    case kIdNewEntry:
        if (!editing_) {
            NewEntry();
        } else {
            ReportMessage("Adding Field", nullptr);
            AddField();
        }
        break;
    case kIdSave: Save(true, from_close); break;
    case kIdSilentSave: Save(false, false); break;
    case kIdAddFieldList:
        ShowHelp("To add new field into the entry enter key name (or select from list any standard "
                 "key name) and then press Alt+A keystroke");
        break;
    case kIdAddField: AddField(); break;
    case kIdRenameEntry:
        if (editing_) RenameField();
        else RenameEntry();
        break;
    case kIdRefill: RefillList(); break;
    case kIdStrings: InsertStringReference(); break;
    case kIdPreamble: {
        ReportMessage("WARNING: Calls ", "Preamble Editor");
        PreambleDialog dialog(this);
        RunModal(dialog);
        break;
    }
    case kIdLoadState: {
        if (current_file_ >= 0) MessagesDialogFile = current_file_;
        MessagesDialog dialog(this, -1);
        RunModal(dialog);
        break;
    }
    case kIdAbout: ShowAboutBox(this); break;
    default: break;
    }
}

// ---- citations ------------------------------------------------------

void EntryPanel::Cite()
{
    // Needs a shown entry and a window to cite into. With a service name the text goes out as a
    // DDE command and the method ends there, so the citation is not passed a second time through
    // the window.
    if (!shown_ || !cite_window_) return;
    std::string text = CitationText(shown_->key);
    if (!cite_service_.empty()) {
        ReportMessage("Pass* ", text.c_str());
        DDE_Execute(cite_service_, "CommandLine", text);
        return;
    }
    ReportMessage("Pass: ", text.c_str());
    if (!SendToWindow(cite_window_, kCitationAtom, text)) {
        // Its program has ended, or no window of this session has the handle.
        char detail[64];
        std::snprintf(detail, sizeof detail, "%u: no running program has that window", cite_window_);
        ReportMessage("ERROR: Can't pass the citation to window ", detail);
    }
}

// ---- saving ---------------------------------------------------------

void EntryPanel::Save(bool ask, bool from_close)
{
    // A save on closing answers through close_cancelled_. It is cleared first so that an earlier
    // cancel does not linger, and set again below when the user backs out of a question or a file
    // could not be saved.
    if (from_close) close_cancelled_ = false;
    std::vector<BibFile*> modified;
    for (const auto& f : FileTable)
        if (f->modification_count) modified.push_back(f.get());
    if (modified.empty()) {
        if (ask) AskUser("There is no modified Bib-files", "Save Bibliography File", wxOK, this);
        return;
    }
    if (ask) {
        wxString text = "There are modified Bib-files:\n\n";
        for (BibFile* f : modified) text += wxString::FromUTF8(f->path) + "\n";
        text += "\nDo you want to save them ?";
        // Cancel is offered on closing because No then means going on without saving: No leaves
        // close_cancelled_ false, Cancel sets it.
        long style = wxYES_NO | wxICON_QUESTION | (from_close ? wxCANCEL : 0);
        int answer = AskUser(text, "Save Bibliography File - Question", style, this);
        if (answer == wxCANCEL) close_cancelled_ = true;
        if (answer != wxYES) return;
    }
    wxString failures;
    bool reloaded = false;
    for (BibFile* f : modified) {
        std::string failure;
        bool over_changes = false;
        // Another program wrote the file meanwhile: the user decides, and
        // a silent save leaves it alone (reported) until then.
        if (ChangedOnDisk(*f)) {
            const DiskChangeAnswer answer =
                ask || from_close ? AskAboutDiskChange(wxString::FromUTF8(f->path), this) : DiskChangeAnswer::kCancel;
            if (answer == DiskChangeAnswer::kCancel) {
                ReportMessage("WARNING: Changed on disk by another program, not saved: ", f->path.c_str());
                if (from_close) close_cancelled_ = true;
                continue;
            }
            // A successful reload destroys the record f points to, so the loop must go on without
            // touching f again. After a failed one the old record and its edits are still there.
            if (answer == DiskChangeAnswer::kReload) {
                if (ReloadFile(f, &failure)) reloaded = true;
                else failures += wxString::FromUTF8(failure) + "\n";
                continue;
            }
            if (answer == DiskChangeAnswer::kSaveElsewhere) {
                const std::string copy = AskCopyPath(wxString::FromUTF8(f->path), this).utf8_string();
                // An empty path means the user backed out, which calls off a close. After a
                // successful copy a close may go on although the record still counts as modified,
                // since the edits are in the copy.
                if (copy.empty()) {
                    if (from_close) close_cancelled_ = true;
                } else if (SaveBibFileCopy(*f, copy, &failure)) {
                    ReportMessage("INFO: The changes were saved to ", copy.c_str());
                } else {
                    failures += wxString::FromUTF8(failure) + "\n";
                }
                continue;
            }
            over_changes = true;
        }
        // The lock is let go before the write and taken again afterwards, even if the save failed.
        // A file that had no lock before gets none now.
        bool had_lock = f->lock_fd >= 0;
        f->CloseLock();
        if (!SaveBibFile(*f, &failure, over_changes)) failures += wxString::FromUTF8(failure) + "\n";
        if (!had_lock) continue;
        // The saved file is a new file under the old name: lock it again.
        f->lock_fd = LockBibFile(f->path);
        // A failed relock does not undo the save. lock_fd stays negative, so the next save finds
        // had_lock false and does not try to lock.
        if (f->lock_fd < 0) {
            wxString text = wxString::Format("File: `%s'\n%s", wxString::FromUTF8(f->path),
                                             wxString::FromUTF8(LastErrorText()));
            AskUser(text, "ReLocking BIB file", wxOK | wxICON_ERROR, this);
            ReportMessage("ERROR: ", text.utf8_string().c_str());
        }
    }
    // ReloadFile cleared shown_ and selected_, so the list is filled again, once for all reloaded
    // files.
    if (reloaded) Command(kIdRefill);
    if (failures.empty()) {
        // No failure does not mean that everything was written: a conflict put off or a copy saved
        // elsewhere leaves its file modified. The Save button is disabled only when no file has
        // changes left.
        if (std::none_of(FileTable.begin(), FileTable.end(), [](const auto& f) { return f->modification_count; }))
            FindWindow(kIdSave)->Disable();
        return;
    }
    // The edits are still only here: the window stays open, and the user
    // reads why they are not on the disk (a silent save leaves that to the
    // reports, and to the next save the user asks for).
    if (from_close) close_cancelled_ = true;
    if (ask)
        AskUser("The modified Bib-files were not all saved:\n\n" + failures +
                    "\nThe changes are kept in the window; make room on the disk and save again.",
                "Save Bibliography File", wxOK | wxICON_ERROR, this);
}

// Reads a file again in place of its record, as the user chose the disk's
// text over the edits; the lock stays with the file.
bool EntryPanel::ReloadFile(BibFile* file, std::string* failure)
{
    // The record is looked up by address to reach the slot that owns it. The disk's text is read
    // into a separate record first, so a failed load leaves the old one in place.
    auto place = std::find_if(FileTable.begin(), FileTable.end(), [&](const auto& f) { return f.get() == file; });
    std::unique_ptr<BibFile> fresh = LoadBibFile(file->path, failure);
    if (!fresh) return false;
    ReportMessage("INFO: Reloaded from the disk: ", file->path.c_str());
    fresh->used = file->used;
    // Swapping hands the open lock to the new record without leaving the same descriptor in both.
    std::swap(fresh->lock_fd, file->lock_fd);
    // A text that reads with errors becomes read-only, and Commit, DeleteEntry and RenameEntry
    // refuse to change such a file. With no edits to protect, the lock is given up.
    if (fresh->error_count && !fresh->read_only) {
        fresh->read_only = 1;
        fresh->loaded_with_errors = 1;
        fresh->CloseLock();
    }
    // Both pointers may refer to entries of the old record, which the assignment below destroys,
    // so they are cleared first. The caller's pointer to the file is dead after it too.
    shown_ = selected_ = nullptr;
    *place = std::move(fresh);
    return true;
}

// ---- committing -----------------------------------------------------

void EntryPanel::Commit()
{
    // Ends an edit in stages: count the changes, ask, build a new entry from the rows, and replace
    // the old one only if each row passed. Yes takes the changes, No drops them and leaves
    // editing, Cancel returns with the rows as they are. Outside editing this just switches the
    // mode.
    if (current_file_ < 0 || FileTable[static_cast<size_t>(current_file_)]->read_only) return;
    if (!editing_ || !shown_) {
        SwitchMode();
        if (editing_) types_->SetFocus();
        else list_->SetFocus();
        return;
    }
    BibFile& file = *FileTable[static_cast<size_t>(current_file_)];
    std::string type_name = types_->GetStringSelection().utf8_string();
    // Without a selected type the old one stays. A negative index counts as no change, so it can't
    // get into the record.
    int new_type = type_name.empty() ? shown_->type : TypeIndex(type_name.c_str());
    bool type_changed = new_type >= 0 && new_type != shown_->type;
    int added = 0, modified = 0, own = 0;
    // Used rows stand without gaps from the top, which DeleteField preserves, so the first unused
    // one ends the loop. A disabled remove button marks a value inherited through crossref. Such
    // rows are skipped, or the inherited value would be written into this entry as its own.
    for (int i = 0; i < kFieldRows && rows_[i].used; ++i) {
        if (!rows_[i].remove->IsEnabled()) continue;
        ++own;
        const BibField* field = nullptr;
        for (const BibField& f : shown_->fields)
            if (same_name_nocase(FieldName(f.name), RowName(i))) {
                field = &f;
                break;
            }
        if (!field) ++added;
        else if (field->value != RowValue(i)) ++modified;
    }
    // Fields beyond the rows were never shown: they are kept as they are,
    // not counted as removed.
    size_t shown_fields = std::min(shown_->fields.size(), static_cast<size_t>(kFieldRows));
    // Of the own rows, own - added match an old field; the old fields left over were removed. With
    // 5 fields shown, 2 deleted and 1 added, own is 4 and added is 1, so removed is 5 + 1 - 4 = 2.
    // A renamed field counts as one added and one removed.
    int removed = static_cast<int>(shown_fields) + added - own;
    bool fields_changed = added || modified || removed;

    // Starting from No lets an edit without changes leave the mode without a question.
    int answer = wxNO;
    if (type_changed || fields_changed) {
        wxString text = wxString::Format(
            "There are changes in this entry:\n\n\tmodified type: \t%s\n\tadded fields: \t%d\n"
            "\tmodified fields: \t%d\n\tremoved fields: \t%d\n\nDo you want to accept these changes ?",
            type_changed ? "YES" : "NO", added, modified, removed);
        answer = AskUser(text, "Commit of Bibliography Entry - Question",
                         wxYES_NO | wxCANCEL | wxICON_QUESTION, this);
    }
    if (answer == wxCANCEL) return;
    // Yes can only come from the question, so with the fields unchanged it must be the type that
    // differs, and new_type is a valid index.
    if (answer == wxYES && !fields_changed) {
        shown_->type = new_type;
        SetModified(current_file_);
    } else if (answer == wxYES) {
        // A bad row does not stop the loop, so each wrong field gets its own warning in one go.
        // The record is untouched until all rows have passed, and after a failure the user is
        // still editing.
        bool failed = false;
        BibEntry entry{type_changed ? new_type : shown_->type, shown_->key, {}};
        for (int i = 0; i < kFieldRows && rows_[i].used; ++i) {
            if (!rows_[i].remove->IsEnabled()) continue;
            std::string value = RowValue(i);
            if (const char* problem = CheckValueSyntax(value)) {
                wxString text = wxString::Format(
                    "Wrong syntax of value in the field: `%s':\n\n%s\n\nIn this reason modification of "
                    "entire entry can't be accepted.\nFix an error and try again.",
                    wxString::FromUTF8(RowName(i)), problem);
                warn_user(text, "Commit of Bibliography Entry - Question", this);
                failed = true;
                continue;
            }
            int name = FieldIndex(RowName(i).c_str());
            if (name < 0) {
                ReportMessage("ERROR: Field Table full at adding field: ", RowName(i).c_str());
                failed = true;
                continue;
            }
            entry.fields.push_back({name, value});
        }
        if (failed) return;
        // The new entry holds only what the rows gave. Of 18 fields the last 2 had no row and are
        // copied here, behind the edited ones; without this a commit would drop them.
        entry.fields.insert(entry.fields.end(), shown_->fields.begin() + static_cast<long>(shown_fields),
                             shown_->fields.end());
        // The position itself is not used; it proves that shown_ still belongs to this file before
        // the record is written through it.
        int position = EntryPosition(file, shown_);
        if (position < 0) {
            ReportMessage("ERROR: Can't locate our entry inside BIB-file data", nullptr);
        } else {
            // The record stays the one the file's text was read into, so
            // that a save writes the edit in the entry's own place.
            *shown_ = std::move(entry);
            SetModified(current_file_);
        }
    }
    SwitchMode();
    list_->SetFocus();
}

// ---- field rows -----------------------------------------------------

void EntryPanel::AddField()
{
    // The name is cut to 63 bytes, then cleaned if the user agrees, and only then tested for being
    // empty, since cleaning may leave nothing.
    std::string name = add_list_->GetValue().utf8_string().substr(0, 63);
    if (!IsValidKey(name)) {
        if (AskUser("Specified field key includes wrong characters.\nWe will remove them from key and continue.",
                    "Adding New Field", wxOK | wxCANCEL | wxICON_QUESTION, this) != wxOK)
            return;
        StripKeyChars(name);
        add_list_->SetValue(wxString::FromUTF8(name));
    }
    if (name.empty()) {
        warn_user("Field key is undefined.\nPlease enter key name or choose some standard value in list of combo box.",
             "Adding New Field", this);
        return;
    }
    ReportMessage("Adding field: ", name.c_str());
    int used = UsedRows();
    int match = -1;
    for (int i = 0; i < used; ++i)
        if (same_name_nocase(RowName(i), name)) match = i;
    // This comes before the limit on rows, so an inherited field can be made the entry's own even
    // when all 16 rows are in use.
    if (match >= 0) {
        if (referenced_ && !rows_[match].remove->IsEnabled()) {
            // The inherited value becomes the entry's own starting value.
            rows_[match].value->Enable();
            rows_[match].remove->Enable();
            LayoutAddFieldRow(used - 1);
        } else {
            warn_user("Field with specified key is already exists.", "Adding New Field", this);
        }
        return;
    }
    if (used >= kFieldRows) {
        warn_user("Sorry, you can't add more fields because of limitation", "Adding New Field", this);
        return;
    }
    // Rows count from 0, so the first free row has the index used. The entry itself gets the field
    // when Commit accepts it.
    SetRow(used, name, "", true, true, true);
    LayoutAddFieldRow(used);
    PlaceHelpLine();
}

// Takes a field off the form; the entry changes at Commit. If the referenced entry has the same
// field, the row stays and falls back to the inherited value, disabled, which is the state
// AddField can turn into an own field again.
void EntryPanel::DeleteField(int row)
{
    if (row < 0 || row >= kFieldRows || !rows_[row].used) return;
    std::string name = RowName(row);
    const BibField* inherited = nullptr;
    if (referenced_)
        for (const BibField& f : referenced_->fields)
            if (same_name_nocase(FieldName(f.name), name)) {
                inherited = &f;
                break;
            }
    if (inherited) {
        // The focus moves away first, because a disabled box can't take the user's keys.
        if (wxWindow::FindFocus() == rows_[row].value) types_->SetFocus();
        // stored takes the raw value, the box its display form, and filled the text as the box
        // gives it back. ChangeValue sends no text event, unlike SetValue.
        rows_[row].stored = inherited->value;
        rows_[row].value->ChangeValue(wxString::FromUTF8(DisplayValue(inherited->value)));
        rows_[row].filled = rows_[row].value->GetValue();
        rows_[row].value->Disable();
        rows_[row].remove->Disable();
        add_list_->Append(wxString::FromUTF8(name));
        return;
    }
    add_list_->SetValue(wxString::FromUTF8(name));
    ReportMessage("WARNING, removing the field: ", name.c_str());
    int used = UsedRows();
    // Closes the gap by moving each lower row up, with its edited text and its enabled state. With
    // 6 rows used and row 2 deleted, rows 3 to 5 move to 2 to 4, row 5 is hidden, and the last
    // used row is 4, which is used - 2.
    for (int i = row; i + 1 < used; ++i) {
        FieldRow& to = rows_[i];
        const FieldRow& from = rows_[i + 1];
        to.stored = from.stored;
        to.label->SetLabel(from.label->GetLabel());
        to.filled = from.filled;
        to.value->ChangeValue(from.value->GetValue());
        to.value->Enable(from.value->IsEnabled());
        to.remove->Enable(from.remove->IsEnabled());
        to.remove->Show(from.remove->IsShown());
    }
    HideRow(used - 1);
    LayoutAddFieldRow(used - 2);
    PlaceHelpLine();
}

// The larger box works on the row's text, not on the entry, so Commit still compares and checks
// the result. The selection is noted before the dialog opens and put back afterwards, after Cancel
// as well.
void EntryPanel::LargeFieldEditor()
{
    int row = FocusedRow();
    if (row < 0) return;
    long from = 0, to = 0;
    rows_[row].value->GetSelection(&from, &to);
    FieldDialog dialog(this, RowName(row), rows_[row].value->GetValue());
    if (RunModal(dialog) == wxID_OK) {
        rows_[row].value->ChangeValue(dialog.Text());
    }
    rows_[row].value->SetFocus();
    rows_[row].value->SetSelection(from, to);
}

// The dialog opens in either mode, but its result is used only when a row had the focus. The
// reference then replaces the selection noted before the dialog took the focus; if from equals to,
// it goes in at the cursor.
void EntryPanel::InsertStringReference()
{
    int row = editing_ ? FocusedRow() : -1;
    long from = 0, to = 0;
    std::string field;
    if (row >= 0) {
        rows_[row].value->GetSelection(&from, &to);
        char detail[64];
        std::snprintf(detail, sizeof detail, "%d: %ld..%ld", row, from, to);
        ReportMessage("Saved Selection - ", detail);
        field = RowName(row);
    }
    StringsDialog dialog(this, field);
    int result = RunModal(dialog);
    if (row < 0) return;
    wxTextCtrl* value = rows_[row].value;
    value->SetFocus();
    value->SetSelection(from, to);
    if (result == wxID_OK && !dialog.Reference().empty())
        value->Replace(from, to, wxString::FromUTF8(DisplayValue(dialog.Reference())));
}

// Only the row's label changes here. Commit finds fields by name, so it sees the old one removed
// and the new one added with the row's value. The dialog gets the names of all used rows to refuse
// one that is taken.
void EntryPanel::RenameField()
{
    int row = FocusedRow();
    if (row < 0) return;
    std::vector<std::string> shown_names;
    for (int i = 0; i < UsedRows(); ++i) shown_names.push_back(RowName(i));
    wxArrayString choices = add_list_->GetStrings();
    RenameFieldDialog dialog(this, RowName(row), choices, add_list_->GetValue(), shown_names);
    if (RunModal(dialog) == wxID_OK) rows_[row].label->SetLabel(wxString::FromUTF8(dialog.NewName()));
    rows_[row].value->SetFocus();
    LayoutAddFieldRow(UsedRows() - 1);
}

// ---- entries --------------------------------------------------------

void EntryPanel::NewEntry()
{
    // The constructor collects the writable files, so the dialog can be asked for one before it is
    // shown.
    NewEntryDialog dialog(this, current_file_, selected_, shown_);
    if (!dialog.HasEditableFile()) {
        // The entry needs a file: the user may start one here.
        const std::string made = ChooseNewBibliography(this, "There is no editable BIB-file.", "Adding New Entry",
                                                       BibliographyBeside(BasePath));
        if (made.empty()) return;
        // The command names the present files as well as the new one. The second NewEntry builds
        // its own dialog, as this one's file list is older than the command, and it runs only if a
        // writable file now exists, so the question does not come up again by itself.
        std::string command;
        for (const auto& file : FileTable) command += QuotedToken(file->path) + " ";
        ApplyCommand(command + QuotedToken(made), this);
        if (std::any_of(FileTable.begin(), FileTable.end(), [](const auto& file) { return !file->read_only; }))
            NewEntry();
        return;
    }
    if (RunModal(dialog) != wxID_OK) return;
    int file_index = dialog.TargetFile();
    const BibFile& file = *FileTable[static_cast<size_t>(file_index)];
    // The dialog has already put the entry into the file; the list still needs its line. Append
    // returns where the line landed, which in a sorted list need not be the end.
    int line = list_->Append(wxString::FromUTF8(EntryListLine(*dialog.Created(), file)));
    list_->SetSelection(line);
    SetModified(file_index);
    SwitchMode();
    types_->SetFocus();
}

// Removes the shown entry from its file unless an earlier entry refers to it. Each refusal returns
// before anything has changed.
void EntryPanel::DeleteEntry()
{
    if (current_file_ >= 0 && FileTable[static_cast<size_t>(current_file_)]->read_only) return;
    if (!shown_ || current_file_ < 0) {
        ReportMessage("DELETEENTRY: ", "There is no current entry");
        return;
    }
    BibFile& file = *FileTable[static_cast<size_t>(current_file_)];
    ReportMessage("Delete Entry: ", shown_->key.c_str());
    int position = EntryPosition(file, shown_);
    if (position < 0) {
        ReportMessage("DELETEENTRY: ", "Current entry not found.");
        return;
    }
    int crossref = FieldIndex("crossref");
    std::string referrers;
    // BibTeX wants an entry named in a crossref to stand after those that refer to it, so the
    // search covers the entries before this one. RenameEntryDialog relies on the same order.
    for (int i = 0; i < position; ++i) {
        const BibField* f = FindField(*file.entries[static_cast<size_t>(i)], crossref);
        if (f && same_name_nocase(f->value, shown_->key)) {
            if (!referrers.empty()) referrers += ", ";
            referrers += "`" + file.entries[static_cast<size_t>(i)]->key + "'";
        }
    }
    if (!referrers.empty()) {
        wxString text = wxString::Format(
            "The entry `%s' can't be removed, because following entries:\n\n%s.\n\nrefer it in `crossref' field.",
            wxString::FromUTF8(shown_->key), wxString::FromUTF8(referrers));
        warn_user(text, "Removing Bibliography Entry", this);
        return;
    }
    int line = list_->GetSelection();
    // Erasing ends the entry's life, so both pointers are cleared at once; the messages that
    // needed its key come earlier.
    file.entries.erase(file.entries.begin() + position);
    shown_ = selected_ = nullptr;
    if (line != wxNOT_FOUND) {
        list_->Delete(static_cast<unsigned>(line));
        int count = static_cast<int>(list_->GetCount());
        if (count > 0) list_->SetSelection(line < count ? line : count - 1);
    }
    SetModified(current_file_);
    // SetModified needs the index, so it is cleared only now. Selecting a line from code sends no
    // event, so the command is called to show the new entry.
    current_file_ = -1;
    Command(kIdEntryList);
}

// The dialog changes the key and the crossrefs to it; this method brings the list up to date. The
// line shows the entry's data, so the old one is deleted and a new one appended, and shown_ is
// cleared only after EntryListLine has used it.
void EntryPanel::RenameEntry()
{
    if (current_file_ >= 0 && FileTable[static_cast<size_t>(current_file_)]->read_only) return;
    if (!shown_ || current_file_ < 0) {
        ReportMessage("RENAMEENTRY: ", "There is no current entry");
        return;
    }
    ReportMessage("Rename Entry: ", shown_->key.c_str());
    RenameEntryDialog dialog(this, current_file_, shown_);
    if (RunModal(dialog) != wxID_OK) return;
    int line = list_->GetSelection();
    if (line != wxNOT_FOUND) list_->Delete(static_cast<unsigned>(line));
    const BibFile& file = *FileTable[static_cast<size_t>(current_file_)];
    list_->SetSelection(list_->Append(wxString::FromUTF8(EntryListLine(*shown_, file))));
    SetModified(current_file_);
    shown_ = nullptr;
    Command(kIdEntryList);
}
