// A TeX run that loops for ever: the cancel window shows after a second of
// engine work, and a click on it, through the X server as a user's,
// stops the run, says so in the status bar and leaves no engine behind.
#include <gtest/gtest.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include <wx/app.h>
#include <wx/dcclient.h>
#include <wx/frame.h>
#include <wx/init.h>
#include <wx/timer.h>
#include <wx/utils.h>

#include "dvi/engine/engine_files.h"
#include "dvi/engine/engine_link.h"
#include "editor/editing.h"
#include "editor/text_buffer.h"
#include "editor/viewport.h"
#include "lokadis/lokadis.h"
#include "platform/event_pump.h"
#include "ps/runner.h"
#include "shell/app_timer.h"
#include "shell/cancel_ticker.h"
#include "shell/cancel_window.h"
#include "shell/event_pump.h"
#include "shell/event_state.h"
#include "shell/script_events.h"
#include "shell/startup_ps.h"
#include "tests/program_kit/x_input.h"
#include "tests/wx_toolkit/wx_test_toolkit.h"
#include "tests/program_kit/user_ini.h"
#include "build_paths.h"

namespace {

constexpr int KEY_F5 = 172;  // the script's code of F5

std::string test_folder() { return std::getenv("PELLIX_TEST_ROOT"); }

[[noreturn]] void give_up(const char* why) {
    const char* texts[LKD_MESSAGE_CAPACITY];
    const int n = LKDGetMessages(texts, LKD_MESSAGE_CAPACITY);
    for (int i = n - 1; i >= 0; --i) std::fprintf(stderr, "%s\n", texts[i]);
    std::fprintf(stderr, "cancel_window_tests: %s\n", why);
    std::exit(1);
}

class ProgramEnvironment : public ::testing::Environment {
public:
    void SetUp() override {
        pellix::testing::Start_Wx_Toolkit("cancel_window_tests");

        pellix::testing::Write_User_Texmf_Ini(std::string("VM=") + PELLIX_TEXMF_DIR + "//;" + PELLIX_TEXMF_DIR + "/VM//\n");
        AppTimer_RegisterParameters();
        if (App_StartPS("") != 1) give_up("the installed prolog did not run");
        if (PS_runstring((std::string("/.texengine (") + ORVANE_LIBRARY + ") def").c_str()) != 0) give_up("the engine is not set");
    }
};
const auto* environment = ::testing::AddGlobalTestEnvironment(new ProgramEnvironment);

// Watches the screen from a thread of its own, as a user would, whether
// or not the program's thread is free, and clicks the cancel window
// through the X server once it shows.
class User {
public:
    explicit User(CancelWindow* window)
        : thread_([this, window] {
              const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(1);
              while (!window->IsShown()) {
                  if (std::chrono::steady_clock::now() > deadline) {
                      // A minute without the window: stop the engine all the
                      // same, so that a failing test does not hang.
                      gave_up = true;
                      TeXLink::SetTeXInterrupt(1);
                      return;
                  }
                  std::this_thread::sleep_for(std::chrono::milliseconds(20));
              }
              shown_after_ms = TeXLink::State().elapsed_ms.load();
              const wxRect at = window->ScreenRect();
              pellix::testing::XInput input;
              input.click(at.x + at.width / 2, at.y + at.height / 2);
          }) {}
    ~User() { thread_.join(); }
    std::atomic<int> shown_after_ms{-1};  // the engine's working time when it showed
    std::atomic<bool> gave_up{false};

private:
    std::thread thread_;
};

// Counts the rounds of the program's own timers while the engine works.
class Timers : public wxEvtHandler {
public:
    Timers() : timer_(this) {
        Bind(wxEVT_TIMER, [this](wxTimerEvent&) {
            if (TeXLink::State().running) ++rounds_while_running;
        });
        timer_.Start(20);
    }
    int rounds_while_running = 0;

private:
    wxTimer timer_;
};

// Processes of ours still running: children of this test program.
int children_left() {
    int count = 0;
    const std::string me = std::to_string(getpid());
    for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
        std::ifstream stat(entry.path() / "stat");
        std::string line;
        if (!std::getline(stat, line)) continue;
        // pid (comm) state ppid ...: the command may hold blanks.
        const size_t close = line.rfind(')');
        if (close == std::string::npos) continue;
        char state = 0;
        int ppid = 0;
        if (std::sscanf(line.c_str() + close + 1, " %c %d", &state, &ppid) == 2 && std::to_string(ppid) == me)
            ++count;
    }
    return count;
}

TEST(CancelWindow, AClickStopsATeXRunThatLoops) {
    wxFrame* main = new wxFrame(nullptr, wxID_ANY, "main", wxPoint(20, 20), wxSize(800, 600));
    main->Show();
    Shell_InstallEventPump();
    CancelWindow* cancel = CreateCancelWindow(main);

    const std::string path = test_folder() + "/loop.tex";
    // Opening a source typesets it: the file opens sound, and the loop is
    // typed into it afterwards, as a user would.
    std::ofstream(path) << "\\documentclass{article}\n\\begin{document}\n\\end{document}\n";
    ASSERT_EQ(ReceiveCommandLine(path.c_str()), 0);
    // The typesetting on open may have lasted long enough (on a busy
    // machine) to show the window; it goes once the engine has ended.
    ASSERT_TRUE(pellix::testing::Run_Wx_Events_Until([&] { return !cancel->IsShown(); }));
    TextBuffer* buffer = nullptr;
    for (TextBuffer* b = buf_first; b; b = b->next)
        if (path == b->name) buffer = b;
    ASSERT_TRUE(buffer && buffer->views);
    const std::string loop = "\\def\\x{\\x}\\x\n";
    int line = 0;
    short column = 0;
    ASSERT_EQ(buf_inserttext(buffer, 2, 0, loop.data(), static_cast<int>(loop.size()), &line, &column), 0);
    Shell_Events.main_source_view = buffer->views;

    Timers timers;
    {
        User user(cancel);
        EXPECT_EQ(ScrEvent(buffer->views, "KeyDown", 2, KEY_F5, 0), 0);
        EXPECT_FALSE(user.gave_up) << "the cancel window never showed";
        EXPECT_GE(user.shown_after_ms, CancelTicker::SHOW_AFTER_MS);
    }
    // The program's own timers ran while the engine worked.
    EXPECT_GT(timers.rounds_while_running, 1);
    const char* texts[LKD_MESSAGE_CAPACITY];
    const int n = LKDGetMessages(texts, LKD_MESSAGE_CAPACITY);
    bool interrupted = false, clicked = false;
    for (int i = 0; i < n; ++i) {
        interrupted = interrupted || std::strstr(texts[i], "TeX pausing condition: 2");
        clicked = clicked || std::strstr(texts[i], "CancelWindow: LBUTTON Down");
    }
    EXPECT_TRUE(clicked);
    EXPECT_TRUE(interrupted);

    // The window goes and the status bar tells the user.
    EXPECT_TRUE(pellix::testing::Run_Wx_Events_Until([&] {
        return !cancel->IsShown() &&
               std::strcmp(TeXLink::Shell().bar_text(TeXLink::STATUS_FIELD_TEX), CancelWindow::INTERRUPTED_TEXT) == 0;
    }));
    EXPECT_EQ(children_left(), 0);

    pellix::platform::set_event_pump(nullptr);
    main->Destroy();
}

// Whether the popup's thread sleeps without a time limit: blocked in
// poll(2) with an infinite timeout, as the system shows the thread's call.
bool popup_thread_sleeps_without_limit() {
    for (const auto& task : std::filesystem::directory_iterator("/proc/self/task")) {
        std::string name;
        std::getline(std::ifstream(task.path() / "comm"), name);
        if (name != CancelWindow::THREAD_NAME) continue;
        // "number arg1 arg2 arg3 ...": poll's third argument is its timeout,
        // an int, -1 for none.
        std::ifstream call(task.path() / "syscall");
        long number = -1;
        std::string fds, count, timeout;
        call >> number >> fds >> count >> timeout;
        return number == SYS_poll && !timeout.empty() &&
               static_cast<int32_t>(std::stoull(timeout, nullptr, 16)) == -1;
    }
    return false;
}

// At rest the GUI thread's timer stops and the popup's thread sleeps until
// an engine call starts; the call starts the timer again, and once it has
// ended both rest again.
TEST(CancelWindow, ItsTimerAndThreadRestWhileTheEngineDoesNotWork) {
    wxFrame* main = new wxFrame(nullptr, wxID_ANY, "main", wxPoint(20, 20), wxSize(800, 600));
    main->Show();
    CancelWindow* cancel = CreateCancelWindow(main);
    EXPECT_TRUE(pellix::testing::Run_Wx_Events_Until([&] { return !cancel->Ticking(); }))
        << "the timer ticks with no engine call";
    EXPECT_TRUE(pellix::testing::Run_Wx_Events_Until(popup_thread_sleeps_without_limit))
        << "the popup's thread wakes at rest";
    TeXLink::Set_Engine_Running(true);
    EXPECT_TRUE(pellix::testing::Run_Wx_Events_Until([&] { return cancel->Ticking(); }))
        << "an engine call did not start the timer";
    TeXLink::Set_Engine_Running(false);
    EXPECT_TRUE(pellix::testing::Run_Wx_Events_Until([&] { return !cancel->Ticking(); }));
    EXPECT_TRUE(pellix::testing::Run_Wx_Events_Until(popup_thread_sleeps_without_limit));
    main->Destroy();
}

// A window that asks to be repainted every 20 ms and counts its paints;
// at the third it makes the file `painted_thrice` (when set).
class PaintCounter : public wxWindow {
public:
    explicit PaintCounter(wxWindow* parent) : wxWindow(parent, wxID_ANY), timer_(this) {
        Bind(wxEVT_PAINT, [this](wxPaintEvent&) {
            wxPaintDC dc(this);
            if (++paints == 3 && !painted_thrice.empty()) std::ofstream{painted_thrice};
        });
        Bind(wxEVT_TIMER, [this](wxTimerEvent&) { Refresh(); });
        timer_.Start(20);
    }
    int paints = 0;
    std::string painted_thrice;

private:
    wxTimer timer_;
};

TEST(CancelWindow, AWaitingShellCommandKeepsTheWindowsPainting) {
    // The command waits (two minutes at most) until the window has been
    // painted three times while the program waited for it.
    const std::string painted = test_folder() + "/painted", command = test_folder() + "/wait-for-paints";
    std::ofstream(command) << "#!/bin/sh\nn=0; while [ ! -e '" << painted
                           << "' ] && [ $n -lt 6000 ]; do sleep 0.02; n=$((n+1)); done\n";
    std::filesystem::permissions(command, std::filesystem::perms::owner_all);
    wxFrame* main = new wxFrame(nullptr, wxID_ANY, "main", wxPoint(20, 20), wxSize(400, 300));
    auto* counter = new PaintCounter(main);
    main->Show();
    Shell_InstallEventPump();
    EXPECT_TRUE(pellix::testing::Run_Wx_Events_Until([&] { return counter->IsShownOnScreen(); }, 60));
    counter->paints = 0;
    counter->painted_thrice = painted;
    ASSERT_EQ(PS_runstring(("(" + command + ") 16 shell /.pid exch def").c_str()), 0);
    EXPECT_GE(counter->paints, 3);
    pellix::platform::set_event_pump(nullptr);
    main->Destroy();
}

}  // namespace
