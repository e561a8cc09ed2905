// Marlet's installed prolog in this process, on the user's road: its
// toolbar runs the menu commands, Save As writes under the name the save
// dialog gives and the tab takes it, and Edit > Find and Replace finds and
// replaces in the page's source. The dialogs are answered by the test.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include <wx/app.h>
#include <wx/aui/auibar.h>
#include <wx/aui/auibook.h>
#include <wx/init.h>

#include "apps/marlet/marlet_frame.h"
#include "apps/marlet/marlet_hooks.h"
#include "apps/marlet/marlet_startup_ps.h"
#include "editor/line_body.h"
#include "editor/text_buffer.h"
#include "editor/textview_display.h"
#include "editor/viewport.h"
#include "shell/event_state.h"
#include "shell/gui/bar_ops.h"
#include "shell/gui/choosers.h"
#include "shell/gui/message_box.h"
#include "shell/my_frame.h"
#include "shell/script_events.h"
#include "shell/tests/find_dialog_driver.h"
#include "shell/tests/buffer_text.h"
#include "tests/program_kit/user_ini.h"
#include "tests/wx_toolkit/wx_test_toolkit.h"

namespace {

constexpr int TOOLBAR = 0;
constexpr int MENU_NEW = 100, MENU_SAVE_AS = 103, MENU_FIND = 206;

std::string home() { return std::getenv("HOME"); }

std::string file_text(const std::string& path) {
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

std::string answer;
bool asked_to_save = false;
bool pick(const wxString&, const wxString&, bool save, wxString* path) {
    asked_to_save = save;
    *path = wxString::FromUTF8(answer);
    return !answer.empty();
}

int answer_ok(const wxString&, const wxString&, long) { return wxID_OK; }

MyFrame* frame = nullptr;

class InstalledMarletProlog : public ::testing::Environment {
public:
    void SetUp() override {
        pellix::testing::Start_Wx_Toolkit("marlet_prolog_tests");
        pellix::testing::Write_User_Texmf_Ini("VM=" PELLIX_TEXMF_DIR "/VM//;" PELLIX_TEXMF_DIR "//\n");
        ScrInitDisplay();
        marlet::InstallHooks();
        frame = new MyFrame(nullptr, wxID_ANY, "Marlet", wxDefaultPosition, wxSize(1000, 700), wxDEFAULT_FRAME_STYLE);
        marlet::ArrangeFrame(frame);
        frame->Show();
        ASSERT_EQ(Marlet_StartPS(("\"-d" + home() + "\"").c_str()), 1) << "the installed prolog did not run";
        Chooser_SetFile(pick);
        MessageBox_SetShow(answer_ok);
    }
    void TearDown() override {
        Chooser_SetFile(nullptr);
        MessageBox_SetShow(nullptr);
        frame->Destroy();
        wxTheApp->ProcessPendingEvents();
        wxEntryCleanup();
    }
};
const auto* environment = ::testing::AddGlobalTestEnvironment(new InstalledMarletProlog);

// The source opened through File > Open, made the view the events go to.
Viewport* open(const std::string& name, const std::string& text) {
    const std::string path = home() + "/" + name;
    std::ofstream(path) << text;
    answer = path;
    EXPECT_EQ(ScrEvent(nullptr, "Menu", 1, 101), 0);
    for (TextBuffer* b = buf_first; b; b = b->next)
        if (path == b->name && b->views) {
            Shell_Events.main_source_view = b->views;
            return b->views;
        }
    ADD_FAILURE() << "File > Open did not open " << path;
    return nullptr;
}

TEST(MarletProlog, ToolbarRunsTheMenuCommands) {
    auto* bar = dynamic_cast<wxAuiToolBar*>(GetBarWindow(TOOLBAR));
    ASSERT_NE(bar, nullptr);
    EXPECT_TRUE(frame->Panes().GetPane(bar).IsShown());
    for (const int id : {100, 101, 102, 206}) EXPECT_NE(bar->FindTool(id), nullptr) << id;
    const size_t pages = frame->Sources()->GetPageCount();
    wxCommandEvent click(wxEVT_TOOL, MENU_NEW);
    click.SetEventObject(bar);
    bar->ProcessWindowEvent(click);
    EXPECT_EQ(frame->Sources()->GetPageCount(), pages + 1) << "the New tool opened a page";
}

TEST(MarletProlog, SaveAsWritesUnderTheNewNameAndTheTabTakesIt) {
    Viewport* view = open("draft.tex", "Draft text\n");
    ASSERT_NE(view, nullptr);
    answer = home() + "/final.tex";
    ASSERT_EQ(ScrEvent(nullptr, "Menu", 1, MENU_SAVE_AS), 0);
    EXPECT_TRUE(asked_to_save);
    EXPECT_EQ(std::string(view->buffer->name), answer);
    EXPECT_NE(file_text(answer).find("Draft text"), std::string::npos);
    wxTheApp->ProcessIdle();
    bool titled = false;
    for (size_t i = 0; i < frame->Sources()->GetPageCount(); ++i)
        titled = titled || frame->Sources()->GetPageText(i) == "final.tex";
    EXPECT_TRUE(titled) << "a tab shows the new name";

    // Cancel writes nothing.
    answer.clear();
    ASSERT_EQ(ScrEvent(nullptr, "Menu", 1, MENU_SAVE_AS), 0);
    EXPECT_EQ(std::string(view->buffer->name), home() + "/final.tex");
}

TEST(MarletProlog, FindAndReplaceWorkOnThePage) {
    Viewport* view = open("words.tex", "one two one\n");
    ASSERT_NE(view, nullptr);
    RunFindDialog(MENU_FIND, {{"two", "", false, 13}});
    EXPECT_EQ(view->regionstart.column, 4);
    EXPECT_EQ(view->regionend.column, 7);
    RunFindDialog(MENU_FIND, {{"one", "three", true, 15}});
    EXPECT_EQ(buffer_text(view->buffer).substr(0, 16), "three two three\n");
}

}  // namespace
