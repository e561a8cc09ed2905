// Scrivla's installed prolog builds its menus through the GUI operators:
// the menu bar it leaves, and what its commands do when chosen.
#include <cstdlib>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include <wx/app.h>
#include <wx/menu.h>

#include "editor/clipboard.h"
#include "editor/clipboard_wx.h"
#include "editor/psedit_state.h"
#include "editor/text_buffer.h"
#include "editor/viewport.h"
#include "shell/app_timer.h"
#include "shell/gui/choosers.h"
#include "shell/gui/message_box.h"
#include "shell/gui/tests/gui_fixture.h"
#include "shell/script_events.h"
#include "shell/startup_ps.h"
#include "tests/program_kit/user_ini.h"
#include "tests/wx_toolkit/wx_test_toolkit.h"
#include "build_paths.h"

namespace {

// One frame serves the whole test program, so the cases share its menus and source pages. The
// environment sets it before the first test runs.
MyFrame* frame = nullptr;
// Whether each item of the menu bar was enabled once the prolog had run:
// the cases that follow open and close documents, which changes it.
std::map<int, bool> enabled_at_start;

// Records the items of a menu and, by recursion, those of its submenus. Items that share an id, as
// separators do, overwrite one another, so the map answers reliably just for ids that are unique
// in the bar.
void note_enabled_items(const wxMenu& menu) {
    for (const wxMenuItem* item : menu.GetMenuItems()) {
        enabled_at_start[item->GetId()] = item->IsEnabled();
        if (item->GetSubMenu()) note_enabled_items(*item->GetSubMenu());
    }
}

// Brings the program up once for all cases: toolkit, editor hooks, parameters and clipboard first,
// then the frame, then the prolog. The enabled states are noted last, when the menus exist and no
// case has opened a document yet.
class InstalledProlog : public ::testing::Environment {
public:
    void SetUp() override {
        pellix::testing::Write_User_Texmf_Ini(std::string("VM=") + PELLIX_TEXMF_DIR + "/VM//;" + PELLIX_TEXMF_DIR + "//\n");
        pellix::testing::Start_Wx_Toolkit("installed_menus_tests");
        PSEditShellHooks hooks{};
        hooks.attach_window = AttachWindow;
        PSEdit_SetShellHooks(hooks);
        AppTimer_RegisterParameters();
        Clipboard_SetAccess(Clipboard_WxAccess());
        // The program makes its frame before the prolog runs, which builds
        // the menus into it.
        frame = new MyFrame(nullptr, wxID_ANY, "Scrivla", wxDefaultPosition, wxSize(900, 600),
                            wxDEFAULT_FRAME_STYLE);
        // Without the prolog's menus no case could mean anything, so a failed start ends the whole
        // program and prints the message ring instead of failing case by case.
        if (App_StartPS("") != 1) ExitWithMessages("the prolog did not run");
        for (size_t i = 0; i < frame->GetMenuBar()->GetMenuCount(); ++i)
            note_enabled_items(*frame->GetMenuBar()->GetMenu(i));
    }
    void TearDown() override {
        frame->Destroy();
        StopToolkit();
    }
};

// Registered while statics are initialised, hence before the tests run. Googletest takes ownership
// of the object and deletes it.
const auto* environment = ::testing::AddGlobalTestEnvironment(new InstalledProlog);

struct ItemCase {
    int id;
    const char* menu;
    const char* label;  // without mnemonics and accelerator
    int key;            // accelerator key with Ctrl, 0 for none
    bool enabled;       // at start, with no document open
};

class InstalledMenu : public ::testing::TestWithParam<ItemCase> {};

TEST_P(InstalledMenu, ItemIsInTheMenuBar) {
    const ItemCase& c = GetParam();
    wxMenuBar* bar = frame->GetMenuBar();
    wxMenu* menu = nullptr;
    wxMenuItem* item = bar->FindItem(c.id, &menu);
    // FindItem searches submenus too and sets menu to the one that directly holds the item. The
    // comparison with the titled menu below therefore fails for an item that has slipped into a
    // submenu.
    ASSERT_NE(item, nullptr) << c.label;
    EXPECT_EQ(item->GetItemLabelText(), c.label);
    const int index = bar->FindMenu(c.menu);
    ASSERT_NE(index, wxNOT_FOUND) << c.menu;
    EXPECT_EQ(bar->GetMenu(static_cast<size_t>(index)), menu);
    wxAcceleratorEntry* accel = item->GetAccel();
    if (c.key) {
        ASSERT_NE(accel, nullptr) << c.label;
        EXPECT_EQ(accel->GetKeyCode(), c.key);
        EXPECT_EQ(accel->GetFlags(), wxACCEL_CTRL);
    } else {
        EXPECT_EQ(accel, nullptr) << c.label;
    }
    // GetAccel hands out a new entry that the caller owns; for an item without an accelerator it
    // is null, which delete accepts.
    delete accel;
    // The presence of the id is checked first, because operator[] would insert false for a missing
    // one and a case that expects a disabled item would pass.
    ASSERT_EQ(enabled_at_start.count(c.id), 1u) << c.label;
    EXPECT_EQ(enabled_at_start[c.id], c.enabled) << c.label;
}

INSTANTIATE_TEST_SUITE_P(
    Items, InstalledMenu,
    ::testing::Values(ItemCase{100, "File", "New", 'N', true}, ItemCase{101, "File", "Open...", 'O', true},
                      ItemCase{102, "File", "Save", 'S', false}, ItemCase{103, "File", "Save As...", 0, true},
                      ItemCase{104, "File", "Close", 'W', true}, ItemCase{109, "File", "Exit", 'Q', true},
                      ItemCase{200, "Edit", "Undo", 'Z', false}, ItemCase{201, "Edit", "Redo", 'Y', false},
                      ItemCase{202, "Edit", "Cut", 'X', false}, ItemCase{203, "Edit", "Copy", 'C', false},
                      ItemCase{204, "Edit", "Paste", 'V', true}, ItemCase{900, "Help", "About Scrivla...", 0, true}));

// Each case starts as the program does, with no document open: the pages
// a case before opened go, and their buffers with them.
class InstalledMenus : public ::testing::Test {
protected:
    void SetUp() override {
        // The page count is taken once and the current view closed that many times; the assertion
        // after the loop catches a close that left its page behind.
        for (size_t pages = frame->Sources()->GetPageCount(); pages > 0; --pages) {
            Viewport* view = frame->CurrentSourceView();
            ASSERT_NE(view, nullptr);
            // The buffer pointer is fetched while the view is still open, since the view is not
            // touched again after the close.
            TextBuffer* buffer = view->buffer;
            CloseViewWindow(view);  // the page's window detaches the view
            buf_kill(buffer);
        }
        ASSERT_EQ(frame->Sources()->GetPageCount(), 0u);
    }
};

TEST_F(InstalledMenus, FileEditAndHelpInThisOrder) {
    wxMenuBar* bar = frame->GetMenuBar();
    const int file = bar->FindMenu("File"), edit = bar->FindMenu("Edit"), help = bar->FindMenu("Help");
    // Only File needs this check: a missing Edit or Help gives wxNOT_FOUND, which is -1 and fails
    // the comparisons below. File must come first, while other menus may stand between the three.
    ASSERT_NE(file, wxNOT_FOUND);
    EXPECT_EQ(file, 0);
    EXPECT_GT(edit, file);
    EXPECT_GT(help, edit);
}

// Sends the command straight to the frame and handles it before returning, so a caller can check
// the result at once. The event does not pass through the menu item, so a disabled command such as
// 102 is delivered as well.
void choose(int id) {
    wxPostEvent(frame, wxCommandEvent(wxEVT_MENU, id));
    wxTheApp->ProcessPendingEvents();
}

TEST_F(InstalledMenus, NewOpensAnUntitledSourcePage) {
    choose(100);
    choose(100);
    EXPECT_EQ(frame->Sources()->GetPageCount(), 2u);
    EXPECT_EQ(frame->Sources()->GetPageText(0), "Untitled-1.tex");
    EXPECT_EQ(frame->Sources()->GetPageText(1), "Untitled-2.tex");
}

// The path that pick answers with; an empty one plays the cancelled dialog.
wxString picked;
bool pick(const wxString&, const wxString& filter, bool, wxString* path) {
    EXPECT_TRUE(filter.StartsWith("TeX sources|*.tex|")) << filter;
    *path = picked;
    return !picked.empty();
}

TEST_F(InstalledMenus, OpenLoadsTheChosenFile) {
    const std::string file = std::string(std::getenv("HOME")) + "/chosen.tex";
    std::ofstream(file) << "\\documentclass{article}\n";
    picked = wxString::FromUTF8(file);
    const FileChooser before = Chooser_SetFile(pick);
    choose(101);
    picked.clear();
    choose(101);  // cancelled: nothing more opens
    // The previous chooser is put back before the first ASSERT, because a failing ASSERT leaves
    // the test at once and would otherwise leave pick installed for later cases.
    Chooser_SetFile(before);
    ASSERT_EQ(frame->Sources()->GetPageCount(), 1u);
    EXPECT_EQ(frame->Sources()->GetPageText(0), "chosen.tex");
}

// The first line of the view's buffer.
std::string first_line(Viewport* view) {
    // The line operator works on the current view, so that is set first. The text comes back in
    // parentheses, as OperandStack writes strings, and "?" stands for a stack that does not hold
    // exactly one object.
    PSEdit_SetCurrentView(view);
    EXPECT_EQ(RunScript("0 line"), 0);
    const std::vector<std::string> stack = OperandStack();
    return stack.size() == 1 ? stack[0] : "?";
}

// Sets the region and cursor by script, then sends the menu event for this view directly instead
// of through the frame. An empty selection script leaves the region as the previous command left
// it.
void edit_menu(Viewport* view, int id, const char* selection) {
    PSEdit_SetCurrentView(view);
    ASSERT_EQ(RunScript(selection), 0);
    ScrEvent(view, "Menu", 1, id);
}

TEST_F(InstalledMenus, EditCommandsWorkOnTheView) {
    const std::string file = std::string(std::getenv("HOME")) + "/edit.tex";
    std::ofstream(file) << "hello world\n";
    picked = wxString::FromUTF8(file);
    const FileChooser before = Chooser_SetFile(pick);
    choose(101);
    Chooser_SetFile(before);
    Viewport* view = frame->CurrentSourceView();
    ASSERT_NE(view, nullptr);
    edit_menu(view, 202, "0 0 0 6 setregion 0 6 setcursor");  // Cut "hello "
    EXPECT_EQ(first_line(view), "(world)");
    edit_menu(view, 204, "0 5 0 5 setregion 0 5 setcursor");  // Paste at the end
    EXPECT_EQ(first_line(view), "(worldhello )");
    edit_menu(view, 203, "0 0 0 5 setregion");                // Copy "world"
    edit_menu(view, 204, "0 0 0 5 setregion 0 5 setcursor");  // Paste over the selection
    EXPECT_EQ(first_line(view), "(worldhello )");
    // Pasting "world" over "world" left the line looking the same, yet it is an undo step of its
    // own. The first undo takes back that paste, the second the "hello " added at the end, and one
    // redo brings "hello " back.
    edit_menu(view, 200, "");                                 // Undo the paste
    edit_menu(view, 200, "");                                 // and the one before
    EXPECT_EQ(first_line(view), "(world)");
    edit_menu(view, 201, "");                                 // Redo
    EXPECT_EQ(first_line(view), "(worldhello )");
}

std::vector<std::string> captions;
int answer_ok(const wxString&, const wxString& caption, long) {
    captions.push_back(caption.utf8_string());
    return wxID_OK;
}

TEST_F(InstalledMenus, AboutShowsABox) {
    const MessageBoxShow before = MessageBox_SetShow(answer_ok);
    choose(900);
    MessageBox_SetShow(before);
    EXPECT_EQ(captions, std::vector<std::string>{"About Scrivla"});
}

TEST_F(InstalledMenus, CommandsWithoutADocumentOnlyWarn) {
    MarkMessages();
    // Six commands have to give exactly six warnings, so a command that stays silent or warns
    // twice changes the sum.
    for (int id : {102, 103, 104, 200, 202, 204}) choose(id);
    int warnings = 0;
    for (const std::string& line : MessagesSinceMark()) warnings += line == "WARNING: No document is open";
    EXPECT_EQ(warnings, 6);
    EXPECT_FALSE(PostedSinceMark("ERROR")) << "no command fails without a document";
}

}  // namespace
