/*
 * Lets the user edit a file's preamble, read the messages of its loading and see the about box.
 * The two file dialogs remember their file as an index into FileTable in a global variable, which
 * they pull back into range when they open. A preamble is shown with LF line ends and read back
 * with CR LF, and that second form is what gets compared and stored. Accepting it changes only the
 * BibFile in memory and counts the change through the panel's SetModified; nothing is written to
 * disk here.
 */
#include "apps/refkeep/file_dialogs.h"

#include <wx/aboutdlg.h>
#include <wx/button.h>
#include <wx/sizer.h>

#include "apps/refkeep/entry_panel.h"
#include "apps/refkeep/file_table.h"
#include "apps/refkeep/report_message.h"
#include "apps/refkeep/user_questions.h"
#include "apps/refkeep/value_rules.h"
#include "apps/refkeep/widgets/tooltips.h"

// Both are positions in FileTable and become -1 when a dialog opens with no file loaded, so they
// must be checked before use as an index.
int PreambleDialogFile = 0;
int MessagesDialogFile = 0;

namespace {

// Lines of a text ending at CR, LF or CR LF.
std::vector<std::string> lines_of(const std::string& text)
{
    std::vector<std::string> lines;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find_first_of("\r\n", start);
        if (end == std::string::npos) end = text.size();
        lines.push_back(text.substr(start, end - start));
        start = end;
        // CR LF counts as one end, while two LFs leave an empty line between them. An end at the
        // very end of the text adds no further line: "a\r\nb\r\n" gives just "a" and "b".
        if (start < text.size() && text[start] == '\r') ++start;
        if (start < text.size() && text[start] == '\n') ++start;
    }
    return lines;
}

// The kept preamble as the edit shows it: one line per line.
wxString shown_preamble(const std::string& preamble)
{
    std::string text;
    for (const std::string& line : lines_of(preamble)) text += line + "\n";
    return wxString::FromUTF8(text);
}

}  // namespace

// ---- PREAMBLE -------------------------------------------------------

PreambleDialog::PreambleDialog(EntryPanel* panel) : CheckedDialog(panel, "Editing Preamble"), panel_(panel)
{
    // With an empty table this gives -1, which ShowFile and TryAccept test for.
    if (PreambleDialogFile >= FileCount()) PreambleDialogFile = FileCount() - 1;
    chooser_ = new wxChoice(this, 3);
    for (const auto& f : FileTable) chooser_->Append(wxString::FromUTF8(f->base_name));
    edit_ = new wxTextCtrl(this, 4, "", wxDefaultPosition, wxSize(520, 260), wxTE_MULTILINE | wxTE_DONTWRAP);
    auto* body = new wxBoxSizer(wxVERTICAL);
    body->Add(chooser_, 0, wxEXPAND | wxBOTTOM, 6);
    body->Add(edit_, 1, wxEXPAND);
    Finish(body);
    // The numbers 3 and 4 are the window ids given to the chooser and the edit above and have to
    // change with them.
    AddDialogTips(this, {{3, "Choose BIB-file in which you want to edit Preamble."},
                         {4, "Preamble of the currently selected BIB-file."}});
    chooser_->Bind(wxEVT_CHOICE, [this](wxCommandEvent& e) { ChooseFile(e.GetSelection()); });
    ShowFile();
}

void PreambleDialog::ShowFile()
{
    if (PreambleDialogFile < 0 || PreambleDialogFile >= FileCount()) {
        edit_->ChangeValue("");
        edit_->SetEditable(false);
        return;
    }
    const BibFile& file = *FileTable[static_cast<size_t>(PreambleDialogFile)];
    // Setting the selection from code sends no choice event, so this does not lead back into
    // ChooseFile.
    chooser_->SetSelection(PreambleDialogFile);
    edit_->ChangeValue(shown_preamble(file.preamble));
    // A read-only file can be looked at but not typed into; TryAccept and ChooseFile check the
    // flag again before they store.
    edit_->SetEditable(!file.read_only);
}

std::string PreambleDialog::EditedPreamble() const
{
    std::string text;
    // The limit counts UTF-8 bytes and applies before the CR LF ends are added, so the result can
    // be longer than 8191.
    for (const std::string& line : lines_of(edit_->GetValue().utf8_string().substr(0, 8191)))
        text += line + "\r\n";
    return text;
}

int PreambleDialog::TryAccept()
{
    // The result is wxID_CANCEL when there is nothing to store, wxID_NONE when a line fails the
    // check, and wxID_OK once the text is in the file's record.
    if (PreambleDialogFile < 0 || PreambleDialogFile >= FileCount()) return wxID_CANCEL;
    BibFile& file = *FileTable[static_cast<size_t>(PreambleDialogFile)];
    if (file.read_only) return wxID_CANCEL;
    std::string text = EditedPreamble();
    if (text == file.preamble) {
        ReportMessage("Editing Preamble: ", "Preamble was not changed");
        return wxID_CANCEL;
    }
    ReportMessage("Editing Preamble: ", "Preamble was changed - save it.");
    // The loop does not stop at the first bad line: each one gets its own message, and only then
    // is the text refused as a whole, with the file's record untouched.
    bool failed = false;
    for (const std::string& line : lines_of(text)) {
        const char* problem = CheckValueSyntax(line);
        if (!problem) continue;
        failed = true;
        AskUser(wxString::FromUTF8(line) + "\n:" + problem +
                    "\n\nWrong preamble can;t be accepted.\nFix it and then try again.",
                "Editing Preamble - Syntax Error", wxOK | wxICON_WARNING, this);
    }
    if (failed) return wxID_NONE;
    // The CR LF ends have lengthened the text since the edit was read, so the size is limited once
    // more, to kPreambleSize - 1 bytes.
    if (text.size() >= kPreambleSize) text.resize(kPreambleSize - 1);
    file.preamble = text;
    panel_->SetModified(PreambleDialogFile);
    return wxID_OK;
}

void PreambleDialog::ChooseFile(int index)
{
    if (PreambleDialogFile >= 0 && PreambleDialogFile < FileCount()) {
        BibFile& file = *FileTable[static_cast<size_t>(PreambleDialogFile)];
        // The edit still holds the old file's text, so it has to be read before ShowFile fills it
        // anew. If the user answers no, that text is lost.
        std::string text = EditedPreamble();
        if (!file.read_only && text != file.preamble &&
            AskUser("There are changes in current preamble text.\n\n Do you want to accept they ?",
                    "Editing Preamble Question", wxYES_NO | wxICON_QUESTION, this) == wxYES) {
            file.preamble = text;
            panel_->SetModified(PreambleDialogFile);
        }
    }
    // The index moves only now, because storing the text and SetModified above need the old file's
    // position.
    PreambleDialogFile = index;
    ShowFile();
}

// ---- MESSAGES -------------------------------------------------------

std::string LoadSummary(const BibFile& file)
{
    std::string s = "was loaded with";
    // Gives " 1 error" but " 2 errors"; the leading blank lets the parts be joined without further
    // spacing.
    auto count = [](int n, const char* what) {
        return " " + std::to_string(n) + " " + what + (n == 1 ? "" : "s");
    };
    if (file.error_count) s += count(file.error_count, "error");
    if (file.error_count && file.warning_count) s += " and";
    if (file.warning_count) s += count(file.warning_count, "warning");
    if (file.loaded_with_errors) s += ". In this reason, it is loaded in READ ONLY mode";
    // Continues the opening "was loaded with" into "without".
    if (!file.error_count && !file.warning_count) s += "out an errors";
    return s + ".";
}

MessagesDialog::MessagesDialog(wxWindow* parent, int file_index)
    : wxDialog(parent, wxID_ANY, "Bibliography File Loading Error Messages", wxDefaultPosition,
               wxDefaultSize, wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER)
{
    // The choice is stored in the global, so a later opening with a negative index shows the same
    // file again.
    if (file_index >= 0) MessagesDialogFile = file_index;
    if (MessagesDialogFile >= FileCount()) MessagesDialogFile = FileCount() - 1;
    // Without a loaded file the pointer is null and the path, summary and text stay empty.
    const BibFile* file = MessagesDialogFile >= 0 ? FileTable[static_cast<size_t>(MessagesDialogFile)].get() : nullptr;
    auto* path = new wxStaticText(this, 10, file ? wxString::FromUTF8(file->path) : wxString());
    summary_ = new wxStaticText(this, 20, file ? wxString::FromUTF8(LoadSummary(*file)) : wxString());
    auto* text = new wxTextCtrl(this, 4, file ? wxString::FromUTF8(file->load_messages) : wxString(),
                                wxDefaultPosition, wxSize(560, 240), wxTE_MULTILINE | wxTE_READONLY | wxTE_DONTWRAP);
    auto* all = new wxBoxSizer(wxVERTICAL);
    all->Add(path, 0, wxALL, 8);
    all->Add(summary_, 0, wxLEFT | wxRIGHT | wxBOTTOM, 8);
    all->Add(text, 1, wxEXPAND | wxLEFT | wxRIGHT, 8);
    all->Add(CreateStdDialogButtonSizer(wxOK), 0, wxEXPAND | wxALL, 8);
    SetSizerAndFit(all);
    AddDialogTips(this, {{4, "Messages related with loading of the currently selected BIB-file."}});
    // Nothing is preselected when the messages get the focus.
    text->Bind(wxEVT_SET_FOCUS, [text](wxFocusEvent& e) {
        // The control's own focus handling has to run first, and CallAfter puts the clearing of
        // the selection behind it; done directly, that handling could select the text again.
        e.Skip();
        text->CallAfter([text] { text->SetSelection(0, 0); });
    });
}

MessagesDialog::~MessagesDialog() { RemoveToolTips(this); }

void ShowAboutBox(wxWindow* parent)
{
    wxAboutDialogInfo info;
    info.SetName("Pellix Refkeep");
    info.SetVersion("1.0");
    info.SetDescription(
        "An editor of BibTeX databases.\n\n"
        "- every entry of every .bib file of a document in one sorted list\n"
        "- fields checked against the rules of their entry type\n"
        "- crossref'ed fields shown where they are inherited\n"
        "- @STRING abbreviations inserted into fields, and the preamble edited\n"
        "- backups of every saved file\n"
        "- \\cite commands sent to the editor of the document");
    wxAboutBox(info, parent);
}
