/*
 * Drives the console view in a live frame, with real child processes, through its own calls and
 * made-up key events, and checks what the user and the parent window would get. The fixture makes
 * a new frame and view for each test, after clearing the saved settings, and its handler keeps the
 * menu commands that reach the frame. A test usually queues a command and then runs the event loop
 * until a condition holds, because the view works from a timer and its results come later. Judged
 * are the session's text, the recorded commands, the log, the scroll bar and the painted pixels.
 */
#include "lokadis/lokadis.h"
#include "shell/console/run_view.h"
#include "shell/console/run_view_props.h"
#include "shell/console/tests/session_fixture.h"
#include "shell/console/tests/wx_test_app.h"
#include "tests/wx_toolkit/wx_test_toolkit.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>
#include <wx/app.h>
#include <wx/config.h>
#include <wx/dcclient.h>
#include <wx/dcmemory.h>
#include <wx/frame.h>
#include <wx/image.h>
#include <wx/modalhook.h>
#include <wx/timer.h>

namespace {

using pellix::testing::Run_Wx_Events_Until;
using console::testing_support::ShownText;
using ::testing::HasSubstr;

// A frame holding one console view, recording the menu commands it gets.
class ConsoleFrameTest : public ::testing::Test {
protected:
    void SetUp() override {
        console::testing_support::StartToolkit();
        // A view reads the saved settings when it is made: none saved.
        wxConfigBase::Get()->DeleteAll();
        frame_ = new wxFrame(nullptr, wxID_ANY, "console test", wxDefaultPosition, wxSize(600, 400));
        // Bound before the view is made, so that no command the view sends can be missed.
        frame_->Bind(wxEVT_MENU, [this](wxCommandEvent& event) { commands_.push_back(event.GetId()); });
        view_ = MakeView();
        frame_->Show();
    }
    // The frame goes now, not at the next test's idle time: its handler
    // writes into this fixture, and a command still running would report
    // to it.
    void TearDown() override {
        // For a frame, Destroy only schedules the deletion. Events still queued are delivered
        // first, and the idle pass then deletes the frame together with its views.
        frame_->Destroy();
        wxTheApp->ProcessPendingEvents();
        wxTheApp->ProcessIdle();
    }

    // The frame is the parent and so owns the view: a test may make a second one and must not
    // delete it.
    RUNView* MakeView() { return new RUNView(frame_, wxID_ANY, wxDefaultPosition, wxSize(600, 400)); }

    // Each line is followed by a line feed in the searched text, so a text with "\n" in it can
    // match across neighbouring lines.
    bool Shows(const std::string& text) { return ShownText(view_->Session()).find(text) != std::string::npos; }

    // Keeps the order of arrival and drops other menu ids, which would upset the exact comparisons
    // in the tests.
    std::vector<int> StateCommands() const {
        std::vector<int> states;
        for (int id : commands_)
            if (id >= 5999 && id <= 6001)
                states.push_back(id);
        return states;
    }

    wxFrame* frame_ = nullptr;
    RUNView* view_ = nullptr;
    std::vector<int> commands_;
};

TEST_F(ConsoleFrameTest, CommandsRunInTurnAndTheParentHearsTheState) {
    view_->QueueCommand("echo one");
    view_->QueueCommand("sh -c \"echo two; exit 3\"");
    // The line feed matters: "two" also stands in the "Run [...]" line, but there "; exit 3"
    // follows it. Only the output is followed by the end report.
    ASSERT_TRUE(Run_Wx_Events_Until([&] { return Shows("two\nPROCESS COMPLETED [Code=3]"); }));
    // The text can be in the store before the menu event has been delivered to the frame, so the
    // commands need a wait of their own.
    ASSERT_TRUE(Run_Wx_Events_Until([&] { return StateCommands().size() >= 2; }));
    EXPECT_THAT(ShownText(view_->Session()),
                HasSubstr("Run [echo one]\none\nPROCESS COMPLETED [Code=0]\nRun [sh -c \"echo two; exit 3\"]\ntwo\n"));
    // Two commands give one pair of states, not two, as the queue does not run empty between them.
    // The exit code 3 does not change the second state.
    EXPECT_THAT(StateCommands(), ::testing::ElementsAre(6000, 5999));
}

TEST_F(ConsoleFrameTest, WithoutCloseOnExitTheParentHearsNothing) {
    view_->CloseOnExit() = 0;
    view_->QueueCommand("echo quiet");
    ASSERT_TRUE(Run_Wx_Events_Until([&] { return Shows("PROCESS COMPLETED"); }));
    // The tick that wrote the end queued the idle state, were it sent.
    wxTheApp->ProcessPendingEvents();
    EXPECT_TRUE(StateCommands().empty());
}

TEST_F(ConsoleFrameTest, CompletionReachesTheTargetWindowOrIsReportedMissing) {
    wxWindow* target = new wxWindow(frame_, wxID_ANY);
    std::vector<int> heard;
    target->Bind(wxEVT_MENU, [&](wxCommandEvent& event) { heard.push_back(event.GetId()); });
    // The target is named by its window id, not by a pointer, so it is looked up when the command
    // has ended. The automatic id is therefore read back with GetId.
    view_->QueueCommandNotify("true", target->GetId(), 5100);
    ASSERT_TRUE(Run_Wx_Events_Until([&] { return !heard.empty(); }));
    EXPECT_THAT(heard, ::testing::ElementsAre(5100));

    // No window here is given the id 31999, so 5101 cannot be delivered and the log must say so.
    // The log is polled, as the message comes only with a later tick.
    view_->QueueCommandNotify("true", 31999, 5101);
    ASSERT_TRUE(Run_Wx_Events_Until([&] {
        const char* texts[8];
        const int count = LKDGetMessages(texts, 8);
        for (int i = 0; i < count; ++i)
            if (std::string(texts[i]).find("Signalled window was already closed.") != std::string::npos)
                return true;
        return false;
    }));
}

// Hands a key event straight to the window's handler. It has been handled when the call returns,
// and neither the keyboard focus nor a native key press is needed.
void Type(wxWindow* window, wxEventType type, int code, bool control = false) {
    wxKeyEvent event(type);
    event.m_keyCode = code;
    event.m_controlDown = control;
    event.SetEventObject(window);
    window->GetEventHandler()->ProcessEvent(event);
}

TEST_F(ConsoleFrameTest, TypedKeysReachTheChildAndCtrlCCancels) {
    view_->QueueCommand("sh -c \"read line; echo got:$line:\"");
    ASSERT_TRUE(Run_Wx_Events_Until([&] { return view_->Session().ChildRunning(); }));
    // Ctrl+C is sent as a key-down event and the letters as character events. The shell does not
    // listen for the cancel signal, so it must survive this, read "hi" and end with code 0.
    Type(view_, wxEVT_KEY_DOWN, 'C', true);
    // The casts give the list one element type; a char and a wx key constant together would not
    // compile.
    for (int code : {int('h'), int('i'), int(WXK_RETURN)})
        Type(view_, wxEVT_CHAR, code);
    ASSERT_TRUE(Run_Wx_Events_Until([&] { return Shows("got:hi:\nPROCESS COMPLETED [Code=0]"); }));
    bool cancel_sent = false;
    const char* texts[64];
    const int count = LKDGetMessages(texts, 64);
    for (int i = 0; i < count; ++i)
        cancel_sent |= std::string(texts[i]).find("Send Cancel event to process") != std::string::npos;
    EXPECT_TRUE(cancel_sent);
}

TEST_F(ConsoleFrameTest, HidingWithAutoKillEndsTheChild) {
    view_->QueueCommand("sleep 60");
    ASSERT_TRUE(Run_Wx_Events_Until([&] { return view_->Session().ChildRunning(); }));
    // The fixture cleared the settings, so this checks the default: hiding kills without asking.
    // Code 255 is the report for a killed child, while a child that ends by itself reports its own
    // code.
    view_->Hide();
    ASSERT_TRUE(Run_Wx_Events_Until([&] { return Shows("PROCESS COMPLETED [Code=255]"); }));
}

// Answers every modal box at once: the question with `answer`, the notice
// that follows with OK. The titles of the boxes are kept.
class AnswerBoxes : public wxModalDialogHook {
public:
    // The hook is in force for exactly the lifetime of the object, so a test limits it with a
    // block.
    explicit AnswerBoxes(int answer) : answer_(answer) { Register(); }
    ~AnswerBoxes() override { Unregister(); }
    std::vector<wxString> titles;

protected:
    // A result other than wxID_NONE becomes the result of ShowModal and the box is not shown. The
    // title is stored first, so the first box finds a size of 1 and gets `answer_`; the second
    // finds 2 and gets OK.
    int Enter(wxDialog* dialog) override {
        titles.push_back(dialog->GetTitle());
        return titles.size() == 1 ? answer_ : wxID_OK;
    }
    void Exit(wxDialog*) override {}

private:
    int answer_;
};

TEST_F(ConsoleFrameTest, HidingWithoutAutoKillAsksAndNoKeepsTheChild) {
    view_->AutoKillChild() = 0;
    // The child waits for the test's word, then ends by itself: a child
    // that was kept says so; one that was killed never does.
    const std::string go = std::string(std::getenv("HOME")) + "/go";
    view_->QueueCommand(("sh -c \"while [ ! -e '" + go + "' ]; do sleep 0.05; done; echo still-here\"").c_str());
    ASSERT_TRUE(Run_Wx_Events_Until([&] { return view_->Session().ChildRunning(); }));
    {
        AnswerBoxes boxes(wxID_NO);
        view_->Hide();
        // After No there are two boxes, the question and the notice; after Yes, below, the
        // question alone.
        EXPECT_EQ(boxes.titles.size(), 2u);
    }
    std::ofstream(go).close();
    // Waits for an end with any code, so that a child killed by mistake fails the checks below at
    // once instead of running into the time limit.
    ASSERT_TRUE(Run_Wx_Events_Until([&] { return Shows("PROCESS COMPLETED"); }));
    EXPECT_TRUE(Shows("still-here"));
    EXPECT_TRUE(Shows("PROCESS COMPLETED [Code=0]"));

    view_->QueueCommand("sleep 60");
    ASSERT_TRUE(Run_Wx_Events_Until([&] { return view_->Session().ChildRunning(); }));
    // The view is still hidden from the first half, and hiding a hidden window does nothing, so it
    // has to be shown again before the question can come.
    view_->Show();
    {
        AnswerBoxes boxes(wxID_YES);
        view_->Hide();
        ASSERT_EQ(boxes.titles.size(), 1u);
        EXPECT_EQ(boxes.titles[0], "Pellix Console Termination Warning");
    }
    ASSERT_TRUE(Run_Wx_Events_Until([&] { return Shows("PROCESS COMPLETED [Code=255]"); }));
}

// With nothing to run or show the view's timer stops, so that the program
// at rest is not woken every 10 ms; a command queued, or output that a
// command's own child writes after the command ended, starts it again and
// the view follows the new lines.
TEST_F(ConsoleFrameTest, TheTimerRestsUntilACommandOrLateOutputComes) {
    ASSERT_TRUE(Run_Wx_Events_Until([&] { return !view_->Ticking(); })) << "the view ticks with nothing to do";

    const std::string fifo = std::string(std::getenv("HOME")) + "/late-output";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    // The command ends at once; the reader it leaves behind writes once
    // the test has written to the pipe.
    view_->QueueCommand(("sh -c \"(cat " + fifo + ") &\"").c_str());
    ASSERT_TRUE(Run_Wx_Events_Until([&] { return Shows("PROCESS COMPLETED [Code=0]"); }));
    ASSERT_TRUE(Run_Wx_Events_Until([&] { return !view_->Ticking(); }));
    // Taken once the timer rests, so the end report is already counted and growth by 2 can only
    // come from the two late lines.
    const int range = view_->GetScrollRange(wxVERTICAL);

    // Opening a pipe for writing blocks until the reader has opened it too. The temporary stream
    // closes at the end of the statement, which gives cat its end of input and lets it finish.
    std::ofstream(fifo) << "late line one\nlate line two\n";
    ASSERT_TRUE(Run_Wx_Events_Until([&] { return view_->GetScrollRange(wxVERTICAL) >= range + 2; }))
        << "the late lines reached the store but not the view";
    EXPECT_TRUE(Shows("late line two"));
    EXPECT_TRUE(Run_Wx_Events_Until([&] { return !view_->Ticking(); }));
}

TEST_F(ConsoleFrameTest, FloodingChildLeavesTheWindowResponsive) {
    int ticks = 0;
    wxTimer timer;
    timer.Bind(wxEVT_TIMER, [&](wxTimerEvent&) { ++ticks; });
    timer.Start(20);
    // A line is 21 bytes with its line feed, so about 1.4 million lines arrive, far more than the
    // history keeps. The timer above counts only when the event loop gets a turn in between.
    view_->QueueCommand("sh -c \"yes flooding-the-console | head -c 30000000\"");
    ASSERT_TRUE(Run_Wx_Events_Until([&] { return Shows("PROCESS COMPLETED [Code=0]"); }, 120));
    timer.Stop();
    EXPECT_GT(ticks, 2);
    EXPECT_EQ(view_->Session().Lines().LinesInUse(), view_->History());
}

TEST_F(ConsoleFrameTest, ScrollTopShowsTheOldestLineAndBottomTheNewest) {
    for (int i = 0; i < 300; ++i)
        view_->PutText(("line " + std::to_string(i) + "\n").c_str(), 0);
    view_->UpdateScrollBars(false);
    // Lines are numbered from the newest, 0, upwards. If 20 rows were visible and 301 lines in
    // use, the top position would have bottom index 281, and 281 + 20 - 1 = 300 is the oldest
    // line.
    const int visible = view_->GetScrollThumb(wxVERTICAL);
    ASSERT_GT(visible, 0);
    view_->ScrollBy(0, -3, 0);
    // The top row holds the oldest line in use.
    EXPECT_EQ(view_->BottomLineIndex() + visible - 1, view_->Session().Lines().LinesInUse() - 1);
    view_->ScrollBy(0, 3, 0);
    EXPECT_EQ(view_->BottomLineIndex(), 0);
}

// The colours found in each row band of the painted view, bottom row first.
std::vector<std::vector<wxColour>> PaintedRowColours(RUNView* view, int rows, int line_height) {
    const wxSize size = view->GetClientSize();
    wxBitmap bitmap(size);
    {
        // The DC must let go of the bitmap before the bitmap is converted, hence the block.
        wxMemoryDC dc(bitmap);
        view->PaintRows(dc);
    }
    const wxImage image = bitmap.ConvertToImage();
    std::vector<std::vector<wxColour>> found;
    for (int row = 0; row < rows; ++row) {
        std::vector<wxColour> colours;
        // With a height of 400 and lines of 16, row 1 covers y from 368 to 383. The lower limit of
        // 0 keeps a band that sticks out at the top inside the image.
        const int bottom = size.GetHeight() - row * line_height;
        for (int y = std::max(0, bottom - line_height); y < bottom; ++y)
            for (int x = 0; x < size.GetWidth(); ++x) {
                const wxColour colour(image.GetRed(x, y), image.GetGreen(x, y), image.GetBlue(x, y));
                if (std::find(colours.begin(), colours.end(), colour) == colours.end())
                    colours.push_back(colour);
            }
        found.push_back(colours);
    }
    return found;
}

bool Has(const std::vector<wxColour>& colours, const wxColour& colour) {
    return std::find(colours.begin(), colours.end(), colour) != colours.end();
}

TEST_F(ConsoleFrameTest, RowsArePaintedInTheirLinesColours) {
    // Without anti-aliasing the glyphs are drawn in the pure text colour. Blended edge pixels
    // would defeat the exact comparison in Has.
    view_->SetViewFont(wxFont(wxFontInfo(12).Family(wxFONTFAMILY_TELETYPE).AntiAliased(false)));
    view_->PutText("! Emergency stop.\n", 0);
    // The literal is split because a hex escape takes in all hex digits that follow, and "\x1b0"
    // would be read as one character.
    view_->PutText("\x1b" "0,128,0Cgreen by escape\n", 0);
    view_->PutText("plain text\n", 0);
    view_->UpdateScrollBars(false);
    wxClientDC measure(view_);
    measure.SetFont(view_->GetViewFont());
    const int line_height = measure.GetTextExtent("M").GetHeight();
    // Bottom up: the empty current line, plain, escape green, error red.
    const auto rows = PaintedRowColours(view_, 4, line_height);
    const wxColour white(255, 255, 255), black(0, 0, 0), red(255, 0, 0), green(0, 128, 0);
    EXPECT_TRUE(Has(rows[1], black));
    EXPECT_FALSE(Has(rows[1], red));
    EXPECT_TRUE(Has(rows[2], green));
    EXPECT_TRUE(Has(rows[3], red));
    EXPECT_FALSE(Has(rows[3], black));
    for (const auto& row : rows)
        EXPECT_TRUE(Has(row, white));
    // The escape itself is never shown.
    EXPECT_EQ(std::string(view_->Session().Lines().Text(2)), "green by escape");
}

TEST_F(ConsoleFrameTest, SettingsAreSavedAndReadBack) {
    wxFont font(wxFontInfo(14).Family(wxFONTFAMILY_TELETYPE).Bold());
    view_->SetViewFont(font);
    view_->SetColour(4, wxColour(10, 20, 30));
    view_->SetHistory(250);
    view_->AutoKillChild() = 0;
    view_->CloseOnExit() = 0;
    view_->SaveSettings();

    // Settings are read when a view is made, so a second view shows what was really stored. Colour
    // 5 was not changed and must come back as red.
    RUNView* again = MakeView();
    EXPECT_EQ(again->GetViewFont().GetPointSize(), 14);
    EXPECT_EQ(again->GetViewFont().GetWeight(), wxFONTWEIGHT_BOLD);
    EXPECT_EQ(again->GetColour(4), wxColour(10, 20, 30));
    EXPECT_EQ(again->GetColour(5), wxColour(255, 0, 0));
    EXPECT_EQ(again->History(), 250);
    EXPECT_EQ(again->AutoKillChild(), 0);
    EXPECT_EQ(again->CloseOnExit(), 0);
}

TEST_F(ConsoleFrameTest, PropertiesCancelRestoresFontAndColour) {
    const wxFont before = view_->GetViewFont();
    {
        RUNView_Props dialog(view_);
        dialog.ChooseFont(wxFont(wxFontInfo(20).Family(wxFONTFAMILY_SWISS)));
        dialog.ChooseColour(1, wxColour(1, 2, 3));
        // The dialog applies a choice to the view at once, before OK; Revert has to put back what
        // it found.
        EXPECT_EQ(view_->GetViewFont().GetPointSize(), 20);
        EXPECT_EQ(view_->GetColour(1), wxColour(1, 2, 3));
        dialog.Revert();
    }
    EXPECT_EQ(view_->GetViewFont(), before);
    EXPECT_EQ(view_->GetColour(1), wxColour(0, 0, 0));
}

TEST_F(ConsoleFrameTest, PropertiesOkClampsAndSavesTheHistory) {
    {
        RUNView_Props dialog(view_);
        dialog.ChooseHistory(50);
        dialog.Accept();
    }
    EXPECT_EQ(view_->History(), 100);
    // The default of 0 makes a missing entry fail, so this proves that the clamped value was
    // written and not only set in the view.
    EXPECT_EQ(wxConfigBase::Get()->ReadLong("/RUNView/History", 0), 100);
}

}  // namespace
