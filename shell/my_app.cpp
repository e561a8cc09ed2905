#include "shell/my_app.h"

#include <cstdio>
#include <cstdlib>
#include <string>

#include <wx/utils.h>

#include "dvi/engine/engine_files.h"
#include "dvi/export/export_job.h"
#include "editor/buffer_file.h"
#include "editor/clipboard.h"
#include "editor/clipboard_wx.h"
#include "editor/psedit_state.h"
#include "editor/textview_display.h"
#include "editor/textview_window.h"
#include "editor/viewport.h"
#include "ps/message.h"
#include "shell/app_close.h"
#include "shell/app_startup.h"
#include "shell/app_timer.h"
#include "shell/cancel_window.h"
#include "shell/command_line.h"
#include "shell/dde_server.h"
#include "shell/editor_hooks.h"
#include "shell/event_pump.h"
#include "shell/event_state.h"
#include "shell/export_ops.h"
#include "shell/hand_over.h"
#include "shell/gui/control_bars.h"
#include "shell/gui/editor_questions.h"
#include "shell/gui/math_toolbar.h"
#include "shell/key_codes.h"
#include "shell/my_frame.h"
#include "shell/print_wx.h"
#include "shell/main_window_restore.h"
#include "shell/modal_box_watch.h"
#include "shell/script_events.h"
#include "shell/shell_post.h"
#include "shell/splash_screen.h"
#include "shell/startup_ps.h"
#include "shell/status_bar.h"
#include "shell/update_step.h"

namespace {

constexpr int APP_TIMER_ID = 4;
// The engine the prolog names (StartUp.ctr's .texengine).
constexpr const char* ENGINE_LIBRARY = "liborvane.so";

std::unique_ptr<pellix::platform::NamedLock> startup_lock;
Splash_Screen* splash = nullptr;

const char* const failure_text =
    "There is an error in initialization of Pellix Scrivla.\n"
    "The problem is in startup prologs or unaccessible resources.\n"
    "In this reason, running of the program is impossible.\n"
    "To show more information about an error press [YES] button.\n\n"
    "Do you want to see more information about a problem ?";

void set_window_variable(LKDWindow handle) {
    setenv("PELLIXSTERWINDOW", std::to_string(handle).c_str(), 1);
}

int close_window(Viewport* view) {
    const bool had_page = App_MainFrame && buf_isview(view) && view->window;
    CloseViewWindow(view);
    return had_page && !buf_isview(view) ? 1 : 0;
}

void install_hooks() {
    Shell_InstallEditorHooks(AttachWindow, close_window);
    Shell_InstallEditorQuestions();
    ScrInitDisplay();
}

// A new source gets the line ends of the system (LF); a file keeps its own.
int save_all() { return buf_saveall(1, 0); }

// Starts of the program follow one another: each waits here until the
// one before has finished its start-up (and serves commands).
void take_startup_lock() {
    if (startup_lock) return;
    startup_lock = std::make_unique<pellix::platform::NamedLock>("Pellix Scrivla Lock-0");
    if (!startup_lock->valid() || !startup_lock->lock()) {
        PS_Message("ERROR: Can't create an Mutex ", "Pellix Scrivla Lock-0");
        startup_lock.reset();
    }
}

// Once, for the main window: from the first typesetting on, which may be
// the command line's and loop.
void make_cancel_window() {
    static bool made = false;
    if (made || !wxTheApp || !wxTheApp->GetTopWindow()) return;
    made = true;
    CreateCancelWindow(wxTheApp->GetTopWindow());
}

}  // namespace

wxBEGIN_EVENT_TABLE(MyApp, wxApp)
    EVT_TIMER(APP_TIMER_ID, MyApp::OnTimer)
    EVT_ACTIVATE_APP(MyApp::OnActivateApp)
wxEND_EVENT_TABLE()

MyApp::MyApp() : timer_(this, APP_TIMER_ID) {}

int RegisterInstance(int, LKDWindow main_window) {
    take_startup_lock();
    for (int i = 0; i < SCRIVLA_FRAME_NAMES; ++i) {
        const std::string name = Scrivla_Frame_Name(i);
        if (FindFrame(name.c_str())) continue;
        RegisterFrame(name.c_str(), main_window);
        break;
    }
    set_window_variable(main_window);
    return 1;
}

void ReleaseStartupLock() {
    make_cancel_window();
    if (startup_lock) {
        startup_lock->unlock();
        startup_lock.reset();
    }
}

bool MyApp::OnInit() {
    std::fputs("Scrivla - MyApp::OnInit Started\n", stderr);
    // Held to the end of the start-up: a start that follows finds this
    // instance registered and serving, and hands its files over.
    take_startup_lock();
    if (Hand_Over_To_Running_Scrivla(argc, argv)) {
        ReleaseStartupLock();
        handed_over_ = true;
        return true;
    }
    LKDMessage("INFO: Scrivla Started: ", "GO...", LKD_KIND_RUN);
    Shell_NameApplication(*this, "Scrivla");
    // The editor's copy and paste go to the desktop's clipboard.
    Clipboard_SetAccess(Clipboard_WxAccess());
    // First of all: the engine makes TeX ready (its format loading) while
    // the windows come up. What it needs of them later, the main window's
    // handle for its helpers' questions, goes to it with the document.
    TeXLink::Start_TeX_Engine(ENGINE_LIBRARY, false);

    splash = new Splash_Screen("scrivla.bmp", "Loading Pellix Scrivla - True WYSIWYG LaTeX Editor.");
    wxYield();

    AppTimer_RegisterParameters();
    Shell_WatchModalBoxes();
    install_hooks();
    Shell_InstallEventPump();
    Shell_InstallExportOps();
    Shell_InstallPrinting();
    frame_ = new MyFrame(nullptr, wxID_ANY, "Pellix Scrivla - prototype", wxDefaultPosition, wxSize(1000, 700),
                         wxDEFAULT_FRAME_STYLE | wxSUNKEN_BORDER);
    SetTopWindow(frame_);
    Shell_RestoreTopWindowOnCommandLines();
    const LKDWindow handle = frame_->Handle();
    set_window_variable(handle);
    DDE_SetServiceName(handle);
    server_ = StartDDEServer();
    if (server_) server_->ServeWindow(handle);
    RegisterInstance(0, handle);

    const char* line = Join_Command_Line(argc, argv);
    Shell_Post("INFO: Command_Line - ", line, LKD_KIND_RUN);
    if (!App_StartPS(line)) return FailedStart();
    // Before the first page is drawn, so that exports embed every font.
    Export_PrepareWriter();

    splash->Destroy();
    splash = nullptr;
    frame_->Show();
    make_cancel_window();
    AppTimer_Start();
    counters_ = nullptr;
    // The kept layout first: it was saved with the bars of the run before
    // (the error bar hidden after a run without errors), and would hide
    // again what the files of the command line show.
    frame_->SaveDefaultPerspective();
    const wxString layout = MyFrame::KeptPerspective();
    if (!layout.empty()) frame_->RestorePerspective(layout);
    // The LaTeX or the math toolbar as the caret stands (in text until a
    // click or a key moves it), whatever the kept layout showed: else the
    // first click on the page brings a bar in and moves the page under
    // the pointer.
    Set_Math_Caret(false, "start-up");
    ReceiveCommandLine(line);
    App_StartupFinished = true;
    CreateControlBars();
    ReleaseStartupLock();

    counters_ = AppTimer_Begin();
    timer_.Start(1000);
    return true;
}

bool MyApp::FailedStart() {
    ReleaseStartupLock();
    Shell_EndFailedStart(failure_text, "Pellix Scrivla Initialization Error", {splash, frame_});
    splash = nullptr;
    frame_ = nullptr;
    return false;
}

int MyApp::OnRun() { return handed_over_ ? 0 : wxApp::OnRun(); }

int MyApp::OnExit() {
    timer_.Stop();
    Shell_ReleaseApplication(server_);
    return 0;
}

void MyApp::OnTimer(wxTimerEvent&) {
    AppTimer_SaveTick(buf_autosaveall);
    AppTimer_MessageTick(counters_);
    Shell_ServeHeldEvents();
}

void MyApp::OnActivateApp(wxActivateEvent& event) {
    // Leaving the program saves its sources, but not while a box asks about
    // them (the exit question's No would find the edit already written).
    AppTimer_Activation(event.GetActive(), Shell_ModalBoxOpen() ? nullptr : save_all);
}

int MyApp::FilterEvent(wxEvent& event) {
    if (event.GetEventType() != wxEVT_MOUSEWHEEL) return Event_Skip;
    auto* wheel = dynamic_cast<wxMouseEvent*>(&event);
    if (!wheel) {
        Shell_Post("ERROR: MyApp::FilterEvent ", "mevent == NULL", LKD_KIND_ERROR);
        return Event_Skip;
    }
    wxWindow* target = wxFindWindowAtPoint(wxGetMousePosition());
    if (!target) {
        Shell_Post("WARNING: MyApp::FilterEvent ", "TargetWindow == NULL", LKD_KIND_WARNING);
        return Event_Ignore;
    }
    if (target == event.GetEventObject()) return Event_Skip;
    Shell_Post("INFO: MyApp::FilterEvent ", "event.SetEventObject( TargetWindow );", LKD_KIND_RUN);
    event.SetEventObject(target);
    wxPostEvent(target, *wheel);
    return Event_Ignore;
}
