/*
 * Shows the bibliography entries of the loaded files in a sorted list and the fields of the
 * selected entry as rows beside it, for viewing or for editing. Control events are mostly turned
 * into Command() calls with the control's id, while ShowSelection() parses the selected line back
 * into a file and an entry and hands them to ShowEntryRows(). The state that ties the methods
 * together is editing_, shown_ (the entry the rows hold) and current_type_. Rows are refilled when
 * the selected entry differs from shown_, so code that needs a refill of the same entry first sets
 * shown_ to null. Positions are chained: the rows hang below the type list and beside the entry
 * list, and the help text goes below the last used row.
 */
#include "apps/refkeep/entry_panel.h"

#include <strings.h>

#include "apps/refkeep/field_rules.h"
#include "apps/refkeep/file_table.h"
#include "apps/refkeep/name_tables.h"
#include "apps/refkeep/report_message.h"
#include "apps/refkeep/value_display.h"
#include "apps/refkeep/widgets/chroma_static.h"
#include "apps/refkeep/widgets/plx_button.h"
#include "apps/refkeep/widgets/tooltips.h"

namespace {

const char* kListHelp =
    "<Entry List> Mode Accelerators:\n"
    "\tAlt+E\tEdit an Entry (also ESC) - comes to <Entry Editing> mode,\n"
    "\tAlt+A\tAdd New Entry\n\tAlt+D\tDelete an Entry\n\tAlt+N\tRename an Entry\n"
    "\tAlt+S\tEdit Strings\n\tAlt+P\tEdit Preamble\n\tAlt+B\tSave Modified BIB files\n"
    "\tEnter\tInsert proper \\cite command into your document.";

// The buttons of the top row, left to right, with their faces.
struct TopButton {
    int id;
    const char* face;
};
// CreateControls() and OnSize() both walk this table, so its order is the order on screen and a
// new line here is created and placed without further code.
const TopButton kTopButtons[] = {
    {kIdSave, "BSaveAll"},         {kIdNewEntry, "BNewEntry"},     {kIdRenameEntry, "BRenameEntry"},
    {kIdDeleteEntry, "BDeleteEntry"}, {kIdCiteButton, "Bcite"},    {kIdStrings, "BEditStrings"},
    {kIdPreamble, "BEditPreamble"}, {kIdEditEntry, "BEditEntry"},  {kIdCommit, "BCommitEntry"},
};

// The tooltips of the controls whose texts do not come from the INI.
const char* fixed_tooltip(int id)
{
    switch (id) {
    case kIdEntryList: return "Sorted List of Bibliography Entries";
    case kIdNewEntry: return "Adds New Bibliography Entry (Alt+A)";
    case kIdSave: return "Saves All Modified Bib-files (Alt+B)";
    case kIdDeleteEntry: return "Removes the Currently Selected Bibliography Entry (Alt+D)";
    case kIdRenameEntry: return "Renames the Currently Selected Bibliography Entry (Alt+N)";
    case kIdEditEntry: return "Edit the Currently Selected Bibliography Entry (Alt+E, ESC)";
    case kIdCiteButton: return "Inserts `\\cite' command into the currently edited (La)TeX file (ENTER)";
    case kIdStrings: return "Edit/Insert Strings [Abbreviations] (Alt+S).";
    case kIdPreamble: return "Edit Preamble (Alt+P).";
    case kIdAbout: return "About Pellix Refkeep.";
    case kIdLoadState: return "Show error/warning messages of loading current BIB file (Alt+M).";
    case kIdCommit: return "Commit Changes of currently edited entry";
    case kIdAddFieldList: return "Enter (or choose one) key for a new field";
    case kIdAddField: return "Add new field to the Entry with specified key (Alt+A)";
    default: return "";
    }
}

constexpr int kButtonSize = 30;
// A delete button starts 2 below the top of its row and is 24 high, so it ends at 26 and leaves a
// gap of 2 before the next row.
constexpr int kRowHeight = 28;
constexpr int kMargin = 8;

}  // namespace

EntryPanel::EntryPanel(wxWindow* parent) : wxPanel(parent, wxID_ANY)
{
    // This must come first: the rest of the constructor uses the member pointers and FindWindow()
    // results without null checks.
    CreateControls();
    list_help_ = kListHelp;
    for (int i = 0; i < kFieldRows; ++i) HideRow(i);
    for (wxWindow* w : {static_cast<wxWindow*>(add_list_), FindWindow(kIdAddField),
                        static_cast<wxWindow*>(add_label_), static_cast<wxWindow*>(missing_),
                        static_cast<wxWindow*>(help_)})
        w->Hide();
    FindWindow(kIdCommit)->Disable();
    // The callback reads the row's label, current_type_ and editing_ at the time it runs, so its
    // text follows the entry and the mode.
    AddToolTips(this, [this](wxWindow* child) -> std::string {
        int id = child->GetId();
        // A row control's id is its base plus the row number, so kIdFieldDelete + 3 belongs to row
        // 3; the three ranges must not overlap each other or the fixed ids.
        if (id >= kIdFieldDelete && id < kIdFieldDelete + kFieldRows)
            return DeleteTooltip(RowName(id - kIdFieldDelete));
        if (id >= kIdFieldValue && id < kIdFieldValue + kFieldRows)
            return ValueTooltip(RowName(id - kIdFieldValue));
        if (id >= kIdFieldLabel && id < kIdFieldLabel + kFieldRows)
            return LabelTooltip(current_type_, RowName(id - kIdFieldLabel));
        if (id == kIdTypeList) return TypeTooltip(current_type_);
        if (id == kIdEditEntry && editing_) return "Close Entry editting mode (shortcut: ESC)";
        return fixed_tooltip(id);
    });
    if (FileCount() > 0) ShowFileLabel(*FileTable.back());
    // Saving stays disabled until SetModified() reports a change, and citing until ShowSelection()
    // finds a citation target set.
    FindWindow(kIdSave)->Disable();
    FindWindow(kIdCiteButton)->Disable();
    // The size handler is bound last because OnSize() dereferences controls that must exist by
    // then.
    Bind(wxEVT_SIZE, &EntryPanel::OnSize, this);
}

// The tooltip callback captures this panel, so it is removed before the panel goes.
EntryPanel::~EntryPanel() { RemoveToolTips(this); }

// Creates the controls as children of the panel, which destroys them with itself; the member
// pointers do not own them.
void EntryPanel::CreateControls()
{
    for (const TopButton& b : kTopButtons)
        new PLXButton(this, b.id, b.face, wxDefaultPosition, wxSize(kButtonSize, kButtonSize));
    new PLXButton(this, kIdLoadState, "BNormal", wxDefaultPosition, wxSize(kButtonSize, kButtonSize));
    new PLXButton(this, kIdAbout, "BAbout", wxDefaultPosition, wxSize(kButtonSize, kButtonSize));
    // With wxLB_SORT a line's position says nothing about the entry's place in its file, which is
    // why ShowSelection() works from the line's text.
    list_ = new wxListBox(this, kIdEntryList, wxDefaultPosition, wxDefaultSize, 0, nullptr,
                          wxLB_SORT | wxLB_SINGLE | wxLB_NEEDED_SB);
    file_label_ = new wxStaticText(this, kIdFileLabel, "", wxDefaultPosition, wxDefaultSize,
                                   wxST_ELLIPSIZE_START);
    types_ = new wxChoice(this, kIdTypeList);
    for (int i = 0; i < kFieldRows; ++i) {
        rows_[i].label = new ChromaStatic(this, kIdFieldLabel + i, "");
        rows_[i].value = new wxTextCtrl(this, kIdFieldValue + i, "");
        rows_[i].remove = new PLXButton(this, kIdFieldDelete + i, "BDeleteField",
                                        wxDefaultPosition, wxSize(24, 24));
        // Focus events do not propagate to the parent window, so the handler is bound on the
        // control itself, unlike the one button handler bound on the panel below.
        rows_[i].value->Bind(wxEVT_SET_FOCUS, &EntryPanel::OnFocus, this);
    }
    add_list_ = new wxComboBox(this, kIdAddFieldList, "", wxDefaultPosition, wxSize(160, -1));
    new PLXButton(this, kIdAddField, "BNewField", wxDefaultPosition, wxSize(24, 24));
    add_label_ = new wxStaticText(this, kIdAddFieldLabel, "Add &Field:");
    missing_ = new wxStaticText(this, kIdMissingLine, "There are missed mandatory fields: ...");
    help_ = new wxStaticText(this, kIdHelpLine, kListHelp);

    types_->Bind(wxEVT_SET_FOCUS, &EntryPanel::OnFocus, this);
    add_list_->Bind(wxEVT_SET_FOCUS, &EntryPanel::OnFocus, this);
    types_->Bind(wxEVT_CHOICE, [this](wxCommandEvent&) { Command(kIdTypeList); });
    list_->Bind(wxEVT_LISTBOX, [this](wxCommandEvent&) { Command(kIdEntryList); });
    // The list box takes Enter itself as its row's activation, before the
    // frame's accelerators see it; Enter there still cites, as the key does
    // everywhere else in the entry list mode.
    // A double click activates the row while its second press is handled,
    // before the list's own double-click event; Enter activates it while
    // the key is handled, and no mouse event comes before. So a press marks
    // the activation that comes with it, until the button's release, or
    // until the events at hand are handled should the release go elsewhere.
    const auto pressed = [this](wxMouseEvent& e) {
        list_pressed_ = true;
        // Clears the mark even if the release never reaches the list, as when the button is let go
        // over another window; otherwise a later Enter would pass for a double click.
        CallAfter([this] { list_pressed_ = false; });
        // Skipping lets the list box do its own selecting with the press.
        e.Skip();
    };
    list_->Bind(wxEVT_LEFT_DOWN, pressed);
    list_->Bind(wxEVT_LEFT_DCLICK, pressed);
    list_->Bind(wxEVT_LEFT_UP, [this](wxMouseEvent& e) {
        list_pressed_ = false;
        e.Skip();
    });
    list_->Bind(wxEVT_LISTBOX_DCLICK, [this](wxCommandEvent&) {
        const bool by_key = !list_pressed_;
        // Alt+Enter edits, as the frame's table says; once the list is
        // done with the key, for the edit mode hides it. Whether Alt was
        // held is read from the events that came before the key, not from
        // the keyboard, which may have let go of Alt by now.
        if (by_key && alt_.Held()) return CallAfter([this] { Command(kIdEditEntry); });
        // Enter cites, while a double click merely repeats the selection command.
        Command(by_key ? kIdCite : kIdEntryList);
    });
    // Button events are command events and travel up from the children, so this one binding serves
    // the top row, the delete buttons and the add button alike.
    Bind(wxEVT_BUTTON, &EntryPanel::OnButton, this);
}

void EntryPanel::OnButton(wxCommandEvent& event) { Command(event.GetId()); }

void EntryPanel::OnFocus(wxFocusEvent& event)
{
    event.Skip();
    int id = event.GetId();
    // Gaining focus is not a choice, so the type list gets its help text without going through the
    // command that a real choice sends.
    if (id == kIdTypeList) TypeChanged(true);
    else Command(id);
}

// ---- layout ---------------------------------------------------------

void EntryPanel::OnSize(wxSizeEvent& event)
{
    event.Skip();
    wxSize client = GetClientSize();
    int x = 4;
    for (const TopButton& b : kTopButtons) {
        FindWindow(b.id)->SetSize(x, 4, kButtonSize, kButtonSize);
        x += kButtonSize + 2;
    }
    // The about button sits one unit past the right edge, the load-state
    // button right before it.
    wxWindow* about = FindWindow(kIdAbout);
    about->SetSize(client.x - kButtonSize + 1, 4, kButtonSize, kButtonSize);
    // With a client width of 800 the about button starts at 771 and this one at 741, so the two
    // touch.
    FindWindow(kIdLoadState)->SetSize(client.x - 2 * kButtonSize + 1, 4, kButtonSize, kButtonSize);
    // The label fills the space between the top row and the load-state button. Nine buttons bring
    // x to 292, so at a width of 800 it starts at 300, is 440 wide and ends just short of 741.
    file_label_->SetSize(x + 8, 12, client.x - 2 * kButtonSize - x - 8, -1);
    // The list takes a third of the width but never less than 160.
    int list_width = std::max(160, client.x / 3);
    list_->SetSize(4, 40, list_width, std::max(40, client.y - 40 - kMargin));
    types_->SetSize(list_width + 12, 40, 200, -1);
    // This comes after the list and the type list are sized, since the rows are placed from their
    // rectangles.
    PlaceRows();
}

void EntryPanel::PlaceRows()
{
    wxSize client = GetClientSize();
    int left = list_->GetRect().GetRight() + 8;
    int y = types_->GetRect().GetBottom() + 6;
    // Hidden rows are placed too, so a row that comes into use later needs no layout of its own.
    for (int i = 0; i < kFieldRows; ++i) {
        FieldRow& r = rows_[i];
        r.label->SetSize(left, y + 5, 110, -1);
        // The delete button sits at the right edge like the about button;
        // the value stretches up to it.
        int remove_left = client.x - 24 + 1;
        r.remove->SetSize(remove_left, y + 2, 24, 24);
        // The value ends 4 before the delete button. At a width of 800 the list is 266 wide, left
        // is 277 and remove_left is 777, so the value starts at 391 and is 382 wide. The minimum
        // of 40 keeps the width positive in a narrow window.
        r.value->SetSize(left + 114, y + 2, std::max(40, remove_left - 4 - (left + 114)), -1);
        y += kRowHeight;
    }
    int last = UsedRows() - 1;
    // The add-field controls hang below the last used row, so they must follow once the rows have
    // moved.
    if (editing_) LayoutAddFieldRow(last);
    PlaceHelpLine();
}

void EntryPanel::PlaceHelpLine()
{
    wxSize client = GetClientSize();
    int last = UsedRows() - 1;
    // The 32 keeps a strip free below the last used row, or below the type list when there are no
    // rows.
    int top = (last >= 0 ? rows_[last].remove->GetRect().GetBottom() : types_->GetRect().GetBottom()) + 32;
    int left = list_->GetRect().GetRight() + 8;
    // Wrapping at -1 sets no width limit, so the height measured next comes from the line breaks
    // in the text itself.
    help_->Wrap(-1);
    int height = help_->GetBestSize().y;
    int bottom = client.y - kMargin;
    // The text sits at the bottom or is hidden rather than overlap the rows. With bottom at 592,
    // top at 400 and a height of 150 there is room for it, and it starts at 442.
    if (bottom - top >= height) {
        help_->SetSize(left, bottom - height, client.x - kMargin - left, height);
        help_->Show();
    } else {
        help_->Hide();
    }
}

// ---- selection display ----------------------------------------------

int EntryPanel::UsedRows() const
{
    // Rows are filled from 0 without gaps and the rest are hidden, so the first unused row ends
    // the count.
    int n = 0;
    while (n < kFieldRows && rows_[n].used) ++n;
    return n;
}

// The label is the one place a row's field name is kept, so changing its text changes the name
// that the other methods see.
std::string EntryPanel::RowName(int i) const { return rows_[i].label->GetLabel().utf8_string(); }

std::string EntryPanel::RowValue(int i) const
{
    const FieldRow& r = rows_[i];
    // A value the user has not edited keeps its bytes: the one-line edit
    // shows line ends as blanks, and a commit must not re-encode or join
    // the lines of a value nobody touched.
    wxString shown = r.value->GetValue();
    if (shown == r.filled) return r.stored;
    // The limit counts bytes of the UTF-8 text, not characters, and is applied before the
    // conversion to the stored form.
    return StoredValue(shown.utf8_string().substr(0, 10239));
}

// Fills one row and records both the stored value and its displayed form, the pair RowValue()
// needs to tell an edited value from an untouched one.
void EntryPanel::SetRow(int i, const std::string& name, const std::string& stored,
                        bool value_enabled, bool remove_shown, bool remove_enabled)
{
    FieldRow& r = rows_[i];
    r.used = true;
    r.stored = stored;
    r.label->SetLabel(wxString::FromUTF8(name));
    r.label->Show();
    // ChangeValue() sends no text event, so filling a row does not look like typing.
    r.value->ChangeValue(wxString::FromUTF8(DisplayValue(stored)));
    // The text is read back from the control because the control may alter what it is given;
    // comparing with the original string could then make an untouched value look edited.
    r.filled = r.value->GetValue();
    r.value->Enable(value_enabled);
    r.value->Show();
    // In edit mode a disabled delete button also marks an inherited row, and LayoutAddFieldRow()
    // reads it that way.
    r.remove->Enable(remove_enabled);
    r.remove->Show(remove_shown);
}

void EntryPanel::HideRow(int i)
{
    FieldRow& r = rows_[i];
    r.used = false;
    r.stored.clear();
    r.filled.clear();
    r.label->SetLabel("");
    r.label->Hide();
    r.value->ChangeValue("");
    r.value->Hide();
    r.remove->Hide();
}

void EntryPanel::ShowFileLabel(const BibFile& file)
{
    std::string text = file.path;
    if (file.read_only) text += "  ----- READ ONLY -----";
    file_label_->SetLabel(wxString::FromUTF8(text));
    // Errors outrank warnings: a file with 2 errors and 5 warnings gets the error face.
    const char* face = file.error_count ? "BErrors" : file.warning_count ? "BWarnings" : "BNormal";
    FindWindow(kIdLoadState)->SetLabel(face);
}

// Brings the panel in line with the list's selected line. A line that cannot be traced to a loaded
// file leaves the rows as they were; one whose key is not found in its file empties them.
void EntryPanel::ShowSelection()
{
    int line = list_->GetSelection();
    if (line == wxNOT_FOUND) {
        for (int id : {kIdEditEntry, kIdDeleteEntry, kIdRenameEntry, kIdTypeList, kIdCiteButton})
            FindWindow(id)->Disable();
        list_->Enable(!editing_);
        // No entry is shown any more: the rows must not keep one that may
        // have been deleted.
        for (int i = 0; i < kFieldRows; ++i) HideRow(i);
        // With shown_ null, the next entry selected counts as new and its rows are filled.
        shown_ = selected_ = nullptr;
        referenced_ = nullptr;
        if (FileCount() > 0) {
            FindWindow(kIdNewEntry)->Enable(!editing_);
            ShowFileLabel(*FileTable.front());
            ShowHelp("There is BIB file with no entries.\nPress Alt+A to add your first bibliography entry.");
        } else {
            FindWindow(kIdNewEntry)->Disable();
            file_label_->SetLabel("There is no loaded BIB file.");
            ShowHelp("There is no loaded BIB file.\nPlease close the program and recall it with propoer parameters.");
        }
        return;
    }
    // The key runs to the first blank and the file's base name stands in the first parentheses
    // after it. A line such as "knuth84 (tex)" gives the key "knuth84" and the name "tex". Any
    // change to what EntryListLine() writes must keep to this form.
    std::string text = list_->GetString(static_cast<unsigned>(line)).utf8_string();
    if (text.size() >= 256) return;
    std::string key = text.substr(0, text.find(' '));
    size_t open = text.find('(', key.size());
    size_t close = open == std::string::npos ? open : text.find(')', open);
    if (close == std::string::npos) return;
    int file_index = FileIndexByBaseName(text.substr(open + 1, close - open - 1));
    if (file_index < 0) return;
    BibFile& file = *FileTable[static_cast<size_t>(file_index)];
    ShowFileLabel(file);

    current_file_ = -1;
    selected_ = nullptr;
    for (const auto& e : file.entries) {
        // The key is compared with case, and the first match wins, so of two entries with the same
        // key in one file the earlier is shown.
        if (e->key == key) {
            current_file_ = file_index;
            selected_ = e.get();
            break;
        }
    }
    // Selecting the entry already shown leaves its rows alone, along with any text typed into
    // them.
    if (selected_ != shown_) ShowEntryRows(selected_, file);
    // In edit mode the help line belongs to the focused field or type, so it is not overwritten
    // here.
    if (!editing_ && help_->GetLabel().utf8_string() != list_help_) ShowHelp(list_help_);
    if (cite_window_) FindWindow(kIdCiteButton)->Enable();
}

// Fills the rows with the entry's own fields, then with those it inherits through crossref, and
// sets the controls for the current mode. A null entry leaves no row in use.
void EntryPanel::ShowEntryRows(BibEntry* entry, const BibFile& file)
{
    referenced_ = nullptr;
    int row = 0;
    if (entry) {
        current_type_ = TypeName(entry->type);
        types_->SetStringSelection(wxString::FromUTF8(current_type_));
        int crossref = FieldIndex("crossref");
        int position = EntryPosition(file, entry);
        for (const BibField& f : entry->fields) {
            if (row >= kFieldRows) break;
            bool is_crossref = f.name == crossref;
            bool found = false;
            if (is_crossref) {
                // Only an entry after this one can be inherited from, as
                // BibTeX itself requires.
                for (size_t k = static_cast<size_t>(position) + 1; k < file.entries.size(); ++k) {
                    // Keys are matched without regard to case here, and the nearest later match is
                    // taken. For an entry at position 2 the search starts at 3.
                    if (strcasecmp(file.entries[k]->key.c_str(), f.value.c_str()) == 0) {
                        referenced_ = file.entries[k].get();
                        found = true;
                        break;
                    }
                }
            }
            // A crossref value cannot be typed over even in edit mode. Its delete button is hidden
            // while the entry it names is found, and shown when it is not.
            SetRow(row, FieldName(f.name), f.value, !is_crossref && editing_, !found, editing_);
            ++row;
        }
        if (referenced_) {
            for (const BibField& f : referenced_->fields) {
                if (row >= kFieldRows) break;
                // The entry's own field takes precedence: if both have a title and only the
                // referenced one has a year, just the year is added.
                if (FindField(*entry, f.name)) continue;
                // Inherited values belong to the other entry, so they are read-only here, and the
                // disabled delete button marks them as such.
                SetRow(row, FieldName(f.name), f.value, false, true, false);
                ++row;
            }
        }
    }
    types_->Enable(editing_ && entry);
    // Clearing the rest removes what a longer entry left behind and lets UsedRows() stop at the
    // right row.
    for (int i = row; i < kFieldRows; ++i) HideRow(i);
    shown_ = entry;

    bool read_only = file.read_only != 0;
    list_->Enable(!editing_);
    // A read-only file or edit mode disables all four; a new entry is the one action that needs no
    // entry to be selected.
    for (int id : {kIdEditEntry, kIdDeleteEntry, kIdNewEntry, kIdRenameEntry})
        FindWindow(id)->Enable(!editing_ && !read_only && (entry || id == kIdNewEntry));
    FindWindow(kIdCommit)->Enable(editing_);
    if (editing_) {
        LayoutAddFieldRow(row - 1);
    } else {
        for (wxWindow* w : {static_cast<wxWindow*>(add_list_), FindWindow(kIdAddField),
                            static_cast<wxWindow*>(add_label_), static_cast<wxWindow*>(missing_)})
            w->Hide();
        // In edit mode LayoutAddFieldRow() does this colouring itself.
        ColourFieldLabels(current_type_);
    }
    // The help text comes last because its room depends on how many rows are now in use.
    PlaceHelpLine();
}

void EntryPanel::ColourFieldLabels(const std::string& type)
{
    for (int i = 0; i < kFieldRows && rows_[i].used; ++i)
        rows_[i].label->SetColour(FieldLabelColour(type, RowName(i)));
}

// Places the add-field controls below last_row, or below the type list when it is -1, then works
// out from the type and the rows which names to offer and which message to show.
void EntryPanel::LayoutAddFieldRow(int last_row)
{
    wxRect anchor = last_row >= 0 ? rows_[last_row].label->GetRect() : types_->GetRect();
    int y = anchor.GetBottom() + 6;
    int x = anchor.GetLeft();
    add_label_->SetPosition(wxPoint(x, y + 4));
    add_list_->SetPosition(wxPoint(x + add_label_->GetSize().x + 6, y));
    // Half the height difference centres the button on the combo box: for a box 30 high it sits 3
    // lower.
    FindWindow(kIdAddField)->SetPosition(
        wxPoint(add_list_->GetRect().GetRight() + 4, y + (add_list_->GetSize().y - 24) / 2));
    missing_->SetPosition(wxPoint(x, y + add_list_->GetSize().y + 4));
    for (wxWindow* w : {static_cast<wxWindow*>(add_list_), FindWindow(kIdAddField),
                        static_cast<wxWindow*>(add_label_)})
        w->Show(editing_);
    // Hidden first so that a message from an earlier type or entry does not stay when the analysis
    // returns none.
    missing_->Hide();

    // The type is read from the control, not from the entry, so a type chosen but not yet
    // committed already governs the colours and the offered names.
    current_type_ = types_->GetStringSelection().utf8_string();
    ColourFieldLabels(current_type_);
    std::vector<FieldRowState> states;
    for (int i = 0; i <= last_row && i < kFieldRows; ++i)
        states.push_back({RowName(i), !rows_[i].remove->IsEnabled()});
    AddFieldState state = AnalyseFieldRows(current_type_, states);
    add_list_->Clear();
    for (const std::string& name : state.add_list) add_list_->Append(wxString::FromUTF8(name));
    if (!state.edit_text.empty()) add_list_->SetValue(wxString::FromUTF8(state.edit_text));
    if (!state.message.empty()) {
        missing_->SetLabel(wxString::FromUTF8(state.message));
        missing_->Show();
    }
}

void EntryPanel::ShowHelp(const std::string& text)
{
    help_->SetLabel(wxString::FromUTF8(text));
    // A new text may have a different height, so whether it fits and where it starts must be
    // worked out again.
    PlaceHelpLine();
}

void EntryPanel::SwitchMode()
{
    editing_ = !editing_;
    // The entry stays the same but its controls must be enabled or disabled for the new mode, and
    // without this ShowSelection() would skip the refill.
    shown_ = nullptr;
    Command(kIdEntryList);
    SetFocus();
}

void EntryPanel::RefillList()
{
    wxGetTopLevelParent(this)->SetLabel(wxString::FromUTF8(FilesTitle()));
    // With no files loaded the window title is still updated, but the list and the types are left
    // as they are.
    if (FileCount() == 0) return;
    list_->Clear();
    for (const auto& file : FileTable)
        for (const auto& e : file->entries)
            list_->Append(wxString::FromUTF8(EntryListLine(*e, *file)));
    if (!list_->IsEmpty()) list_->SetSelection(0);
    types_->Clear();
    for (int i = kFirstEntryType; i < TypeCount(); ++i) types_->Append(wxString::FromUTF8(TypeName(i)));
    // The type list has just lost its selection and the old entry may be gone, so the rows must be
    // filled afresh even if the same entry is selected again.
    shown_ = nullptr;
    Command(kIdEntryList);
}

void EntryPanel::TypeChanged(bool focus_only)
{
    std::string chosen = types_->GetStringSelection().utf8_string();
    // Choosing the same type again, in whatever case, counts as no change and keeps the add-field
    // controls as they are.
    bool changed = !focus_only && strcasecmp(chosen.c_str(), current_type_.c_str()) != 0;
    if (changed) {
        current_type_ = chosen;
        // The rows keep their values; the label colours, the offered names and the message are
        // redone for the new type.
        LayoutAddFieldRow(UsedRows() - 1);
    }
    if (changed || focus_only) ShowHelp(EntryEditingHelpText(chosen));
}

int EntryPanel::FocusedRow() const
{
    wxWindow* focus = wxWindow::FindFocus();
    for (int i = 0; i < kFieldRows; ++i)
        if (rows_[i].used && focus == rows_[i].value) return i;
    // Focus outside the value edits, for example in the add-field box, gives -1, which must not be
    // passed on to FocusRow().
    return -1;
}

void EntryPanel::FocusRow(int row) { rows_[row].value->SetFocus(); }

void EntryPanel::SetCitationTarget(unsigned window, const std::string& service)
{
    // A window of 0 means there is no target. The cite button is not touched here; ShowSelection()
    // enables it once a window is set.
    cite_window_ = window;
    cite_service_ = service;
}

void EntryPanel::SetModified(int file_index)
{
    // With three files the valid indexes are 0 to 2, so 3 is reported as " 3 out of 0..2". The -1
    // that current_file_ holds when no entry was found is caught here too.
    if (file_index < 0 || file_index >= FileCount()) {
        char detail[64];
        std::snprintf(detail, sizeof detail, " %d out of 0..%d", file_index, FileCount() - 1);
        ReportMessage("SetModified-ERROR - wrong file index ", detail);
        return;
    }
    // This is a count and not a flag, so repeated changes to one file add up.
    ++FileTable[static_cast<size_t>(file_index)]->modification_count;
    FindWindow(kIdSave)->Enable();
}
