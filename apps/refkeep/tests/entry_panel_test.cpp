/*
 * Drives a real frame and entry panel through command ids, then checks the widgets, the loaded
 * records in FileTable and the files on disk. The fixture writes a rules file and a small
 * database, loads them, and swaps the question hook for one that records the text and replies from
 * a queue. A typical edit selects an entry, sends Escape to start editing, types into a row,
 * queues an answer and sends Escape again to commit. FileTable, RunModal, AskUser and the settings
 * are shared by the whole process, so what a test changes there has to be put back before the next
 * one runs.
 */
#include <gtest/gtest.h>
#include <wx/app.h>
#include <wx/choice.h>
#include <wx/combobox.h>
#include <wx/listbox.h>
#include <wx/stattext.h>

#include <sys/resource.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <deque>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "apps/refkeep/bib_loader.h"
#include "apps/refkeep/bib_writer.h"
#include "apps/refkeep/entry_dialogs.h"
#include "apps/refkeep/entry_panel.h"
#include "apps/refkeep/file_table.h"
#include "apps/refkeep/name_tables.h"
#include "apps/refkeep/refkeep_command.h"
#include "apps/refkeep/refkeep_frame.h"
#include "apps/refkeep/refkeep_ini.h"
#include "apps/refkeep/tests/report_recorder.h"
#include "apps/refkeep/tests/wx_test_app.h"
#include "apps/refkeep/user_questions.h"
#include "apps/refkeep/value_rules.h"
#include "apps/refkeep/widgets/chroma_static.h"
#include "apps/refkeep/widgets/plx_button.h"

namespace {

// The tests treat `=*` as mandatory and a bare `=` as optional. The order of the lines matters
// too: a new Article is expected to get author, title, journal and year in this order, without
// note.
const char* kRules =
    "[Article]\n*=An article.\nauthor=*\ntitle=*\njournal=*\nyear=*\nnote=\n"
    "[InProceedings]\n*=A paper.\nauthor=*\ntitle=*\nbooktitle=*\nyear=*\npages=\n"
    "[Proceedings]\ntitle=*\nyear=*\npublisher=\n"
    "[*FieldTips]\ntitle=The title\n";

// File order is part of the test data: paper, art, proc, late are entries 0 to 3. The crossref of
// "paper" points forward to "proc" and so inherits, while that of "late" points back to "paper"
// and does not.
const char* kBib =
    "@inproceedings{paper, crossref={proc}, author={A. Author}, title={A Paper}}\n"
    "@article{art, author={B}, title={T}, journal={J}, year=1999}\n"
    "@proceedings{proc, title={The Proceedings}, year=2003, publisher={Pub}}\n"
    "@inproceedings{late, crossref={paper}, author={C}, title={Late}}\n";

// Reads raw bytes so that comparisons see exact line ends and encodings. A file that can't be
// opened gives an empty string, which the disk change test relies on when no copy was written.
std::string BibTestText(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

struct Asked {
    std::string text, caption;
};

// Gives each test a freshly loaded refs.bib in a shown window, with its first list entry displayed
// and editing off.
class Panel : public ::testing::Test {
protected:
    void SetUp() override
    {
        ReportedMessages().clear();
        StartBibParser();
        BackupMode = -1;
        // HOME must be set, because a path can't be built from a null pointer. TearDown deletes
        // this bib directory with everything in it.
        dir_ = std::filesystem::path(getenv("HOME")) / "bib";
        std::filesystem::create_directories(dir_);
        // The temporary stream closes at the end of the statement, so the rules are on disk before
        // the path is handed over and the types are read.
        std::ofstream((dir_ / "rules.INI").string()) << kRules;
        SetRefkeepIniPath((dir_ / "rules.INI").string());
        for (const std::string& t : IniEntryTypes()) TypeIndex(t.c_str());
        std::ofstream((dir_ / "refs.bib").string()) << kBib;
        // Stands in for the message box. With an empty queue the reply is wxNO, so a test that
        // wants a commit or a save must queue wxYES first, and plain notices need no queued
        // answer.
        AskUser = [this](const wxString& text, const wxString& caption, long, wxWindow*) {
            asked_.push_back({text.utf8_string(), caption.utf8_string()});
            int answer = answers_.empty() ? wxNO : answers_.front();
            if (!answers_.empty()) answers_.pop_front();
            return answer;
        };
        frame_ = new RefkeepFrame("test");
        frame_->Show();
        panel_ = frame_->Panel();
        // The file is loaded last, once the rules, the question hook and the panel are in place.
        ApplyCommand((dir_ / "refs.bib").string(), panel_);
        PumpEvents();
    }
    void TearDown() override
    {
        // Clears the counts first, so that no file still passes for modified while the window is
        // taken down.
        for (auto& f : FileTable) f->modification_count = 0;
        // wxWidgets defers the deletion of a top level window, so events are pumped before
        // FileTable is cleared. Otherwise the panel could outlive the records it shows.
        frame_->Destroy();
        PumpEvents();
        FileTable.clear();
        StopBibParser();
        // Tests replace this hook with lambdas that fill in a dialog and accept it without a modal
        // loop. Putting back ShowModal keeps such a script out of the next test.
        RunModal = [](wxDialog& d) -> int { return d.ShowModal(); };
        std::filesystem::remove_all(dir_);
    }

    wxListBox* List() { return static_cast<wxListBox*>(panel_->FindWindow(kIdEntryList)); }
    // Works for entries of refs.bib alone, as the file's base name is part of the line text.
    // SetSelection sends no event in wxWidgets, so the command is issued by hand. A failed ASSERT
    // leaves just this helper, and the calling test goes on.
    void Select(const std::string& key)
    {
        int line = List()->FindString(wxString::FromUTF8(key + " (refs)"));
        ASSERT_NE(line, wxNOT_FOUND) << key;
        List()->SetSelection(line);
        panel_->Command(kIdEntryList);
    }
    // Stops at UsedRows, so widgets beyond the rows in use don't add names. The position in the
    // result is the row number that Row, Type and the delete ids take.
    std::vector<std::string> RowNames()
    {
        std::vector<std::string> names;
        for (int i = 0; i < panel_->UsedRows(); ++i)
            names.push_back(panel_->Row(i).label->GetLabel().utf8_string());
        return names;
    }
    // Looks the file up anew at each call, which matters after a command that reloads or replaces
    // the table. With an empty table `at` throws.
    BibFile& File() { return *FileTable.at(0); }
    // Replaces a row's text as the user typing into it does.
    void Type(int row, const wxString& text)
    {
        panel_->Row(row).value->SetValue(text);
    }
    // Searches the questions of the whole test so far, not just the latest, and a part of the text
    // is enough.
    bool AskedAbout(const std::string& text)
    {
        for (const Asked& a : asked_)
            if (a.text.find(text) != std::string::npos) return true;
        return false;
    }

    std::filesystem::path dir_;
    // Released through Destroy in TearDown, not by delete; panel_ is obtained from it and must not
    // be used after that.
    RefkeepFrame* frame_ = nullptr;
    EntryPanel* panel_ = nullptr;
    std::vector<Asked> asked_;
    // Taken from the front, one per question. Assigning a new list drops answers left from an
    // earlier step.
    std::deque<int> answers_;
};

// The list order is art, late, paper, proc, unlike the order in the file. Loading alone already
// shows the first line's entry, read-only, and the optional note that "art" lacks gets no row.
TEST_F(Panel, ListShowsEveryEntrySortedWithItsFile)
{
    ASSERT_EQ(List()->GetCount(), 4u);
    EXPECT_EQ(List()->GetString(0), "art (refs)");
    EXPECT_EQ(List()->GetString(3), "proc (refs)");
    EXPECT_FALSE(panel_->Editing());
    ASSERT_NE(panel_->ShownEntry(), nullptr);
    EXPECT_EQ(panel_->ShownEntry()->key, "art");
    EXPECT_EQ(RowNames(), (std::vector<std::string>{"author", "title", "journal", "year"}));
    EXPECT_FALSE(panel_->Row(0).value->IsEnabled());
    EXPECT_EQ(panel_->FindWindow(kIdFileLabel)->GetLabel().utf8_string(), File().path);
}

TEST_F(Panel, CrossrefToALaterEntryShowsItsFieldsAsInheritedRows)
{
    Select("paper");
    // The first three rows are the entry's own. "proc" also has a title, but the own one wins, so
    // just year and publisher are added as rows 3 and 4.
    EXPECT_EQ(RowNames(), (std::vector<std::string>{"crossref", "author", "title", "year", "publisher"}));
    // A crossref that supplies inherited rows can't be removed, so its button is hidden; an
    // inherited row has its button disabled instead.
    EXPECT_FALSE(panel_->Row(0).remove->IsShown());
    EXPECT_EQ(panel_->Row(3).value->GetValue(), "2003");
    EXPECT_FALSE(panel_->Row(3).remove->IsEnabled());
    // A crossref to an earlier entry inherits nothing and can be removed.
    Select("late");
    EXPECT_EQ(RowNames(), (std::vector<std::string>{"crossref", "author", "title"}));
    EXPECT_TRUE(panel_->Row(0).remove->IsShown());
}

TEST_F(Panel, LabelsAreColouredByTheTypeRules)
{
    Select("paper");
    EXPECT_EQ(panel_->Row(0).label->Colour(), 0x000080u);  // crossref
    EXPECT_EQ(panel_->Row(1).label->Colour(), 0x800000u);  // author: mandatory
    // The [Proceedings] rules do list publisher, but the row is judged by [InProceedings], the
    // type of the entry shown, not by the type it is inherited from.
    EXPECT_EQ(panel_->Row(4).label->Colour(), 0x008000u);  // publisher: not listed
}

TEST_F(Panel, EscapeEntersEditingAndLeavesWithoutQuestionWhenUnchanged)
{
    Select("art");
    panel_->Command(kIdEscape);
    EXPECT_TRUE(panel_->Editing());
    EXPECT_TRUE(panel_->Row(0).value->IsEnabled());
    EXPECT_FALSE(List()->IsEnabled());
    panel_->Command(kIdEscape);
    EXPECT_FALSE(panel_->Editing());
    // This check carries the test: a needless question would get the default wxNO, which also
    // leaves editing, so the mode alone would not reveal it.
    EXPECT_TRUE(asked_.empty());
}

TEST_F(Panel, CommitCountsChangesAndRebuildsTheEntry)
{
    Select("art");
    panel_->Command(kIdEscape);
    Type(1, "New Title");  // modified
    static_cast<wxComboBox*>(panel_->FindWindow(kIdAddFieldList))->SetValue("note");
    panel_->Command(kIdAddField);                  // added
    // The delete button of a row has the id kIdFieldDelete plus the row number. Rows are author 0,
    // title 1, journal 2, year 3 and the new note 4, so this removes year and note ends up as
    // field 3.
    panel_->Command(kIdFieldDelete + 3);           // year removed
    answers_ = {wxYES};
    panel_->Command(kIdEscape);
    ASSERT_EQ(asked_.size(), 1u);
    EXPECT_NE(asked_[0].text.find("\tmodified type: \tNO\n\tadded fields: \t1\n\tmodified fields: \t1\n"
                                  "\tremoved fields: \t1\n"),
              std::string::npos)
        << asked_[0].text;
    EXPECT_FALSE(panel_->Editing());
    const BibEntry& e = *EntryWithKey(File(), "art");
    ASSERT_EQ(e.fields.size(), 4u);
    EXPECT_EQ(FieldName(e.fields[3].name), "note");
    EXPECT_EQ(e.fields[1].value, "New Title");
    // One commit counts as one modification, although three fields were touched.
    EXPECT_EQ(File().modification_count, 1);
}

TEST_F(Panel, CommitWithAFaultyValueStaysInEditingAndChangesNothing)
{
    Select("art");
    panel_->Command(kIdEscape);
    Type(1, "Unbalanced {");
    // Answers just the question whether to accept the changes. The complaint about the value comes
    // through the same hook and gets the default reply.
    answers_ = {wxYES};
    panel_->Command(kIdEscape);
    EXPECT_TRUE(panel_->Editing());
    EXPECT_TRUE(AskedAbout("Wrong syntax of value in the field: `title'"));
    EXPECT_EQ(EntryWithKey(File(), "art")->fields[1].value, "T");
    // Cancel keeps editing too; No leaves and drops the change.
    answers_ = {wxCANCEL};
    panel_->Command(kIdEscape);
    EXPECT_TRUE(panel_->Editing());
    answers_ = {wxNO};
    panel_->Command(kIdEscape);
    EXPECT_FALSE(panel_->Editing());
    EXPECT_EQ(File().modification_count, 0);
}

// Compares addresses: when no field changes, the commit must alter the type in the existing
// record, so pointers to it stay valid.
TEST_F(Panel, TypeOnlyChangeKeepsTheEntryRecord)
{
    Select("art");
    BibEntry* before = panel_->ShownEntry();
    panel_->Command(kIdEscape);
    auto* types = static_cast<wxChoice*>(panel_->FindWindow(kIdTypeList));
    types->SetStringSelection("Proceedings");
    // SetStringSelection sends no event, so the panel has to be told of the new choice.
    panel_->Command(kIdTypeList);
    answers_ = {wxYES};
    panel_->Command(kIdEscape);
    EXPECT_EQ(EntryWithKey(File(), "art"), before);
    EXPECT_EQ(TypeName(before->type), "Proceedings");
}

TEST_F(Panel, InheritedRowsTurnOwnOnAddAndBackOnDelete)
{
    Select("paper");
    panel_->Command(kIdEscape);
    static_cast<wxComboBox*>(panel_->FindWindow(kIdAddFieldList))->SetValue("year");
    // Year already has an inherited row, so adding it turns row 3 into an own field that starts
    // with the inherited value.
    panel_->Command(kIdAddField);
    EXPECT_TRUE(panel_->Row(3).remove->IsEnabled());
    EXPECT_EQ(panel_->Row(3).value->GetValue(), "2003");
    Type(3, "2004");
    // Deleting the own field brings the inherited row back with "2003" from "proc"; the typed
    // "2004" is dropped.
    panel_->Command(kIdFieldDelete + 3);
    EXPECT_FALSE(panel_->Row(3).remove->IsEnabled());
    EXPECT_EQ(panel_->Row(3).value->GetValue(), "2003");
}

TEST_F(Panel, SeventeenthFieldIsRefused)
{
    Select("art");
    panel_->Command(kIdEscape);
    auto* add = static_cast<wxComboBox*>(panel_->FindWindow(kIdAddFieldList));
    // "art" starts with 4 rows, so 12 more reach the limit of 16 and the next one must be refused.
    for (int i = 0; i < 12; ++i) {
        add->SetValue(wxString::Format("extra%d", i));
        panel_->Command(kIdAddField);
    }
    EXPECT_EQ(panel_->UsedRows(), 16);
    add->SetValue("one_more");
    panel_->Command(kIdAddField);
    EXPECT_TRUE(AskedAbout("Sorry, you can't add more fields because of limitation"));
    EXPECT_EQ(panel_->UsedRows(), 16);
}

// Eighteen fields meet 16 rows, so f16 and f17 have no widget. The commit must carry them over
// from the record and not count them as removed.
TEST_F(Panel, FieldsBeyondTheRowsSurviveACommit)
{
    std::string fields;
    // Each piece starts with a comma, so the string can follow the entry key directly.
    for (int i = 0; i < 18; ++i) fields += ", f" + std::to_string(i) + " = {v" + std::to_string(i) + "}";
    std::ofstream((dir_ / "wide.bib").string()) << "@misc{wide" << fields << "}\n";
    ApplyCommand((dir_ / "wide.bib").string(), panel_);
    EXPECT_EQ(panel_->UsedRows(), 16);
    panel_->Command(kIdEscape);
    Type(0, "changed");
    answers_ = {wxYES};
    panel_->Command(kIdEscape);
    EXPECT_NE(asked_.at(0).text.find("\tremoved fields: \t0\n"), std::string::npos) << asked_[0].text;
    const BibEntry& e = *FileTable[0]->entries[0];
    ASSERT_EQ(e.fields.size(), 18u);
    EXPECT_EQ(e.fields[0].value, "changed");
    EXPECT_EQ(e.fields[17].value, "v17");
}

// "late" has author and title, and its backward crossref supplies nothing, which leaves booktitle
// and year. The first missing name is also put into the add box.
TEST_F(Panel, MissingMandatoryFieldsAreNamed)
{
    Select("late");
    panel_->Command(kIdEscape);
    auto* missing = static_cast<wxStaticText*>(panel_->FindWindow(kIdMissingLine));
    EXPECT_TRUE(missing->IsShown());
    EXPECT_EQ(missing->GetLabel().utf8_string(),
              "There are missed mandatory fields: `booktitle' and `year'.");
    EXPECT_EQ(static_cast<wxComboBox*>(panel_->FindWindow(kIdAddFieldList))->GetValue(), "booktitle");
}

TEST_F(Panel, DeletingAnEntryNamedByAnEarlierCrossrefIsRefused)
{
    Select("proc");
    panel_->Command(kIdDeleteEntry);
    EXPECT_TRUE(AskedAbout("The entry `proc' can't be removed, because following entries:\n\n`paper'."));
    EXPECT_NE(EntryWithKey(File(), "proc"), nullptr);
    // "paper" is named only by "late", which follows it: no obstacle.
    Select("paper");
    // No answer is queued, so the deletion goes through without a yes. The list was art, late,
    // paper, proc, and "proc" moves up into the freed line and is shown.
    panel_->Command(kIdDeleteEntry);
    EXPECT_EQ(EntryWithKey(File(), "paper"), nullptr);
    EXPECT_EQ(List()->GetCount(), 3u);
    ASSERT_NE(panel_->ShownEntry(), nullptr);
    EXPECT_EQ(panel_->ShownEntry()->key, "proc");
    // The refused deletion of "proc" did not count.
    EXPECT_EQ(File().modification_count, 1);
}

TEST_F(Panel, DeletingTheLastEntryLeavesNoRowsBehind)
{
    ApplyCommand("-i " + (dir_ / "one.bib").string(), panel_);
    std::ofstream((dir_ / "one.bib").string()) << "@misc{only, note={n}}\n";
    ApplyCommand((dir_ / "one.bib").string(), panel_);
    ASSERT_EQ(List()->GetCount(), 1u);
    panel_->Command(kIdDeleteEntry);
    EXPECT_EQ(panel_->ShownEntry(), nullptr);
    EXPECT_EQ(panel_->UsedRows(), 0);
    panel_->Command(kIdEscape);  // nothing to edit: no crash, no mode
    panel_->Command(kIdEditEntry);
    EXPECT_FALSE(panel_->Editing());
}

TEST_F(Panel, RenameFollowsIntoEarlierCrossrefsAndRefusesACaseOnlyChange)
{
    Select("proc");
    RunModal = [](wxDialog& d) -> int {
        auto& dialog = dynamic_cast<RenameEntryDialog&>(d);
        // Differs from "proc" in case alone and must be refused, since keys are compared without
        // regard to case. If it were accepted, the early return would skip the second name and the
        // checks below would fail.
        dialog.NewKeyEdit()->SetValue("PROC");
        if (dialog.TryAccept() == wxID_OK) return wxID_OK;
        dialog.NewKeyEdit()->SetValue("conf2003");
        return dialog.TryAccept();
    };
    panel_->Command(kIdRenameEntry);
    EXPECT_TRUE(AskedAbout("Specified New Key is already present in the BIB file."));
    // Entry 0 is "paper" and its field 0 the crossref, which must follow the new key.
    EXPECT_EQ(File().entries[0]->fields[0].value, "conf2003");
    EXPECT_NE(List()->FindString("conf2003 (refs)"), wxNOT_FOUND);
    EXPECT_EQ(panel_->ShownEntry()->key, "conf2003");
}

TEST_F(Panel, NewEntryWithCrossrefGoesFirstAndIsEdited)
{
    Select("art");
    RunModal = [](wxDialog& d) -> int {
        auto& dialog = dynamic_cast<NewEntryDialog&>(d);
        // Blanks are dropped inside the key as well as around it, giving "freshkey".
        dialog.KeyEdit()->SetValue(" fresh key ");
        dialog.CrossrefBox()->SetValue(true);
        return dialog.TryAccept();
    };
    panel_->Command(kIdNewEntry);
    // A crossref inherits from later entries only, so the new entry has to stand before "art", the
    // entry shown when the dialog opened.
    ASSERT_EQ(File().entries.front()->key, "freshkey");
    ASSERT_EQ(File().entries.front()->fields.size(), 1u);
    EXPECT_EQ(File().entries.front()->fields[0].value, "art");
    EXPECT_TRUE(panel_->Editing());
    EXPECT_EQ(panel_->ShownEntry(), File().entries.front().get());
}

TEST_F(Panel, NewEntryGetsTheMandatoryFieldsOfItsType)
{
    RunModal = [](wxDialog& d) -> int {
        auto& dialog = dynamic_cast<NewEntryDialog&>(d);
        // The key is taken, so the first attempt must fail; the second one uses a free key and a
        // type with rules.
        dialog.KeyEdit()->SetValue("art");
        if (dialog.TryAccept() == wxID_OK) return wxID_OK;
        dialog.KeyEdit()->SetValue("knuth84");
        dialog.TypeList()->SetStringSelection("Article");
        return dialog.TryAccept();
    };
    panel_->Command(kIdNewEntry);
    EXPECT_TRUE(AskedAbout("Specified Key is already present in the BIB file."));
    const BibEntry* e = EntryWithKey(File(), "knuth84");
    ASSERT_NE(e, nullptr);
    std::vector<std::string> names;
    for (const BibField& f : e->fields) names.push_back(FieldName(f.name));
    EXPECT_EQ(names, (std::vector<std::string>{"author", "title", "journal", "year"}));
}

TEST_F(Panel, ClosingWithUnsavedChangesOffersCancel)
{
    // Marks the file as modified without an edit, which is enough to bring up the question. Cancel
    // must leave the count alone, or the second MayClose would have nothing to ask about.
    File().modification_count = 1;
    answers_ = {wxCANCEL};
    EXPECT_FALSE(frame_->MayClose());
    EXPECT_TRUE(AskedAbout("There are modified Bib-files:\n\n" + File().path));
    answers_ = {wxYES};
    EXPECT_TRUE(frame_->MayClose());
    EXPECT_EQ(File().modification_count, 0);
    EXPECT_NE(std::ifstream(File().path).peek(), EOF);
}

// A disk that takes no more (a file size limit stands in for a full
// disk: it fails the writes of any user, root included): closing with
// "Yes, save" keeps the window and the edit, and says why; the file on
// the disk stays whole and no temporary file is left.
TEST_F(Panel, ClosingWhenTheSaveFailsKeepsTheWindowAndSaysWhy)
{
    File().entries[1]->key = "edited";
    File().modification_count = 1;
    struct rlimit before;
    getrlimit(RLIMIT_FSIZE, &before);
    struct rlimit small = before;
    // Smaller than the database, whose first line alone is longer than 64 bytes, so the write must
    // fail. Just the soft limit is lowered, so it can be raised again without privileges.
    small.rlim_cur = 64;
    // By default SIGXFSZ ends the process. Ignored, it lets the write fail with the "File too
    // large" error the test expects.
    void (*previous)(int) = signal(SIGXFSZ, SIG_IGN);
    setrlimit(RLIMIT_FSIZE, &small);
    // The first answer asks for the save, the second dismisses the failure message.
    answers_ = {wxYES, wxOK};
    const bool closed = frame_->MayClose();
    // Lifted before the checks, since the limit would also hit a log that the test run writes to a
    // file. The signal handler comes back after the limit, so the two are not active together.
    setrlimit(RLIMIT_FSIZE, &before);
    signal(SIGXFSZ, previous);

    EXPECT_FALSE(closed);
    EXPECT_TRUE(AskedAbout("The modified Bib-files were not all saved:\n\nERROR: Can't open file: " + File().path +
                           " (File too large)"));
    EXPECT_EQ(File().modification_count, 1);
    EXPECT_EQ(File().entries[1]->key, "edited");
    EXPECT_EQ(BibTestText(File().path), kBib);
    for (const auto& entry : std::filesystem::directory_iterator(dir_))
        EXPECT_EQ(entry.path().filename().string().find(".refkeep-"), std::string::npos) << entry.path();

    // With the limit gone the same save succeeds, which shows that the failed attempt left the
    // edit ready for another try.
    answers_ = {wxYES};
    EXPECT_TRUE(frame_->MayClose());
    EXPECT_NE(BibTestText(File().path).find("{edited,"), std::string::npos);
}

// Another program appends an entry to the file between the load and the
// save. The save asks; each answer keeps the data where the user chose:
// reloaded (the appended entry in the window), overwritten (the edit on
// the disk), saved elsewhere (the edit in the copy, the appended entry on
// the disk), or cancelled (both kept, nothing written, the window open).
TEST_F(Panel, SavingAFileAnotherProgramChangedAsksAndEachAnswerKeepsTheData)
{
    // Expected outcome for each answer. `closes` is the result of MayClose, and the other flags
    // tell where "edited" and "appended" may be found afterwards. Reloading gives up the edit, so
    // it is in neither file.
    const struct {
        DiskChangeAnswer answer;
        bool closes;
        bool edit_on_disk, appended_on_disk, appended_in_window, edit_in_copy;
    } cases[] = {
        {DiskChangeAnswer::kReload, true, false, true, true, false},
        {DiskChangeAnswer::kOverwrite, true, true, false, false, false},
        {DiskChangeAnswer::kSaveElsewhere, true, false, true, false, true},
        {DiskChangeAnswer::kCancel, false, false, true, false, false},
    };
    // Both hooks are kept and put back at the end, because the replacements refer to local
    // variables of this test.
    const auto ask_before = AskAboutDiskChange;
    const auto path_before = AskCopyPath;
    const std::string copy = (dir_ / "copy.bib").string();
    AskCopyPath = [&](const wxString&, wxWindow*) { return wxString::FromUTF8(copy); };
    for (const auto& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.answer));
        // Undoes what the previous case left in the file; the old copy is removed for the same
        // reason.
        std::ofstream((dir_ / "refs.bib").string()) << kBib;
        std::filesystem::remove(copy);
        ApplyCommand("", panel_);  // closes the file, so that the next command reads it anew
        ApplyCommand((dir_ / "refs.bib").string(), panel_);
        File().entries[1]->key = "edited";
        File().modification_count = 1;
        // Written after the load, so the disk no longer matches what the program read.
        std::ofstream((dir_ / "refs.bib").string(), std::ios::app) << "@misc{appended, note={by another program}}\n";
        int asked = 0;
        AskAboutDiskChange = [&](const wxString& path, wxWindow*) {
            ++asked;
            EXPECT_EQ(path.utf8_string(), File().path);
            return c.answer;
        };
        answers_ = {wxYES};
        EXPECT_EQ(frame_->MayClose(), c.closes);
        EXPECT_EQ(asked, 1);
        const std::string disk = BibTestText(File().path);
        EXPECT_EQ(disk.find("{edited,") != std::string::npos, c.edit_on_disk) << disk;
        EXPECT_EQ(disk.find("{appended,") != std::string::npos, c.appended_on_disk) << disk;
        bool in_window = false;
        for (const auto& e : File().entries) in_window = in_window || e->key == "appended";
        EXPECT_EQ(in_window, c.appended_in_window);
        EXPECT_EQ(BibTestText(copy).find("{edited,") != std::string::npos, c.edit_in_copy);
        // Without this the cancelled case would leave its file marked as modified.
        File().modification_count = 0;
    }
    AskAboutDiskChange = ask_before;
    AskCopyPath = path_before;
}

TEST_F(Panel, GoingToTheBackgroundWithDashASavesSilently)
{
    File().modification_count = 1;
    // The false argument means the application loses the focus. ProcessEvent runs the handlers
    // before it returns, so the results can be checked at once.
    wxActivateEvent away(wxEVT_ACTIVATE_APP, false);
    wxTheApp->ProcessEvent(away);
    EXPECT_EQ(File().modification_count, 1);  // without -a only reported
    EXPECT_TRUE(Reported("INFO: Comming to backgroind"));
    AutoSaveOnDeactivate = true;
    wxTheApp->ProcessEvent(away);
    AutoSaveOnDeactivate = false;
    EXPECT_EQ(File().modification_count, 0);
    EXPECT_TRUE(asked_.empty());
}

// Both files give the list suffix "(refs)", and the panel resolves it to the first of them. That
// file has no "elsewhere", hence its path in the label, but no entry and no rows.
TEST_F(Panel, SecondFileWithTheSameBaseNameIsShownAsTheFirst)
{
    std::filesystem::create_directories(dir_ / "other");
    std::ofstream((dir_ / "other" / "refs.bib").string()) << "@misc{elsewhere, note={n}}\n";
    ApplyCommand((dir_ / "refs.bib").string() + " " + (dir_ / "other" / "refs.bib").string(), panel_);
    Select("elsewhere");
    EXPECT_EQ(panel_->FindWindow(kIdFileLabel)->GetLabel().utf8_string(), File().path);
    EXPECT_EQ(panel_->ShownEntry(), nullptr);
    EXPECT_EQ(panel_->UsedRows(), 0);
}

TEST_F(Panel, RowsStretchToTheRightEdgeAndTheHelpLineSitsAtTheBottom)
{
    frame_->SetClientSize(900, 700);
    PumpEvents();
    wxSize client = panel_->GetClientSize();
    const FieldRow& row = panel_->Row(0);
    EXPECT_EQ(row.remove->GetRect().GetRight(), client.x);
    // Four pixels apart.
    EXPECT_EQ(row.remove->GetRect().GetLeft() - row.value->GetRect().GetRight() - 1, 4);
    wxWindow* help = panel_->FindWindow(kIdHelpLine);
    EXPECT_TRUE(help->IsShown());
    // Bottom plus 1 is the first pixel below the line, so 8 pixels stay free under it.
    EXPECT_EQ(help->GetRect().GetBottom() + 1, client.y - 8);
    EXPECT_EQ(panel_->FindWindow(kIdAbout)->GetRect().GetRight(), client.x);
}

TEST_F(Panel, UntouchedValuesKeepTheirBytesThroughACommit)
{
    // A Latin-1 value shows as text but is written back unchanged.
    std::ofstream((dir_ / "latin.bib").string()) << "@misc{l, author={Bront\xEB}, note={n}}\n";
    ApplyCommand((dir_ / "latin.bib").string(), panel_);
    panel_->Command(kIdEscape);
    EXPECT_EQ(panel_->Row(0).value->GetValue(), wxString::FromUTF8("Bront\xC3\xAB"));
    Type(1, "changed");
    answers_ = {wxYES};
    panel_->Command(kIdEscape);
    // The row showed the letter as converted text, but a value nobody typed into must keep its
    // single original byte.
    EXPECT_EQ(FileTable[0]->entries[0]->fields[0].value, "Bront\xEB");
    EXPECT_EQ(FileTable[0]->entries[0]->fields[1].value, "changed");
}

// The installed path of a TeX Live file, "" when kpsewhich finds none.
std::string Installed(const std::string& name)
{
    std::string path;
    if (FILE* pipe = popen(("kpsewhich " + name).c_str(), "r")) {
        char line[4096];
        if (fgets(line, sizeof line, pipe)) path = line;
        pclose(pipe);
    }
    while (!path.empty() && path.back() == '\n') path.pop_back();
    return path;
}

// An edit committed in the entry editor and saved changes only the edited
// field's line of TeX Live's example database: the entry keeps its place,
// the other fields their text, and no empty line is left behind.
TEST_F(Panel, CommittedEditOfTheExampleDatabaseChangesOnlyTheFieldsLine)
{
    const std::string installed = Installed("xampl.bib");
    if (installed.empty()) GTEST_SKIP() << "xampl.bib not installed";
    const std::string original = BibTestText(installed);
    struct Case {
        const char* entry_head;
        const char* key;
        const char* field;
        const char* value;
        const char* line_before;
        const char* line_after;
    };
    // The second case changes quotes to braces: an edited value is written in braces however it
    // was delimited before.
    const Case cases[] = {
        {"@ARTICLE{article-full,", "article-full", "title", "Gnus",
         "   title = {The Gnats and Gnus Document Preparation System},\n", "   title = {Gnus},\n"},
        {"@INPROCEEDINGS{inproceedings-full,", "inproceedings-full", "pages", "133--140",
         "   pages = \"133--139\",\n", "   pages = {133--140},\n"},
    };
    for (size_t c = 0; c < std::size(cases); ++c) {
        const Case& edit = cases[c];
        // Gives each copy its own base name, which shows up in the list line; Select can't be used
        // here because it expects "(refs)".
        const std::string name = "case" + std::to_string(c);
        const std::string path = (dir_ / (name + ".bib")).string();
        std::filesystem::copy_file(installed, path);
        ApplyCommand(path, panel_);
        PumpEvents();
        int line = List()->FindString(wxString::FromUTF8(std::string(edit.key) + " (" + name + ")"));
        ASSERT_NE(line, wxNOT_FOUND) << edit.key;
        List()->SetSelection(line);
        panel_->Command(kIdEntryList);
        panel_->Command(kIdEscape);
        const std::vector<std::string> rows = RowNames();
        const auto row = std::find(rows.begin(), rows.end(), edit.field);
        ASSERT_NE(row, rows.end()) << edit.field;
        Type(static_cast<int>(row - rows.begin()), edit.value);
        answers_ = {wxYES, wxYES};  // accept the changes, save the file
        panel_->Command(kIdEscape);
        panel_->Command(kIdSave);

        std::string expected = original;
        const size_t entry = expected.find(edit.entry_head);
        ASSERT_NE(entry, std::string::npos);
        // Searched from the entry's head onwards, as other entries may hold the same line.
        const size_t at = expected.find(edit.line_before, entry);
        ASSERT_NE(at, std::string::npos);
        expected.replace(at, std::strlen(edit.line_before), edit.line_after);
        // The whole file is compared, so a reformatted line or a moved entry elsewhere fails the
        // test too.
        EXPECT_EQ(BibTestText(path), expected) << edit.key;
    }
}

TEST_F(Panel, TypedGuillemetsBecomeAMacroReference)
{
    Select("art");
    panel_->Command(kIdEscape);
    Type(2, wxString::FromUTF8("\xC2\xAB" "jacm\xC2\xBB"));
    answers_ = {wxYES};
    panel_->Command(kIdEscape);
    // Building a string from the first marker keeps `+` from being plain pointer arithmetic on the
    // literal. The two typed signs are stored as these single characters around the macro name.
    std::string expected = std::string(1, MacroOpen) + "jacm" + MacroClose;
    EXPECT_EQ(EntryWithKey(File(), "art")->fields[2].value, expected);
}

}  // namespace
