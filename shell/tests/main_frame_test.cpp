// The main frame in this process: its close road through the script, its
// panes and its status bar with the script's alarm buttons.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include <wx/app.h>
#include <wx/icon.h>
#include <wx/button.h>
#include <wx/init.h>
#include <wx/menu.h>
#include <wx/utils.h>

#include "dvi/engine/engine_files.h"
#include "editor/psedit_state.h"
#include "editor/text_buffer.h"
#include "editor/viewport.h"
#include "ps/runner.h"
#include "shell/app_close.h"
#include "shell/console/run_view.h"
#include "shell/event_state.h"
#include "shell/my_frame.h"
#include "shell/script_events.h"
#include "shell/status_bar.h"
#include "shell/tests/shell_fixture.h"
#include "tests/wx_toolkit/real_input.h"
#include "tests/wx_toolkit/wx_test_toolkit.h"

namespace {

class MainFrame : public ::testing::Test {
protected:
    void SetUp() override {
        pellix::testing::Start_Wx_Toolkit("shell_window_tests");
        PSEditShellHooks hooks{};
        hooks.exit_editor = ExitEditor;
        PSEdit_SetShellHooks(hooks);
        App_Close = AppCloseFlags{};
        frame_ = new MyFrame(nullptr, wxID_ANY, "test", wxDefaultPosition, wxSize(1000, 700),
                             wxDEFAULT_FRAME_STYLE);
    }
    void TearDown() override {
        if (!wxTheApp->IsScheduledForDestruction(frame_)) frame_->Destroy();
        wxTheApp->ProcessPendingEvents();
        wxTheApp->ProcessIdle();  // deletes the frames that closed
        for (TextBuffer* b : buffers_) buf_kill(b);
    }
    void add_source_page() {
        TextBuffer* b = buf_create(("/tmp/page" + std::to_string(buffers_.size()) + ".tex").c_str());
        buffers_.push_back(b);
        const int32_t rect[4] = {0, 0, 0, 0};
        EXPECT_EQ(AttachWindow(buf_attachview(b, 16), rect, 20), 1);
    }
    MyFrame* frame_ = nullptr;
    std::vector<TextBuffer*> buffers_;
};

struct CloseCase {
    int pages;
    bool approves;
    bool forced;
    bool asks_script;
    bool closes;
};

class MainFrameClose : public MainFrame, public ::testing::WithParamInterface<CloseCase> {};

TEST_P(MainFrameClose, TheScriptDecidesOnlyWhileSourcesAreOpen) {
    const CloseCase& c = GetParam();
    for (int i = 0; i < c.pages; ++i) add_source_page();
    EXPECT_EQ(frame_->Sources()->GetPageCount(), static_cast<size_t>(c.pages));
    PS_runstring(c.approves ? "/CloseApproves true def" : "/CloseApproves false def");
    App_Close.forced = c.forced;
    MarkMessages();
    frame_->Close(false);
    EXPECT_EQ(EventsSinceMark(), c.asks_script ? std::vector<std::string>{"Close"} : std::vector<std::string>{});
    EXPECT_EQ(wxTheApp->IsScheduledForDestruction(frame_), c.closes);
    EXPECT_FALSE(App_Close.in_progress);
}

INSTANTIATE_TEST_SUITE_P(Cases, MainFrameClose,
    ::testing::Values(CloseCase{0, false, false, false, true},   // nothing open: no question
                      CloseCase{1, true, false, true, true},     // the script calls the exit operator
                      CloseCase{2, false, false, true, false},   // the script returns without it
                      CloseCase{1, false, true, false, true}));  // an exit asked outside a close

TEST_F(MainFrame, HasTheWordProcessorsIcon) {
    const wxIcon icon = frame_->GetIcon();
    ASSERT_TRUE(icon.IsOk());
    EXPECT_EQ(icon.GetWidth(), 32);
    EXPECT_EQ(icon.GetHeight(), 32);
}

TEST_F(MainFrame, PanesShowAndHideByName) {
    EXPECT_EQ(IsPaneShown(frame_, "Outline"), 1);
    ShowPane(frame_, "Outline", 0);
    EXPECT_EQ(IsPaneShown(frame_, "Outline"), 0);
    ShowPane(frame_, "Outline", 1);
    EXPECT_EQ(IsPaneShown(frame_, "Outline"), 1);
    ShowPane(frame_, "Nowhere", 0);
    EXPECT_EQ(IsPaneShown(frame_, "Nowhere"), 1) << "an unknown pane counts as shown";
}

TEST_F(MainFrame, ClosingAViewRemovesItsPageOnly) {
    add_source_page();
    add_source_page();
    Viewport* first = buffers_[0]->views;
    CloseViewWindow(first);
    EXPECT_EQ(frame_->Sources()->GetPageCount(), 1u);
    EXPECT_EQ(frame_->CurrentSourceView(), buffers_[1]->views);
}

std::vector<int> widths(wxStatusBar* bar) {
    std::vector<int> w;
    for (int i = 0; i < bar->GetFieldsCount(); ++i) w.push_back(bar->GetStatusWidth(i));
    return w;
}

TEST_F(MainFrame, AlarmButtonsSitLeftOfTheExtraField) {
    MyStatusBar* bar = frame_->StatusBar();
    EXPECT_EQ(widths(bar), (std::vector<int>{20, 70, 70, 70, 70, 70, 120, -1, 30}));
    auto* first = new wxButton(bar, 7, "!", wxDefaultPosition, wxSize(32, 20));
    auto* second = new wxButton(bar, 8, "?", wxDefaultPosition, wxSize(32, 20));
    EXPECT_EQ(bar->AddChildWindow(first), 1);
    EXPECT_EQ(bar->AddChildWindow(second), 2);
    EXPECT_EQ(widths(bar), (std::vector<int>{20, 70, 70, 70, 70, 70, 120, -1, 32, 32, 30}));
    wxRect field;
    ASSERT_TRUE(bar->GetFieldRect(9, field));
    EXPECT_TRUE(field.Contains(first->GetPosition() + wxPoint(16, 10))) << "the first button is next to the extra field";

    EXPECT_EQ(bar->RemoveChildWindow(99), 0);
    EXPECT_EQ(bar->RemoveChildWindow(7), 1);
    EXPECT_EQ(widths(bar), (std::vector<int>{20, 70, 70, 70, 70, 70, 120, -1, 32, 30}));
}

// While Lokadis makes a font the engine's field says which, whole: it
// widens for the notice, and has its width and text back after it.
TEST_F(MainFrame, TheMakingNoticeShowsWholeAndTheFieldComesBack) {
    MyStatusBar* bar = frame_->StatusBar();
    const int field = StatusFieldOfId(TeXLink::STATUS_FIELD_TEX);
    bar->SetStatusText("1/3", field);
    const std::vector<int> before = widths(bar);
    Show_Making_Notice("mktexpk --mfmode / --bdpi 600 --mag 0+144/600 --dpi 144 tcrm1000.144pk");
    const wxString notice = bar->GetStatusText(field);
    EXPECT_EQ(notice, "making font tcrm1000 at 144 dpi");
    wxRect shown;
    ASSERT_TRUE(bar->GetFieldRect(field, shown));
    EXPECT_GT(shown.width, bar->GetTextExtent(notice).x) << "the notice is cut";
    Show_Making_Notice(nullptr);
    EXPECT_EQ(widths(bar), before);
    EXPECT_EQ(bar->GetStatusText(field), "1/3");
}

TEST_F(MainFrame, AnAlarmButtonClickReachesTheScript) {
    MyStatusBar* bar = frame_->StatusBar();
    auto* button = new wxButton(bar, 507, "!", wxDefaultPosition, wxSize(20, 20));
    ASSERT_EQ(bar->AddChildWindow(button), 1);
    MarkMessages();
    wxCommandEvent click(wxEVT_BUTTON, 507);
    click.SetEventObject(button);
    button->GetEventHandler()->ProcessEvent(click);
    EXPECT_EQ(EventsSinceMark(), std::vector<std::string>{"$AlarmButton 507 Preview"});
}

// A tool run from a menu (BibTeX) notifies the frame through the console
// when it has ended, so that the document is typeset again. The notice
// arrives while the program waits for the engine (held): it runs once
// the program takes events again, where a menu pick made meanwhile is
// dropped.
TEST_F(MainFrame, AToolsCompletionNoticeWaitsForTheBusyProgram) {
    auto* console = dynamic_cast<RUNView*>(App_ConsoleView);
    ASSERT_NE(console, nullptr);
    MarkMessages();
    Shell_Events.busy = 1;
    console->QueueCommandNotify("true", frame_->GetId(), 304);
    const bool arrived = pellix::testing::Run_Wx_Events_Until([] { return PostedSinceMark(",304);"); });
    wxCommandEvent pick(wxEVT_MENU, 305);
    pick.SetEventObject(frame_);
    frame_->GetEventHandler()->ProcessEvent(pick);
    Shell_Events.busy = 0;
    ASSERT_TRUE(arrived);
    EXPECT_TRUE(EventsSinceMark().empty());
    Shell_ServeHeldEvents();
    EXPECT_EQ(EventsSinceMark(), std::vector<std::string>{"Menu 304 Preview"});
}

// Ctrl+Q in the Utility Console, pressed as a user presses it, is the
// window's File > Exit, as anywhere in the window: the console does not
// type it into the program it runs.
TEST_F(MainFrame, ControlQInTheConsoleIsTheWindowsExit) {
    auto* menus = new wxMenuBar;
    auto* file = new wxMenu;
    file->Append(109, "E&xit\tCtrl+Q");
    menus->Append(file, "&File");
    frame_->SetMenuBar(menus);
    frame_->Panes().GetPane(App_ConsoleView).Show();
    frame_->Panes().Update();
    frame_->Show();
    MarkMessages();
    std::string why;
    ASSERT_TRUE(pellix::testing::Press_Key_In(App_ConsoleView, "q", pellix::testing::kControl, &why)) << why;
    EXPECT_TRUE(pellix::testing::Run_Wx_Events_Until([] { return !EventsSinceMark().empty(); }));
    EXPECT_EQ(EventsSinceMark(), std::vector<std::string>{"Menu 109 Preview"});
}

// A status text paints with the frame's next paint: painting at once
// paints every invalid part of the frame with it (the source view's row
// after a key, before the key's engine call). Only while the program stays
// busy without painting does a later text paint at once.
// The status bar's clock in the test below; it outlives the test, as the
// frame may set a text while it goes.
std::chrono::steady_clock::time_point now;

TEST_F(MainFrame, AStatusTextPaintsWithTheFrameUnlessTheProgramStaysBusy) {
    MyStatusBar* bar = frame_->StatusBar();
    bar->SetClock([] { return now; });
    int paints = 0;
    bar->Bind(wxEVT_PAINT, [&](wxPaintEvent& event) {
        ++paints;
        event.Skip();
    });
    frame_->Show();
    ASSERT_TRUE(pellix::testing::Run_Wx_Events_Until([&] { return paints > 0; }));

    // However long the program was idle before, a text waits for the paint.
    now += std::chrono::hours(1);
    const int settled = paints;
    bar->SetStatusText("12:5", 1);
    EXPECT_EQ(paints, settled) << "painted inside the call";
    ASSERT_TRUE(pellix::testing::Run_Wx_Events_Until([&] { return paints > settled; }))
        << "the text never painted";

    // Busy, no events handled: the texts wait until the first has waited
    // 250 ms unpainted.
    const int before_busy = paints;
    bar->SetStatusText("13:1", 1);
    now += std::chrono::milliseconds(249);
    bar->SetStatusText("13:2", 1);
    EXPECT_EQ(paints, before_busy) << "painted before the text had waited 250 ms";
    now += std::chrono::milliseconds(1);
    bar->SetStatusText("14:1", 1);
    EXPECT_GT(paints, before_busy) << "a text waited unpainted while the program was busy";
}

TEST_F(MainFrame, AStatusBarHoldsAtMost32AlarmButtons) {
    MyStatusBar* bar = frame_->StatusBar();
    for (int i = 0; i < 32; ++i)
        ASSERT_EQ(bar->AddChildWindow(new wxButton(bar, 100 + i, "b", wxDefaultPosition, wxSize(10, 10))), i + 1);
    const std::vector<int> full = widths(bar);
    auto* extra = new wxButton(bar, 200, "x", wxDefaultPosition, wxSize(10, 10));
    EXPECT_EQ(bar->AddChildWindow(extra), 0);
    EXPECT_EQ(bar->AddChildWindow(nullptr), 0);
    EXPECT_EQ(widths(bar), full);
    extra->Destroy();
}

}  // namespace
