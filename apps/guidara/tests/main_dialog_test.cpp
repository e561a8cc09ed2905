// The MainHelp dialog over a documentation tree of the test's own: what the
// tree, the keyword search and the status line show, and where the
// controls lead.
#include "apps/guidara/bookmarks.h"
#include "apps/guidara/ui/bookmark_dialog.h"
#include "apps/guidara/ui/main_dialog.h"
#include "guidara_world.h"
#include "word_index_fixture.h"
#include "tests/program_kit/desktop.h"
#include "tests/wx_toolkit/modal_driver.h"
#include "tests/wx_toolkit/real_input.h"
#include "tests/wx_toolkit/wx_test_toolkit.h"

#include <gtest/gtest.h>

#include <wx/dialog.h>
#include <wx/frame.h>
#include <wx/timer.h>

#include <optional>
#include <string>

namespace guidara {
namespace {

using testing::DocRoot;
using testing::TestRoot;
using testing::WriteFile;

// One entry per document handed to the launcher's second function, as file, '#' and parameters. A
// document opened without parameters therefore ends in a bare '#', as in "plain.pdf#". It lives
// outside the fixture so that the launcher's lambda needs no capture, and SetUp empties it for
// each test.
std::vector<std::string> opened;

// Builds a small documentation tree, a keyword file and a word index on disk, then a real
// MainDialog over them in a frame. The helpers turn the tree and the list boxes into plain
// strings, so that a test can compare all that the user sees in one step.
class MainDialogTest : public ::testing::Test {
protected:
    // The order matters: the files must be on disk before the settings and the index are read, the
    // toolkit must run before a window is made, and Prepare fills the dialog before the frame is
    // shown.
    void SetUp() override {
        testing::SetUpWorld();
        pellix::testing::Start_Wx_Toolkit("guidara_window_tests");
        opened.clear();
        std::string ini = TestRoot() + "/texmf/guidara/guidara.INI";
        // Each '>' opens a level of the tree, and the last part is the document's title:
        // "LaTeX>Guides>User Guide" becomes two nested folders with "User Guide" inside.
        WriteFile(ini, "[DOC]\n"
                       "LaTeX>Guides>User Guide=latex/usrguide.pdf\n"
                       "LaTeX>Guides>Class Guide=latex/clsguide.pdf\n"
                       "TeX>Plain=plain.pdf\n");
        for (const char* name : {"latex/usrguide.pdf", "latex/clsguide.pdf", "plain.pdf"})
            WriteFile(DocRoot() + "/" + name, "%PDF-1.4\nstartxref\n");
        // The only keyword file, lying beside usrguide.pdf with the same base name, so of the
        // three titled documents just "User Guide" has keywords. "r1#r2" gives one keyword two
        // destinations. ".PLX.Help" does not appear in the keyword list but can be opened by
        // command.
        WriteFile(DocRoot() + "/latex/usrguide.DDF", "[Keywords]\nsingle=sec1\nhbox rules=r1#r2\n.PLX.Help=howto\n");
        testing::IndexFixture fixture;
        fixture.labels = {"latex/usrguide.pdf", "ref/texbook.pdf"};
        // A mark names a document by its place in the labels, counted from 1, and the numbers
        // after it are pages there until the next mark. This entry reads as pages 4 and 9 of
        // latex/usrguide.pdf and page 66 of ref/texbook.pdf.
        fixture.words["\\hbox"] = testing::Sixteen({testing::DocMark(1), 4, 9, testing::DocMark(2), 66});
        fixture.words["\\vbox"] = testing::Sixteen({testing::DocMark(2), 70});
        fixture.words["{tabular}"] = testing::Sixteen({testing::DocMark(1), 12});
        ASSERT_EQ(OpenWordIndex(index, fixture.write(TestRoot() + "/Command.Index")), 1);

        OpenContext context;
        context.settings = LoadSettings(ini);
        // Only the second function records anything; its 42 counts as success, while the 2
        // returned by the first and the last counts as failure. The empty answer of the fourth
        // means that no reader program is found.
        context.launcher = DocumentLauncher{[](const std::string&) { return 2; },
                                            [](const std::string& file, const std::string& parameters) {
                                                opened.push_back(file + "#" + parameters);
                                                return 42;
                                            },
                                            [](const std::string&, const std::string&) {},
                                            [](const std::string&) { return std::string(); },
                                            [](const std::string&) { return 2; }};
        frame = new wxFrame(nullptr, wxID_ANY, "test");
        dialog = new MainDialog(frame, context.settings, index, context);
        dialog->Prepare(true);
        frame->Show();
    }
    // The dialog is a child window of the frame and goes with it, so it is not destroyed
    // separately.
    void TearDown() override {
        frame->Destroy();
        CloseWordIndex(index);
    }
    // The tree as indented lines.
    void Dump(wxTreeItemId item, int depth, std::vector<std::string>& out) {
        // wxWidgets keeps its position among the children in this cookie, so each level of the
        // recursion needs its own.
        wxTreeItemIdValue cookie;
        for (wxTreeItemId child = dialog->tree()->GetFirstChild(item, cookie); child.IsOk();
             child = dialog->tree()->GetNextChild(item, cookie)) {
            // Two spaces per level, so a document two folders deep comes out as "    User Guide".
            out.push_back(std::string(2 * depth, ' ') + dialog->tree()->GetItemText(child).utf8_string());
            Dump(child, depth + 1, out);
        }
    }
    // Starts below the root: the root's own text is not in the result, and its children have no
    // indent.
    std::vector<std::string> Tree() {
        std::vector<std::string> out;
        Dump(dialog->tree()->GetRootItem(), 0, out);
        return out;
    }
    std::vector<std::string> Lines(wxListBox* list) {
        std::vector<std::string> out;
        for (unsigned i = 0; i < list->GetCount(); ++i)
            out.push_back(list->GetString(i).utf8_string());
        return out;
    }
    // Searches the whole tree, folders included, for an item with exactly this text. The pending
    // items are taken from the back, so later siblings are visited before earlier ones; a test
    // should ask for a text that occurs once. Without a match the returned id is invalid, which
    // IsOk() tells.
    wxTreeItemId Find(const std::string& text) {
        std::vector<wxTreeItemId> pending = {dialog->tree()->GetRootItem()};
        while (!pending.empty()) {
            wxTreeItemId item = pending.back();
            pending.pop_back();
            if (dialog->tree()->GetItemText(item).utf8_string() == text)
                return item;
            wxTreeItemIdValue cookie;
            for (wxTreeItemId c = dialog->tree()->GetFirstChild(item, cookie); c.IsOk();
                 c = dialog->tree()->GetNextChild(item, cookie))
                pending.push_back(c);
        }
        return {};
    }

    // The dialog works on this very object, so a test that closes or reopens it must call Prepare
    // again to bring the lists and the status line up to date.
    WordIndex index;
    wxFrame* frame = nullptr;
    MainDialog* dialog = nullptr;
};

TEST_F(MainDialogTest, ShowsTheCollectionAndItsWords) {
    // Three documents come from the settings and two from the labels of the word index, which
    // gives the 5 in the status line. With the five folders above them the tree has 10 lines.
    // usrguide.pdf appears twice, once by its title and once by its file name.
    EXPECT_EQ(Tree(), (std::vector<std::string>{"LaTeX", "  Guides", "    User Guide", "    Class Guide", "TeX",
                                                "  Plain", "latex", "  usrguide.pdf", "ref", "  texbook.pdf"}));
    // The words of the keyword file and those of the index share one sorted list. Tests below rely
    // on the positions: "hbox rules" is 0 and "\hbox" is 2.
    EXPECT_EQ(Lines(dialog->keywords()),
              (std::vector<std::string>{"hbox rules", "single", "\\hbox", "\\vbox", "{tabular}"}));
    EXPECT_EQ(dialog->status()->GetLabel().utf8_string(),
              "There are 5 documents including 2 TeX commands and 1 LaTeX environments.");
    // One item for each image: a document with a keyword file, a document without one, and a
    // folder.
    EXPECT_EQ(dialog->tree()->GetItemImage(Find("User Guide")), kImageUsed);
    EXPECT_EQ(dialog->tree()->GetItemImage(Find("Plain")), kImageNoKeys);
    EXPECT_EQ(dialog->tree()->GetItemImage(Find("Guides")), kImageNoDoc);
}

// Without a word index the status says what is missing and how to make it.
TEST_F(MainDialogTest, WithoutAWordIndexTheStatusSaysHowToBuildOne) {
    // Closing the index alone changes nothing on the screen; Prepare then finds it closed and
    // writes the message.
    CloseWordIndex(index);
    dialog->Prepare(true);
    const std::string status = dialog->status()->GetLabel().utf8_string();
    EXPECT_EQ(status, WordIndexMissingText());
    EXPECT_NE(status.find("guidara-wordindex -o "), std::string::npos) << status;
    EXPECT_NE(status.find("/doc/Command.Index"), std::string::npos) << status;
}

TEST_F(MainDialogTest, TypingSelectsTheFirstKeywordAndListsItsPlaces) {
    // SetValue sends a text event, as typing does, so the search runs at once. "\HB" finds
    // "\hbox": the beginning of a keyword is enough, and case does not count. Each document gets
    // one line with all its pages, and every page number is followed by a space.
    dialog->edit()->SetValue("\\HB");
    EXPECT_EQ(dialog->keywords()->GetSelection(), 2);
    EXPECT_EQ(Lines(dialog->destinations()),
              (std::vector<std::string>{"latex/usrguide.pdf#page=4 9 ", "ref/texbook.pdf#page=66 "}));
    // Without the backslash the text is itself the beginning of "hbox rules", and that match wins
    // over the command "\hbox".
    dialog->edit()->SetValue("hbox");
    EXPECT_EQ(dialog->keywords()->GetSelection(), 0);
    // Sorted, with the keyword's oldest destination selected.
    EXPECT_EQ(Lines(dialog->destinations()),
              (std::vector<std::string>{DocRoot() + "/latex/usrguide.pdf#r1", DocRoot() + "/latex/usrguide.pdf#r2"}));
    EXPECT_EQ(dialog->destinations()->GetStringSelection().utf8_string(), DocRoot() + "/latex/usrguide.pdf#r1");
}

// A plain word typed as a user types it (no backslash, no brace) finds the
// command or environment of that name, else the manual named so, else
// nothing: never an unrelated neighbour of the sorted list. A package's
// name finds its manuals first, before the places of a command of that
// name in other manuals.
TEST_F(MainDialogTest, TypingAPlainWordFindsItsCommandEnvironmentOrManual) {
    // The new index is written to the same path, so the old one is closed first. Prepare then
    // rebuilds the lists; the keywords from usrguide's keyword file stay, which the "single" row
    // relies on.
    CloseWordIndex(index);
    testing::IndexFixture fixture;
    fixture.labels = {"latex/geometry/geometry.pdf", "latex/hyperref/hyperref-doc.pdf", "latex/amsmath/amsbsy.pdf",
                      "latex/amsmath/amsmath.pdf", "latex/graphics/grfguide.pdf"};
    fixture.words["\\@"] = testing::Sixteen({testing::DocMark(2), 3});
    fixture.words["\\hypersetup"] = testing::Sixteen({testing::DocMark(2), 7});
    fixture.words["\\hyperref"] = testing::Sixteen({testing::DocMark(2), 5, 8});
    fixture.words["{tabular}"] = testing::Sixteen({testing::DocMark(1), 12});
    // \graphics named in no manual of the graphics bundle; \geometry in
    // a manual that sorts before geometry's own.
    fixture.words["\\graphics"] = testing::Sixteen({testing::DocMark(1), 30, testing::DocMark(3), 2});
    fixture.words["\\geometry"] = testing::Sixteen({testing::DocMark(1), 4, testing::DocMark(3), 9});
    ASSERT_EQ(OpenWordIndex(index, fixture.write(TestRoot() + "/Command.Index")), 1);
    dialog->Prepare(true);

    struct Case {
        const char* typed;
        const char* keyword;  // selected in the keyword list, "" for none
        std::vector<std::string> places;
        const char* manual;  // selected in the tree, "" for none
    };
    // "geomet" and "geometry" both find \geometry, but only the full word names a manual, which
    // moves geometry.pdf from second place to first. "amsmath" is no keyword, so the PDFs of its
    // folder are listed without pages, the one of that name first. "graphics" puts grfguide.pdf
    // first although the index has no page for \graphics there. "hyperrefs" is one letter too long
    // for \hyperref and must find nothing.
    const Case cases[] = {
        {"hyperref", "\\hyperref", {"latex/hyperref/hyperref-doc.pdf#page=5 8 "}, "hyperref-doc.pdf"},
        {"tabular", "{tabular}", {"latex/geometry/geometry.pdf#page=12 "}, ""},
        {"single", "single", {DocRoot() + "/latex/usrguide.pdf#sec1"}, ""},
        {"geomet", "\\geometry", {"latex/amsmath/amsbsy.pdf#page=9 ", "latex/geometry/geometry.pdf#page=4 "}, ""},
        {"geometry",
         "\\geometry",
         {"latex/geometry/geometry.pdf#page=4 ", "latex/amsmath/amsbsy.pdf#page=9 "},
         "geometry.pdf"},
        {"amsmath", "", {"latex/amsmath/amsmath.pdf", "latex/amsmath/amsbsy.pdf"}, "amsmath.pdf"},
        {"graphics",
         "\\graphics",
         {"latex/graphics/grfguide.pdf", "latex/amsmath/amsbsy.pdf#page=2 ", "latex/geometry/geometry.pdf#page=30 "},
         "grfguide.pdf"},
        {"hyperrefs", "", {}, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        // ChangeValue sends no event, unlike SetValue, so emptying the field starts no search. The
        // selections and the places are cleared by hand; otherwise a row could pass on what the
        // row before it left behind.
        dialog->edit()->ChangeValue("");
        dialog->keywords()->SetSelection(wxNOT_FOUND);
        dialog->destinations()->Clear();
        dialog->tree()->Unselect();
        std::string why;
        ASSERT_TRUE(pellix::testing::Type_Into_Field(dialog->edit(), c.typed, &why)) << why;
        EXPECT_EQ(dialog->keywords()->GetStringSelection().utf8_string(), c.keyword);
        EXPECT_EQ(Lines(dialog->destinations()), c.places);
        // Go To opens the first place: the package's manual when it names one.
        if (*c.manual && !c.places.empty())
            EXPECT_EQ(dialog->destinations()->GetSelection(), 0);
        // With nothing selected the id is invalid and must not be asked for its text, so the row
        // compares an empty string instead.
        const wxTreeItemId selected = dialog->tree()->GetSelection();
        EXPECT_EQ(selected.IsOk() ? dialog->tree()->GetItemText(selected).utf8_string() : "", c.manual);
    }
}

TEST_F(MainDialogTest, ChoosingAPlaceSelectsItsDocument) {
    dialog->edit()->SetValue("\\vbox");
    // Selecting from code sends no event in wxWidgets, so the test sends the one that a click
    // would cause.
    dialog->destinations()->SetSelection(0);
    wxCommandEvent selected(wxEVT_LISTBOX, kDestinationList);
    selected.SetEventObject(dialog->destinations());
    dialog->destinations()->GetEventHandler()->ProcessEvent(selected);
    EXPECT_EQ(dialog->tree()->GetItemText(dialog->tree()->GetSelection()).utf8_string(), "texbook.pdf");
    EXPECT_TRUE(dialog->open_button()->IsEnabled());

    wxCommandEvent go(wxEVT_BUTTON, kGoTo);
    dialog->GetEventHandler()->ProcessEvent(go);
    // An index document is looked up in the tree; this one is not
    // installed, and the test's server has nothing: it is not opened.
    EXPECT_TRUE(opened.empty());
    dialog->tree()->SelectItem(Find("Plain"));
    wxCommandEvent open(wxEVT_BUTTON, kOpen);
    dialog->GetEventHandler()->ProcessEvent(open);
    EXPECT_EQ(opened, std::vector<std::string>{DocRoot() + "/plain.pdf#"});
    // A folder has no document behind it, so there is nothing to open.
    dialog->tree()->SelectItem(Find("Guides"));
    EXPECT_FALSE(dialog->open_button()->IsEnabled());
}

TEST_F(MainDialogTest, CommandsSearchAndOpen) {
    // The leading "?#" asks for a search: the rest goes into the edit field and the window is to
    // be shown. "{tab" is the beginning of "{tabular}", which the index places on page 12 of the
    // first label.
    CommandView view = dialog->Execute("?#{tab");
    EXPECT_TRUE(view.show_window);
    EXPECT_EQ(dialog->edit()->GetValue().utf8_string(), "{tab");
    EXPECT_EQ(dialog->keywords()->GetStringSelection().utf8_string(), "{tabular}");
    EXPECT_EQ(Lines(dialog->destinations()), std::vector<std::string>{"latex/usrguide.pdf#page=12 "});

    // A word that no keyword begins with picks the manual named so.
    view = dialog->Execute("plain");
    EXPECT_TRUE(view.show_window);
    EXPECT_EQ(dialog->keywords()->GetSelection(), wxNOT_FOUND);
    EXPECT_EQ(dialog->tree()->GetItemText(dialog->tree()->GetSelection()).utf8_string(), "Plain");

    // Without "?#" a keyword opens its destination directly. ".plx.help" finds the entry written
    // ".PLX.Help", so case does not count here either. The list holds exactly these two documents,
    // which also shows that the two commands before them opened nothing.
    dialog->Execute("single");
    dialog->Execute(".plx.help");
    EXPECT_EQ(opened, (std::vector<std::string>{DocRoot() + "/latex/usrguide.pdf#sec1",
                                                DocRoot() + "/latex/usrguide.pdf#howto"}));
}

TEST_F(MainDialogTest, MarkingADocumentChangesItsImageAndTheKeywords) {
    testing::MakeParentFolders(testing::UserIni());
    dialog->tree()->SelectItem(Find("User Guide"));
    // Only the two keywords from the document's own keyword file go, leaving 3 of 5. The words of
    // the index stay, even those with pages in usrguide.pdf.
    dialog->Command(kMarkNotSearched);
    EXPECT_EQ(dialog->tree()->GetItemImage(Find("User Guide")), kImageUnused);
    EXPECT_EQ(Lines(dialog->keywords()), (std::vector<std::string>{"\\hbox", "\\vbox", "{tabular}"}));
    dialog->Command(kMarkSearched);
    EXPECT_EQ(dialog->tree()->GetItemImage(Find("User Guide")), kImageUsed);
    EXPECT_EQ(Lines(dialog->keywords()).size(), 5u);
}

TEST_F(MainDialogTest, ShowAllSwitchesTheDocumentsWithoutKeywords) {
    // The switch is kept as a setting, so the folder of the user's INI file is made first.
    testing::MakeParentFolders(testing::UserIni());
    // The test begins with every document shown, so the first command turns that off and the
    // second turns it on again. With it off, folders left without a document vanish too, and 10
    // lines shrink to 3.
    dialog->Command(kShowAll);
    EXPECT_EQ(Tree(), (std::vector<std::string>{"LaTeX", "  Guides", "    User Guide"}));
    EXPECT_STREQ(LKDValue("Guidara", "ShowAll"), "0");
    // Places in documents left out of the tree are still listed.
    dialog->edit()->SetValue("\\vbox");
    EXPECT_EQ(Lines(dialog->destinations()), std::vector<std::string>{"ref/texbook.pdf#page=70 "});
    dialog->Command(kShowAll);
    EXPECT_EQ(Tree().size(), 10u);
}

// Every item of the tree's context menu, opened with the right button on
// a document and chosen by its letter, as a user does, and what the user
// then sees. A menu that never opens, or an item that does another
// command, fails its row.
TEST_F(MainDialogTest, EveryItemOfTheTreesContextMenuDoesItsCommand) {
    testing::MakeParentFolders(testing::UserIni());
    // Finds the item anew at each call, since a command can change the tree and an id kept from
    // before might no longer be valid.
    const auto image = [&] { return dialog->tree()->GetItemImage(Find("User Guide")); };
    std::string bookmarks_shown;
    // A modal dialog runs its own event loop and would hold up the test until somebody closes it.
    // The driver waits for the condition in the first function, then runs the second, which notes
    // the title and ends the dialog.
    pellix::testing::Modal_Driver bookmarks(
        {{"the Bookmarks dialog",
          [&] {
              for (wxWindow* window : wxTopLevelWindows)
                  if (auto* shown = wxDynamicCast(window, wxDialog); shown && shown->IsModal())
                      return shown->IsShownOnScreen();
              return false;
          },
          [&] {
              for (wxWindow* window : wxTopLevelWindows)
                  if (auto* shown = wxDynamicCast(window, wxDialog); shown && shown->IsModal()) {
                      // The title is copied before EndModal, after which the dialog may be gone.
                      bookmarks_shown = shown->GetTitle().utf8_string();
                      shown->EndModal(wxID_CANCEL);
                  }
          }}});
    // The rows run in this order on one dialog and depend on it: "d" reduces the keywords from 5
    // to 3, "s" brings them back, and "a" cuts the tree to 3 lines. "User Guide" is still among
    // those, so the last row can click on it too.
    struct MenuCase {
        const char* key;
        const char* effect;
        std::function<bool()> seen;
    } cases[] = {
        {"d", "leaves the document's keywords out",
         [&] { return image() == kImageUnused && Lines(dialog->keywords()).size() == 3; }},
        {"s", "searches the document's keywords",
         [&] { return image() == kImageUsed && Lines(dialog->keywords()).size() == 5; }},
        {"a", "shows only the documents with keywords", [&] { return Tree().size() == 3; }},
        {"b", "opens the bookmarks", [&] { return bookmarks_shown == "Bookmarks"; }},
    };
    // Laid out and shown first: an item's place is known only then.
    std::string why;
    ASSERT_TRUE(pellix::testing::Focus_In(dialog->tree(), &why)) << why;
    // Each click at a place of its own: two at one place are a double
    // click, which opens no menu.
    int place = 0;
    for (const MenuCase& c : cases) {
        // Its folders open, as the user opens them to reach it.
        dialog->tree()->EnsureVisible(Find("User Guide"));
        wxRect item;
        // An item that is not visible has no rectangle, so the events run until the tree has laid
        // it out. The last argument asks for the text alone, which keeps the click on the label.
        ASSERT_TRUE(pellix::testing::Run_Wx_Events_Until(
            [&] { return dialog->tree()->GetBoundingRect(Find("User Guide"), item, true) && item.width > 0; }, 20))
            << c.key;
        // The clicks fall 4, 14, 24 and 34 pixels from the left edge of the text, at half its
        // height. A further row moves 10 pixels on and must still hit the label.
        ASSERT_TRUE(pellix::testing::Choose_From_Context_Menu(dialog->tree(), item.x + 4 + 10 * place++,
                                                              item.y + item.height / 2, {c.key}, &why))
            << c.key << ": " << why;
        EXPECT_TRUE(pellix::testing::Run_Wx_Events_Until(c.seen, 20)) << c.key << " " << c.effect;
    }
    // The driver must have met its dialog; this fails if the Bookmarks window never came up.
    EXPECT_FALSE(bookmarks.Timed_Out());
}

// Escape minimises Guidara, whichever control has the keyboard.
TEST_F(MainDialogTest, EscapeMinimisesTheWindow) {
    std::string why;
    std::optional<pellix::testing::Desktop> desktop = pellix::testing::Desktop::Start(TestRoot(), &why);
    ASSERT_TRUE(desktop) << why;
    // Shown again, the window is the window manager's, which minimises it.
    frame->Hide();
    // The title sets this window apart: the wait below looks for "by Escape" among the windows of
    // this process.
    frame->SetTitle("Guidara minimised by Escape");
    frame->Show();
    // The key is pressed only once the window manager reports the window as shown normally, since
    // before that there is nothing for it to minimise.
    ASSERT_TRUE(pellix::testing::Run_Wx_Events_Until(
        [&] { return pellix::testing::Desktop::State_Of(pellix::testing::Desktop::Shown_Window_Of(getpid(), "by Escape")) == "Normal"; },
        30));
    ASSERT_TRUE(pellix::testing::Press_Key_In(dialog->tree(), "Escape", pellix::testing::kNoModifier, &why)) << why;
    // The window manager does the minimising, and the frame learns of it by an event, so the state
    // is waited for and not read at once.
    EXPECT_TRUE(pellix::testing::Run_Wx_Events_Until([&] { return frame->IsIconized(); }, 30));
}

// Ctrl+Q closes Guidara's window (which ends the program), whichever
// control has the keyboard.
TEST_F(MainDialogTest, ControlQClosesTheWindow) {
    int closes = 0;
    // The veto keeps the frame alive, so the same window can be tried with the next control and is
    // still there for TearDown.
    frame->Bind(wxEVT_CLOSE_WINDOW, [&](wxCloseEvent& event) {
        ++closes;
        event.Veto();
    });
    std::string why;
    for (wxWindow* control : {static_cast<wxWindow*>(dialog->tree()), static_cast<wxWindow*>(dialog->edit())}) {
        // Compared with the count before this key press, so a close caused from the tree cannot
        // pass for one from the edit field.
        const int before = closes;
        ASSERT_TRUE(pellix::testing::Press_Key_In(control, "q", pellix::testing::kControl, &why)) << why;
        EXPECT_TRUE(pellix::testing::Run_Wx_Events_Until([&] { return closes > before; }, 30))
            << control->GetClassInfo()->GetClassName();
    }
}

// Runs without the fixture and so prepares the world and the toolkit itself. The folder of the
// user's INI file must exist before the bookmarks are written.
TEST(BookmarkDialogTest, ShowsOpensAndDeletesBookmarks) {
    testing::SetUpWorld();
    pellix::testing::Start_Wx_Toolkit("guidara_window_tests");
    testing::MakeParentFolders(testing::UserIni());
    ASSERT_TRUE(WriteBookmark("Guide", "%s/guide.pdf#page=3"));
    ASSERT_TRUE(WriteBookmark("Book", "book.pdf"));
    static std::vector<std::string> chosen;
    // "/root" is the folder put in place of "%s": the dialog shows the destination as stored,
    // "%s/guide.pdf#page=3", but hands over "/root/guide.pdf#page=3".
    auto* bookmarks = new BookmarkDialog(nullptr, "/root", [](const std::string& d) { chosen.push_back(d); });
    ASSERT_EQ(bookmarks->labels()->GetCount(), 2u);
    bookmarks->labels()->SetStringSelection("Guide");
    // SetStringSelection sends no event, so the destination line changes only when this one is
    // processed.
    wxCommandEvent picked(wxEVT_LISTBOX, bookmarks->labels()->GetId());
    picked.SetEventObject(bookmarks->labels());
    bookmarks->labels()->GetEventHandler()->ProcessEvent(picked);
    EXPECT_EQ(bookmarks->destination()->GetLabel().utf8_string(), "%s/guide.pdf#page=3");
    bookmarks->OpenChosen();
    EXPECT_EQ(chosen, std::vector<std::string>{"/root/guide.pdf#page=3"});
    bookmarks->DeleteChosen();
    // The bookmark must go from the stored settings as well as from the list on the screen.
    EXPECT_EQ(BookmarkLabels(), std::vector<std::string>{"Book"});
    EXPECT_EQ(bookmarks->labels()->GetCount(), 1u);
    bookmarks->Destroy();
}

}  // namespace
}  // namespace guidara
