/*
 * Drives Refkeep's real window, its dialogs and its citation route, and checks what the user would
 * see as well as what FileTable holds. The fixture writes a rules file and two databases, opens
 * the frame on them and replaces AskUser with a queue of prepared answers. Dialogs go through the
 * global RunModal, which many cases replace, either to work on a dialog without showing it or to
 * run its modal loop while keys are pressed. Because dialogs and key presses depend on events,
 * such cases run the event loop until a condition holds. A small table at the end checks the
 * wording of the load summary.
 */
#include <gtest/gtest.h>
#include <unistd.h>
#include <wx/app.h>
#include <wx/listbox.h>
#include <wx/textctrl.h>
#include <wx/utils.h>

#include <chrono>
#include <deque>
#include <filesystem>
#include <fstream>
#include <algorithm>
#include <functional>

#include "apps/refkeep/bib_loader.h"
#include "apps/refkeep/bib_writer.h"
#include "apps/refkeep/entry_dialogs.h"
#include "apps/refkeep/entry_panel.h"
#include "apps/refkeep/file_dialogs.h"
#include "apps/refkeep/file_lock.h"
#include "apps/refkeep/file_table.h"
#include "apps/refkeep/hand_over.h"
#include "apps/refkeep/name_tables.h"
#include "apps/refkeep/refkeep_command.h"
#include "apps/refkeep/refkeep_frame.h"
#include "apps/refkeep/refkeep_ini.h"
#include "apps/refkeep/strings_dialog.h"
#include "apps/refkeep/tests/report_recorder.h"
#include "apps/refkeep/tests/wx_test_app.h"
#include "tests/wx_toolkit/modal_driver.h"
#include "tests/wx_toolkit/real_input.h"
#include "tests/wx_toolkit/wx_test_toolkit.h"
#include "apps/refkeep/user_questions.h"
#include "apps/refkeep/value_rules.h"
#include "platform/process.h"
#include "build_paths.h"

namespace {

// [String] ties a pattern for field names to a section of ready-made strings: the field journal
// matches *journal*, which leads to [*Journals] with cacm and jacm. The order of the [Article]
// fields matters as well, since cases reach title as row 1 and journal as row 2.
const char* kRules =
    "[Article]\nauthor=*\ntitle=*\njournal=*\nyear=*\n"
    "[String]\n*journal*=*Journals\n*month*=*Months\n"
    "[*Journals]\ncacm=Communications of the ACM\njacm=Journal of the ACM\n"
    "[*Months]\njan=January\n";

// A key of a table, pressed as the user does, and what the user then sees.
struct KeyCase {
    const char* key;
    unsigned modifiers;
    const char* effect;
    // Polled while events run, until it holds. It should be false before the key is pressed, or
    // the row would pass without the key having done anything.
    std::function<bool()> seen;
};

class Dialogs : public ::testing::Test {
protected:
    void SetUp() override
    {
        ReportedMessages().clear();
        StartBibParser();
        BackupMode = -1;
        // This global carries the dialog's choice of file from one dialog to the next, so it is
        // reset here. Cases that need a certain file set it to that file's index in FileTable.
        StringsDialogFile = -1;
        dir_ = std::filesystem::path(getenv("HOME")) / "bib";
        std::filesystem::create_directories(dir_);
        std::ofstream((dir_ / "rules.INI").string()) << kRules;
        // The path is set before the entry types are asked for and before the window opens, so
        // that both go by these rules and not by an installed file.
        SetRefkeepIniPath((dir_ / "rules.INI").string());
        for (const std::string& t : IniEntryTypes()) TypeIndex(t.c_str());
        std::ofstream((dir_ / "one.bib").string())
            << "@string{acm = {ACM}}\n@string{ieee = {IEEE}}\n"
               "@article{art, author={B}, title={T}, journal={J}, year=1999}\n";
        std::ofstream((dir_ / "two.bib").string()) << "@string{tug = {TUG}}\n@misc{m, note={n}}\n";
        // Questions take their answers from the front of the queue, and wxOK once it is empty. A
        // case that needs another answer must queue it in the order in which the questions come.
        AskUser = [this](const wxString& text, const wxString&, long, wxWindow*) {
            asked_.push_back(text.utf8_string());
            int answer = answers_.empty() ? wxOK : answers_.front();
            if (!answers_.empty()) answers_.pop_front();
            return answer;
        };
        frame_ = new RefkeepFrame("test");
        frame_->Show();
        panel_ = frame_->Panel();
        // The order of the names fixes the indexes used below: one.bib is FileTable[0] and two.bib
        // is FileTable[1].
        ApplyCommand((dir_ / "one.bib").string() + " " + (dir_ / "two.bib").string(), panel_);
        PumpEvents();
    }
    void TearDown() override
    {
        // With the counts at zero, closing down finds no modified file that it would have to ask
        // about or save.
        for (auto& f : FileTable) f->modification_count = 0;
        // wxWidgets deletes a destroyed frame later, from the event loop. Events are pumped before
        // the table is cleared, so the window is gone before the files it shows.
        frame_->Destroy();
        PumpEvents();
        FileTable.clear();
        StopBibParser();
        // Cases leave lambdas here that refer to their own local variables. Those are gone by now,
        // so the ordinary modal call is put back for the next case.
        RunModal = [](wxDialog& d) { return d.ShowModal(); };
        std::filesystem::remove_all(dir_);
    }
    std::vector<std::string> Lines(wxListBox* list)
    {
        std::vector<std::string> lines;
        for (unsigned i = 0; i < list->GetCount(); ++i) lines.push_back(list->GetString(i).utf8_string());
        return lines;
    }
    // Counts the questions that contain the text, not the occurrences within one question, so a
    // case can tell one box from two.
    int AskedCount(const std::string& text)
    {
        int n = 0;
        for (const std::string& a : asked_) n += a.find(text) != std::string::npos;
        return n;
    }

    std::filesystem::path dir_;
    RefkeepFrame* frame_ = nullptr;
    EntryPanel* panel_ = nullptr;
    std::vector<std::string> asked_;
    std::deque<int> answers_;
};

TEST_F(Dialogs, StringsFromAJournalFieldPreselectTheGroupAndCancelRestores)
{
    // Index 1 is two.bib. The field name overrides it while the dialog is open, and after Cancel
    // the old choice must be back.
    StringsDialogFile = 1;
    {
        StringsDialog dialog(panel_, "journal");
        EXPECT_EQ(dialog.Chooser()->GetStringSelection(), "*journal*");
        // These lines come from the rules' [*Journals] section and from no .bib file, so the group
        // can be read but not edited.
        EXPECT_EQ(Lines(dialog.List()),
                  (std::vector<std::string>{"cacm = Communications of the ACM", "jacm = Journal of the ACM"}));
        EXPECT_FALSE(dialog.CanEdit());
        dialog.Cancel();
    }
    EXPECT_EQ(StringsDialogFile, 1);
}

TEST_F(Dialogs, AllFilesViewListsEveryStringButAllowsNoChange)
{
    StringsDialog dialog(panel_, "");
    // The view joins the strings of both files: acm and ieee from one.bib, tug from two.bib.
    dialog.ChooseFile(dialog.Chooser()->FindString("*All Files*"));
    EXPECT_EQ(Lines(dialog.List()), (std::vector<std::string>{"acm = ACM", "ieee = IEEE", "tug = TUG"}));
    for (int id : {5, 6, 7}) EXPECT_FALSE(dialog.FindWindow(id)->IsEnabled()) << id;
    EXPECT_FALSE(dialog.FindWindow(8)->IsEnabled());  // not opened from a field
    EXPECT_FALSE(dialog.Insert());
}

TEST_F(Dialogs, InsertPutsTheReferenceAtTheCaretOfTheField)
{
    // From the entry list this command starts editing the entry. The same command further down
    // leaves it again.
    panel_->Command(kIdEscape);
    panel_->FocusRow(2);
    PumpEvents();
    ASSERT_EQ(panel_->FocusedRow(), 2);
    panel_->Row(2).value->SetValue("Proc. J");
    // In "Proc. J" the range 6 to 7 is the J alone. The reference replaces the selected text, so
    // the field ends as "Proc. " followed by the macro.
    panel_->Row(2).value->SetSelection(6, 7);
    // Takes the place of the modal loop: the dialog is made but not shown, and this function picks
    // the line and inserts it. The jacm line is in the list because the caret stood in the journal
    // field.
    RunModal = [](wxDialog& d) -> int {
        auto& dialog = dynamic_cast<StringsDialog&>(d);
        dialog.List()->SetStringSelection("jacm = Journal of the ACM");
        return dialog.Insert() ? wxID_OK : wxID_CANCEL;
    };
    panel_->Command(kIdStrings);
    EXPECT_EQ(panel_->Row(2).value->GetValue(), wxString::FromUTF8("Proc. \xC2\xAB" "jacm\xC2\xBB"));
    // Leaving a changed entry asks first, and Yes takes the change over. The stored value then
    // holds the MacroOpen and MacroClose marks in place of the guillemets shown in the field.
    answers_ = {wxYES};
    panel_->Command(kIdEscape);
    EXPECT_EQ(EntryWithKey(*FileTable[0], "art")->fields[2].value,
              std::string("Proc. ") + MacroOpen + "jacm" + MacroClose);
}

TEST_F(Dialogs, NewStringIsCheckedThenAppended)
{
    StringsDialogFile = 0;
    StringsDialog dialog(panel_, "");
    // AddString brings its edit dialog here. Two attempts are refused with wxID_NONE, which stands
    // for a dialog that stays open, and the result of the third goes back to AddString, which then
    // appends the string.
    RunModal = [this](wxDialog& d) -> int {
        auto& edit = dynamic_cast<StringEditDialog&>(d);
        edit.KeyEdit()->SetValue("ACM");  // taken (case does not matter)
        edit.ValueEdit()->SetValue("x");
        EXPECT_EQ(edit.TryAccept(), wxID_NONE);
        edit.KeyEdit()->SetValue("new,key");
        edit.ValueEdit()->SetValue("{unbalanced");
        EXPECT_EQ(edit.TryAccept(), wxID_NONE);
        // The comma is taken out of the key in the field itself, even though this attempt fails
        // because of the value's open brace.
        EXPECT_EQ(edit.KeyEdit()->GetValue(), "newkey");
        edit.ValueEdit()->SetValue("Balanced {Value}");
        return edit.TryAccept();
    };
    dialog.AddString();
    EXPECT_EQ(AskedCount("String with the same key is already defined in this BIB-file."), 1);
    EXPECT_EQ(AskedCount("Wrong string syntax:\n\nUnbalanced braces (too few closing braces)"), 1);
    ASSERT_EQ(FileTable[0]->strings.size(), 3u);
    EXPECT_EQ(FileTable[0]->strings.back()->name, "newkey");
    EXPECT_EQ(FileTable[0]->modification_count, 1);
    EXPECT_TRUE(dialog.Changed());
}

TEST_F(Dialogs, OkWithoutAChangeClosesTheDialogAsCancel)
{
    PreambleDialogFile = 0;
    PreambleDialog preamble(panel_);
    // OK as the button sends it: the dialog ends, and nothing is modified.
    RunModal = [](wxDialog& d) -> int {
        // The event is queued before ShowModal starts and handled inside its loop, so OK takes the
        // path of a real button press. Sent directly, it would arrive before the dialog was modal.
        d.CallAfter([&d] {
            wxCommandEvent ok(wxEVT_BUTTON, wxID_OK);
            d.ProcessWindowEvent(ok);
        });
        return d.ShowModal();
    };
    // OK on an unchanged preamble gives wxID_CANCEL, so a caller does not take it for an edit.
    EXPECT_EQ(RunModal(preamble), wxID_CANCEL);
    EXPECT_TRUE(Reported("Editing Preamble: Preamble was not changed"));
    EXPECT_EQ(FileTable[0]->modification_count, 0);
}

TEST_F(Dialogs, DeleteRemovesTheSelectedStringWithoutAsking)
{
    StringsDialogFile = 0;
    StringsDialog dialog(panel_, "");
    dialog.List()->SetStringSelection("ieee = IEEE");
    dialog.DeleteSelected();
    ASSERT_EQ(FileTable[0]->strings.size(), 1u);
    EXPECT_EQ(FileTable[0]->strings[0]->name, "acm");
    EXPECT_TRUE(asked_.empty());
}

TEST_F(Dialogs, PreambleWithTwoFaultyLinesShowsTwoBoxesAndStaysOpen)
{
    PreambleDialogFile = 0;
    PreambleDialog dialog(panel_);
    dialog.Edit()->SetValue("\\def\\a{\n\\def\\b{}\n}extra");
    EXPECT_EQ(dialog.TryAccept(), wxID_NONE);
    EXPECT_EQ(AskedCount("Wrong preamble can;t be accepted."), 2);
    EXPECT_EQ(FileTable[0]->preamble, "");
    dialog.Edit()->SetValue("\\def\\a{}\n\\def\\b{}");
    EXPECT_EQ(dialog.TryAccept(), wxID_OK);
    // In memory each line ends in \r\n, the last one included, whatever the edit control held.
    EXPECT_EQ(FileTable[0]->preamble, "\\def\\a{}\r\n\\def\\b{}\r\n");
    EXPECT_EQ(FileTable[0]->modification_count, 1);
    // A search with rfind from position 0 that gives 0 means the text starts with this. Each
    // preamble line is written as a braced piece of its own, and # joins the pieces.
    EXPECT_EQ(BibFileText(*FileTable[0]).rfind("@PREAMBLE{{\\def\\a{}}\n\t# {\\def\\b{}} }\n\n", 0), 0u);
}

TEST_F(Dialogs, ChoosingAnotherFileAsksAboutAChangedPreamble)
{
    PreambleDialogFile = 0;
    PreambleDialog dialog(panel_);
    dialog.Edit()->SetValue("\\relax");
    // The Yes is used up before the switch: the text goes to the file being left, and the box then
    // shows the empty preamble of two.bib.
    answers_ = {wxYES};
    dialog.ChooseFile(1);
    EXPECT_EQ(AskedCount("There are changes in current preamble text."), 1);
    EXPECT_EQ(FileTable[0]->preamble, "\\relax\r\n");
    EXPECT_EQ(dialog.Edit()->GetValue(), "");
}

TEST_F(Dialogs, FileWithErrorsShowsItsMessagesWhenLoaded)
{
    std::ofstream((dir_ / "bad.bib").string()) << "@misc{k, title = }\n";
    std::vector<std::string> shown;
    // The cast is to a reference, so a dialog of another kind would throw and fail the case
    // instead of being counted.
    RunModal = [&](wxDialog& d) -> int {
        shown.push_back(dynamic_cast<MessagesDialog&>(d).Summary().utf8_string());
        return wxID_OK;
    };
    ApplyCommand((dir_ / "bad.bib").string(), panel_);
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].rfind("was loaded with 1 error", 0), 0u) << shown[0];
    EXPECT_NE(shown[0].find("READ ONLY"), std::string::npos);
}

// Damaged files on which the BibTeX parser aborts (a NUL in an entry left
// open at the end), or ends its process (an entry deeper than its stack),
// loaded into the window beside files with unsaved edits: each opens
// read-only with its messages shown, the error naming its line, and the
// window goes on with every edit and answers its keys.
TEST_F(Dialogs, DamagedFilesOpenReadOnlyAndTheWindowKeepsItsEdits)
{
    for (auto& entry : FileTable[0]->entries)
        if (entry->key == "art") entry->key = "edited";
    FileTable[0]->modification_count = 1;
    std::string deep = "@misc{deep";
    for (int i = 0; i < 120; ++i) deep += ",\n  f" + std::to_string(i) + " = {v}";
    // The first text is given its length, 15, because a string built from the bare literal would
    // end at the NUL and lose the closing quote after it.
    const struct {
        const char* name;
        std::string text;
        const char* error;
    } damaged[] = {
        {"open-nul.bib", std::string("@a{key,t=\"xy#\0\"", 15), "FATAL ERROR: line 1: the BibTeX parser was stopped by signal 6 (Aborted)"},
        {"deep.bib", "@misc{before, note={n}}\n" + deep + "\n}\n", "FATAL ERROR: line 99: the BibTeX parser ended with exit code 1 (\"fatal: attrib/AST stack overflow"},
    };
    // The two good files are named again so that they stay in the table with their edits. The
    // damaged ones follow them as entries 2 and 3, in the order of the array.
    std::string command = (dir_ / "one.bib").string() + " " + (dir_ / "two.bib").string();
    for (const auto& c : damaged) {
        std::ofstream((dir_ / c.name).string(), std::ios::binary) << c.text;
        command += " " + (dir_ / c.name).string();
    }
    std::vector<std::string> shown;
    RunModal = [&](wxDialog& d) -> int {
        if (auto* messages = dynamic_cast<MessagesDialog*>(&d)) shown.push_back(messages->Summary().utf8_string());
        return wxID_OK;
    };
    ApplyCommand(command, panel_);
    PumpEvents();

    ASSERT_EQ(FileTable.size(), 4u);
    EXPECT_EQ(FileTable[0]->modification_count, 1);
    EXPECT_NE(EntryWithKey(*FileTable[0], "edited"), nullptr);
    ASSERT_EQ(shown.size(), 2u);
    for (size_t i = 0; i < 2; ++i) {
        const BibFile& file = *FileTable[2 + i];
        SCOPED_TRACE(file.path);
        EXPECT_EQ(file.read_only, 1);
        EXPECT_NE(file.load_messages.find(damaged[i].error), std::string::npos) << file.load_messages;
        EXPECT_NE(shown[i].find("READ ONLY"), std::string::npos) << shown[i];
    }
    // The complete entry ahead of the one that ended the parser is still in the table, so what was
    // read up to then is not thrown away.
    EXPECT_NE(EntryWithKey(*FileTable[3], "before"), nullptr);

    RunModal = [&](wxDialog& d) -> int {
        shown.push_back(d.GetTitle().utf8_string());
        return wxID_CANCEL;
    };
    std::string why;
    // Alt+M opens the loading messages, the third title in the list, which shows that the window
    // still handles keys after both failures.
    ASSERT_TRUE(pellix::testing::Press_Key_Quickly_In(panel_->FindWindow(kIdEntryList), "m",
                                                      pellix::testing::kAlt, &why)) << why;
    EXPECT_TRUE(pellix::testing::Run_Wx_Events_Until([&] { return shown.size() == 3; }, 20));
}

// A file another Refkeep holds (its lock taken) is named in a command:
// the box says what that means, not the system's words for a lock.
TEST_F(Dialogs, FileEditedInAnotherRefkeepIsSaidSo)
{
    const std::string path = (dir_ / "held.bib").string();
    std::ofstream(path) << "@misc{held, note={n}}\n";
    // The lock is taken in this process and stands in for the other Refkeep. It must be held until
    // ApplyCommand has returned, since that is when the file is found busy.
    const int other = LockBibFile(path);
    ASSERT_GE(other, 0);
    ApplyCommand(path, panel_);
    close(other);
    ASSERT_EQ(asked_.size(), 1u);
    EXPECT_EQ(asked_[0], "File: `" + path + "'\nAnother Refkeep window (or another program) is editing this file "
                         "now. Edit it there, or close it there and open it here again.");
}

// A document without a bibliography: Refkeep offers to make the one its
// source names (or the one beside it), and the new, empty file is an
// editable database at once, its name in the title, Alt+A making its
// first entry. An empty .bib that is there loads the same way.
TEST_F(Dialogs, DocumentWithoutABibliographyCanStartOne)
{
    // With no name in the command, the bibliography takes the document's name, paper.bib. In the
    // second round pellixnotes gives pellixnotes.bib in the same directory, and paper.bib leaves
    // the table because it is no longer named.
    BasePath = (dir_ / "paper.tex").string();
    struct Case {
        const char* command;
        const char* made;
    } cases[] = {{"", "paper.bib"}, {"pellixnotes", "pellixnotes.bib"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.made);
        asked_.clear();
        answers_ = {wxYES};
        ApplyCommand(c.command, panel_);
        PumpEvents();
        const std::string made = (dir_ / c.made).string();
        ASSERT_EQ(AskedCount("This document has no bibliography file yet.\n\nMake " + made + " now, empty?"), 1)
            << asked_.size();
        ASSERT_EQ(FileTable.size(), 1u);
        EXPECT_EQ(FileTable[0]->path, made);
        EXPECT_EQ(FileTable[0]->read_only, 0) << FileTable[0]->load_messages;
        EXPECT_EQ(FileTable[0]->error_count, 0) << FileTable[0]->load_messages;
        EXPECT_EQ(frame_->GetTitle().utf8_string(), std::string("Refkeep - ") + c.made);
        EXPECT_EQ(std::filesystem::file_size(made), 0u);
    }

    std::vector<std::string> dialogs;
    RunModal = [&](wxDialog& d) {
        dialogs.push_back(d.GetTitle().utf8_string());
        return static_cast<int>(wxID_CANCEL);
    };
    std::string why;
    ASSERT_TRUE(pellix::testing::Press_Key_Quickly_In(panel_->FindWindow(kIdEntryList), "a",
                                                      pellix::testing::kAlt, &why)) << why;
    EXPECT_TRUE(pellix::testing::Run_Wx_Events_Until([&] { return dialogs.size() == 1; }, 20));
    EXPECT_EQ(dialogs, std::vector<std::string>{"Creating New Bibliography Entry"});
    // The fixture's SetUp does not reset this global, so the case that sets it has to clear it, or
    // later names would resolve against this document.
    BasePath.clear();
}

TEST_F(Dialogs, CitationNeedsATargetAndReportsAnUnreachableServiceOrWindow)
{
    // No -w has been given yet, so the command has nowhere to send to: the button is off and not
    // even an attempt is reported.
    panel_->Command(kIdCite);
    EXPECT_FALSE(Reported("Pass"));
    EXPECT_FALSE(panel_->FindWindow(kIdCiteButton)->IsEnabled());

    ApplyCommand("-w12345/nobody " + (dir_ / "one.bib").string(), panel_);
    // Sent as if a row had been selected. The cite button is checked after this, once there is
    // both a target and an entry.
    panel_->Command(kIdEntryList);
    EXPECT_TRUE(panel_->FindWindow(kIdCiteButton)->IsEnabled());
    panel_->Command(kIdCite);
    // The mark after Pass tells the route: an asterisk for a command service, a colon for a
    // window. Cases below rely on this to see which way a citation went.
    EXPECT_TRUE(Reported("Pass* -s (art) ...InsCite"));
    EXPECT_TRUE(Reported("INFO: DDE_Execute, Server = nobody"));
    EXPECT_TRUE(Reported("WARNING: No connection, then no Server launched (?)"));
    EXPECT_EQ(DDE_Execute("../escape", "CommandLine", "x"), 1);

    // A window whose program has ended (or that never was) is said to be
    // so at once.
    ApplyCommand("-w12345 " + (dir_ / "one.bib").string(), panel_);
    panel_->Command(kIdEntryList);
    panel_->Command(kIdCite);
    EXPECT_TRUE(Reported("Pass: -s (art) ...InsCite"));
    EXPECT_TRUE(Reported("ERROR: Can't pass the citation to window 12345: no running program has that window"));
}

// In the entry list Enter cites and a double click only shows the entry,
// though the list box reports both as its row's activation. A double click
// on the row already shown brings the activation every time.
TEST_F(Dialogs, EnterInTheEntryListCitesAndADoubleClickDoesNot)
{
    ApplyCommand("-w12345 " + (dir_ / "one.bib").string(), panel_);
    auto* list = static_cast<wxListBox*>(panel_->FindWindow(kIdEntryList));
    // The first row is selected and shown beforehand, so the double click falls on a row that is
    // already current.
    list->SetSelection(0);
    panel_->Command(kIdEntryList);
    PumpEvents();
    int double_clicks = 0, activations = 0;
    // Counts the raw double click apart from the list's activation. Skip passes both events on, so
    // the window's own handlers still run and the case watches the real behaviour.
    list->Bind(wxEVT_LEFT_DCLICK, [&](wxMouseEvent& e) {
        ++double_clicks;
        e.Skip();
    });
    list->Bind(wxEVT_LISTBOX_DCLICK, [&](wxCommandEvent& e) {
        ++activations;
        e.Skip();
    });
    std::string why;
    ASSERT_TRUE(pellix::testing::Click_In(list, 20, 8, 1, 2, &why)) << why;
    // Both events must have arrived before the missing report means anything. Checked earlier, it
    // would be missing simply because nothing had been handled yet.
    ASSERT_TRUE(pellix::testing::Run_Wx_Events_Until([&] { return double_clicks == 1 && activations == 1; }));
    PumpEvents();
    EXPECT_FALSE(Reported("Pass: -s ("));

    ASSERT_TRUE(pellix::testing::Press_Key_In(list, "Return", pellix::testing::kNoModifier, &why)) << why;
    ASSERT_TRUE(pellix::testing::Run_Wx_Events_Until([&] { return activations == 2; }));
    EXPECT_TRUE(Reported("Pass: -s (art)"));
}

// Every key of the window's table, pressed as the user does, and what the
// user then sees: the mode, the dialog that opens, the entry gone, the
// file saved. A key missing from the table, or bound to another command,
// fails its row. Each key and its modifiers are let go before the program
// handles them, as a quick hand's on a busy machine: Alt+Enter edits even
// when Alt is up by the time the list's activation is handled, and the
// Enter after it cites.
// A new entry's key is typed as soon as the dialog shows, and Return adds
// the entry: the keyboard starts in the Key field, not on the file's chooser
// (where the key was lost and Return opened the chooser's list).
TEST_F(Dialogs, ANewEntrysKeyIsTypedAsSoonAsTheDialogShows)
{
    NewEntryDialog* shown = nullptr;
    // Runs the real dialog and notes it just while it is open, so that the conditions below do not
    // touch it after it has closed.
    RunModal = [&](wxDialog& d) {
        shown = dynamic_cast<NewEntryDialog*>(&d);
        const int result = d.ShowModal();
        shown = nullptr;
        return result;
    };
    // Counted before the dialog opens. A higher number later means that the display shows a
    // further window, which wxWidgets' own shown state does not prove.
    const int windows = pellix::testing::Viewable_Top_Windows();
    std::vector<pellix::testing::Modal_Driver::Step> steps;
    std::function<bool()> ready = [&] {
        return shown && shown->IsShownOnScreen() && pellix::testing::Viewable_Top_Windows() > windows;
    };
    // Only the first letter waits for the dialog. From then on the condition is simply true, and
    // the letters follow each other as in quick typing.
    for (const char* key : {"k", "n", "u", "t", "h"}) {
        steps.push_back({key, ready, [key] { EXPECT_TRUE(pellix::testing::Press_Key(key)) << key; }});
        ready = [] { return true; };
    }
    // Return only once the key stands in the field that has the keyboard:
    // on the file's chooser it would open a list the dialog waits behind.
    steps.push_back({"the key in the focused field", [] {
                         auto* field = dynamic_cast<wxTextCtrl*>(wxWindow::FindFocus());
                         return field && field->GetValue() == "knuth";
                     },
                     [] { EXPECT_TRUE(pellix::testing::Press_Key("Return")); }});
    pellix::testing::Modal_Driver driver(steps);
    // The command does not return until the dialog closes, so it is queued and not called here.
    // The driver is already in place by then and can press keys from within the dialog's own loop.
    wxTheApp->CallAfter([this] { panel_->Command(kIdNewEntry); });
    EXPECT_TRUE(pellix::testing::Run_Wx_Events_Until([&] { return driver.Finished() || driver.Timed_Out(); }));
    EXPECT_FALSE(driver.Timed_Out()) << "waiting for " << driver.Waiting_For();
    // The driver is finished once Return has been pressed, which can be before the dialog has
    // closed. This second wait lets the entry arrive, and it looks in each file because the case
    // does not choose one.
    EXPECT_TRUE(pellix::testing::Run_Wx_Events_Until(
        [&] {
            return !shown && std::any_of(FileTable.begin(), FileTable.end(),
                                         [](const auto& file) { return EntryWithKey(*file, "knuth") != nullptr; });
        },
        20))
        << (shown ? "the dialog is still open" : "no entry knuth");
}

TEST_F(Dialogs, EveryKeyOfTheWindowDoesItsCommand)
{
    std::ofstream((dir_ / "keys.bib").string())
        << "@misc{first, note={1}}\n@misc{second, note={2}}\n@misc{third, note={3}}\n";
    // Only keys.bib is named, so the fixture's two files are closed and the list holds first,
    // second and third.
    ApplyCommand("-w12345 " + (dir_ / "keys.bib").string(), panel_);
    PumpEvents();
    std::vector<std::string> dialogs;
    // Each dialog is noted by its title and cancelled, so it changes nothing and the number of
    // titles shows how far the table has come.
    RunModal = [&](wxDialog& d) {
        dialogs.push_back(d.GetTitle().utf8_string());
        return static_cast<int>(wxID_CANCEL);
    };
    // Asks for the deleted key to be gone and for third to be there still, so an empty or
    // half-written file does not pass as saved.
    auto saved = [&](const char* gone) {
        std::ifstream in((dir_ / "keys.bib").string());
        const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        return text.find(gone) == std::string::npos && text.find("third") != std::string::npos;
    };
    using pellix::testing::kAlt;
    using pellix::testing::kNoModifier;
    // The rows build on each other and cannot be reordered freely. Deleting first leaves second as
    // the current entry, which the Delete key then removes. After the save, third is deleted so
    // that there is a modified file again for Ctrl+Q to ask about. The numbers of dialogs also go
    // up row by row.
    const KeyCase cases[] = {
        {"e", kAlt, "edits the entry", [&] { return panel_->Editing(); }},
        {"Escape", kNoModifier, "leaves the entry", [&] { return !panel_->Editing(); }},
        {"Return", kAlt, "edits the entry", [&] { return panel_->Editing(); }},
        {"Escape", kNoModifier, "leaves the entry", [&] { return !panel_->Editing(); }},
        {"Return", kNoModifier, "cites", [&] { return Reported("Pass: -s (first)"); }},
        {"s", kAlt, "the strings", [&] { return dialogs.size() == 1; }},
        {"p", kAlt, "the preamble", [&] { return dialogs.size() == 2; }},
        {"m", kAlt, "the loading messages", [&] { return dialogs.size() == 3; }},
        {"a", kAlt, "a new entry", [&] { return dialogs.size() == 4; }},
        {"Insert", kAlt, "a new entry", [&] { return dialogs.size() == 5; }},
        {"n", kAlt, "renames the entry", [&] { return dialogs.size() == 6 && Reported("Rename Entry: first"); }},
        {"d", kAlt, "deletes the entry", [&] { return Reported("Delete Entry: first"); }},
        {"Delete", kAlt, "deletes the entry", [&] { return Reported("Delete Entry: second"); }},
        {"b", kAlt, "asks and saves the file", [&] { return AskedCount("Do you want to save them") == 1 && saved("second") && saved("first"); }},
        {"d", kAlt, "deletes the entry", [&] { return Reported("Delete Entry: third"); }},
        // Cancelled: the window stays.
        {"q", pellix::testing::kControl, "quits, asking about the modified file first",
         [&] { return AskedCount("Do you want to save them") == 2 && frame_->IsShown(); }},
    };
    // Yes is for the save with Alt+B, Cancel for the question on quitting.
    answers_ = {wxYES, wxCANCEL};
    wxWindow* list = panel_->FindWindow(kIdEntryList);
    for (const KeyCase& c : cases) {
        std::string why;
        ASSERT_TRUE(pellix::testing::Press_Key_Quickly_In(list, c.key, c.modifiers, &why)) << c.key << ": " << why;
        ASSERT_TRUE(pellix::testing::Run_Wx_Events_Until(c.seen, 20))
            << c.key << " " << c.effect << "; last report: " << ReportedMessages().back() << "; asked: "
            << (asked_.empty() ? "" : asked_.back());
    }
    // The rows check only how many dialogs came up. The titles show that each key opened the right
    // one, with the new-entry dialog twice, for A and for Insert.
    EXPECT_EQ(dialogs, (std::vector<std::string>{"Editing Strings", "Editing Preamble",
                                                 "Bibliography File Loading Error Messages",
                                                 "Creating New Bibliography Entry", "Creating New Bibliography Entry",
                                                 "Renaming Entry"}));
}

// Every key of the strings dialog, pressed in the dialog the program shows
// (its own modal loop, driven from a timer), and what the user then sees:
// the string edited, a new one, one gone, the reference in the field. The
// dialogs a key opens from there are answered by what they are given.
TEST_F(Dialogs, EveryKeyOfTheStringsDialogDoesItsCommand)
{
    StringsDialogFile = 0;
    panel_->Command(kIdEscape);  // edits the entry
    ASSERT_TRUE(panel_->Editing());
    // The title field matches no pattern in the rules, so the dialog opens on the strings of
    // one.bib, which can be edited, and not on a read-only group.
    wxTextCtrl* title = panel_->Row(1).value;
    title->SetValue("");
    StringsDialog* strings = nullptr;
    // Two kinds of dialog come through here. The strings dialog runs its real loop, and the edit
    // dialog opened from within it is filled in and accepted without being shown.
    RunModal = [&](wxDialog& d) -> int {
        if (auto* shown = dynamic_cast<StringsDialog*>(&d)) {
            strings = shown;
            const int result = d.ShowModal();
            strings = nullptr;
            return result;
        }
        auto& edit = dynamic_cast<StringEditDialog&>(d);
        // The dialog's title tells a new string from an existing one. An existing one keeps its
        // key and gets only a new value.
        if (edit.GetTitle() == "Creating New String Entry") edit.KeyEdit()->SetValue("zed");
        edit.ValueEdit()->SetValue(edit.GetTitle() == "Creating New String Entry" ? "Zed" : "ACM Press");
        return edit.TryAccept();
    };
    // Tests the pointer first, because the condition is also polled when the dialog is closed. The
    // list is searched with regard to case.
    const auto listed = [&](const char* line) {
        return strings && strings->List()->FindString(line, true) != wxNOT_FOUND;
    };
    using pellix::testing::kAlt;
    using pellix::testing::kNoModifier;
    // Each row needs the selection that the last one left. It starts on acm, which is edited and,
    // after zed has been added, still the one deleted. The selection then moves to ieee, which
    // Return puts into the field.
    const KeyCase cases[] = {
        {"e", kAlt, "edits the selected string", [&] { return listed("acm = ACM Press"); }},
        {"a", kAlt, "adds a string", [&] { return listed("zed = Zed"); }},
        {"d", kAlt, "deletes the selected string", [&] { return strings && !listed("acm = ACM Press") && listed("ieee = IEEE"); }},
        {"Return", kNoModifier, "puts the selected string into the field",
         [&] { return !strings && title->GetValue() == wxString::FromUTF8("\xC2\xAB" "ieee\xC2\xBB"); }},
    };
    std::vector<pellix::testing::Modal_Driver::Step> steps;
    // The first key once the server shows the dialog above the frame.
    const int windows = pellix::testing::Viewable_Top_Windows();
    std::function<bool()> ready = [&] {
        return strings && strings->IsShownOnScreen() && pellix::testing::Viewable_Top_Windows() > windows;
    };
    // A key is pressed only when the effect of the one before it is visible. The last effect has
    // no step after it and is therefore checked on its own below.
    for (const KeyCase& c : cases) {
        steps.push_back({c.key, ready, [&strings, &c] {
                             std::string why;
                             EXPECT_TRUE(pellix::testing::Press_Key_In(strings->List(), c.key, c.modifiers, &why))
                                 << c.key << ": " << why;
                         }});
        ready = c.seen;
    }
    pellix::testing::Modal_Driver driver(steps);
    // Opened as Alt+S does (the window's own keys are another test's): the
    // caret in the field, whose name the dialog is given.
    std::string why;
    // The strings command takes the field from the keyboard focus, so the focus must be there
    // before the command runs.
    ASSERT_TRUE(pellix::testing::Focus_In(title, &why)) << why;
    wxTheApp->CallAfter([this] { panel_->Command(kIdStrings); });
    EXPECT_TRUE(pellix::testing::Run_Wx_Events_Until([&] { return driver.Finished() || driver.Timed_Out(); }));
    EXPECT_FALSE(driver.Timed_Out()) << "waiting for " << driver.Waiting_For();
    const KeyCase& last = cases[std::size(cases) - 1];
    EXPECT_TRUE(pellix::testing::Run_Wx_Events_Until(last.seen, 20))
        << last.key << " " << last.effect << "; the field holds " << title->GetValue().utf8_string()
        << (strings ? "; the dialog is still open" : "");
    // Two strings at the start, zed added and acm deleted: two again.
    EXPECT_EQ(FileTable[0]->strings.size(), 2u);
}

// The citation reaches a stand-in editor, by DDE service or by window.
class Citations : public Dialogs, public ::testing::WithParamInterface<bool> {};

TEST_P(Citations, ReachTheEditor)
{
    bool by_service = GetParam();
    const LKDWindow editor = 77777;
    // The route decides both names: a service has its own socket and the topic CommandLine, a
    // window has a socket made from its number and the citation topic.
    std::string socket = by_service ? DdeServicePath("editor.cite") : WindowServicePath(editor);
    std::string topic = by_service ? "CommandLine" : kCitationAtom;
    std::string out = (dir_ / "cited.txt").string();
    std::filesystem::remove(out);
    std::filesystem::remove(out + ".ready");
    auto recorder = pellix::platform::Process::start({DDE_RECORDER, socket, topic, out});
    ASSERT_TRUE(recorder.has_value());
    // The recorder writes the .ready file once its socket exists. A citation sent before that
    // would find no server, so the wait comes first, with a limit in case the program fails to
    // start.
    for (auto end = std::chrono::steady_clock::now() + std::chrono::minutes(2);
         !std::filesystem::exists(out + ".ready") && std::chrono::steady_clock::now() < end;)
        wxMilliSleep(25);
    ASSERT_TRUE(std::filesystem::exists(out + ".ready"));

    ApplyCommand("-w" + std::to_string(editor) + (by_service ? "/editor.cite " : " ") +
                     (dir_ / "one.bib").string(),
                 panel_);
    // Enter in the entry list, as the user cites: the list box itself
    // must not swallow the key as a row's activation.
    std::string why;
    ASSERT_TRUE(pellix::testing::Press_Key_In(panel_->FindWindow(kIdEntryList), "Return", pellix::testing::kNoModifier,
                                              &why))
        << why;
    // The recorder ends after the first command it receives, so its end shows that the citation
    // arrived. Events must go on running here meanwhile, since the key press is handled in this
    // process.
    ASSERT_TRUE(pellix::testing::Run_Wx_Events_Until([&] { return !recorder->running(); }));
    ASSERT_TRUE(recorder->wait_for(std::chrono::minutes(2)).has_value());
    std::ifstream in(out);
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // The recorder writes the topic, a line break and then the command, so one comparison checks
    // both.
    EXPECT_EQ(text, topic + "\n-s (art) ...InsCite");
    EXPECT_TRUE(Reported(by_service ? "Pass* -s (art) ...InsCite" : "Pass: -s (art) ...InsCite"));
}

INSTANTIATE_TEST_SUITE_P(Routes, Citations, ::testing::Values(true, false),
                         [](const auto& info) { return info.param ? "Service" : "Window"; });

struct SummaryCase {
    int errors, warnings, read_only;
    const char* text;
};

class Summaries : public ::testing::TestWithParam<SummaryCase> {};

TEST_P(Summaries, CountErrorsAndWarnings)
{
    BibFile f;
    f.error_count = GetParam().errors;
    f.warning_count = GetParam().warnings;
    // The third number goes into loaded_with_errors, not into the file's read_only field: the
    // summary's READ ONLY sentence has to follow from the errors alone.
    f.loaded_with_errors = GetParam().read_only;
    EXPECT_EQ(LoadSummary(f), GetParam().text);
}

// A count of zero is left out of the sentence and a count of one is in the singular: 2 and 1 give
// "2 errors and 1 warning", 0 and 3 give "3 warnings". The texts are compared whole, so they must
// match the program's wording letter for letter.
INSTANTIATE_TEST_SUITE_P(
    Counts, Summaries,
    ::testing::Values(SummaryCase{0, 0, 0, "was loaded without an errors."},
                      SummaryCase{1, 0, 1, "was loaded with 1 error. In this reason, it is loaded in READ ONLY mode."},
                      SummaryCase{2, 1, 1, "was loaded with 2 errors and 1 warning. In this reason, it is loaded in READ ONLY mode."},
                      SummaryCase{0, 3, 0, "was loaded with 3 warnings."}),
    [](const auto& info) { return "Case" + std::to_string(info.index); });

}  // namespace
