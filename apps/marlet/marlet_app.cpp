#include "apps/marlet/marlet_app.h"

#include "editor/buffer_file.h"
#include "editor/clipboard.h"
#include "editor/clipboard_wx.h"

#include <chrono>
#include <cstdlib>
#include <string>

#include <wx/intl.h>
#include <wx/utils.h>

#include "apps/marlet/auto_save.h"
#include "apps/marlet/gdi_driver_variant.h"
#include "apps/marlet/marlet_command_line.h"
#include "apps/marlet/marlet_frame.h"
#include "apps/marlet/marlet_hooks.h"
#include "apps/marlet/marlet_startup_ps.h"
#include "apps/sevok/dde_client.h"
#include "editor/textview_display.h"
#include "lokadis/post_message.h"
#include "shell/app_close.h"
#include "shell/app_startup.h"
#include "shell/app_timer.h"
#include "shell/dde_server.h"
#include "shell/event_pump.h"
#include "shell/gui/control_bars.h"
#include "shell/main_window_restore.h"
#include "shell/my_frame.h"
#include "shell/script_events.h"
#include "shell/shell_post.h"
#include "shell/splash_screen.h"

namespace marlet {

namespace {

constexpr int APP_TIMER_ID = 4;
constexpr const char* SERVICE = "Pellix.DDE.Marlet";
constexpr const char* FRAME_NAME = "Ombrel";
// How long a second start waits for the first to serve commands.
constexpr std::chrono::seconds kHandOverPatience(60);

Splash_Screen* splash = nullptr;

const char* const failure_text =
    "There is an error in initialization of Pellix Marlet.\n"
    "The problem is in startup prologs or unaccessible resources.\n"
    "In this reason, running of the program is impossible.\n"
    "To show more information about an error press [YES] button.\n\n"
    "Do you want to see more information about a problem ?";

void refresh_page() { ActivateSelectedPage(false); }

}  // namespace

wxString InstanceName() { return wxString::Format("Pellix-Marlet-%s", wxGetUserId()); }

wxBEGIN_EVENT_TABLE(MyApp, wxApp)
    EVT_ACTIVATE_APP(MyApp::OnActivateApp)
    EVT_TIMER(APP_TIMER_ID, MyApp::OnTimer)
wxEND_EVENT_TABLE()

MyApp::MyApp() : timer_(this, APP_TIMER_ID) {}

MyApp::Start MyApp::TakeInstanceOrHandOver() {
    // Instances are per user: the name carries the login, the lock lives
    // in the user's private runtime folder.
    if (TakeInstance(InstanceName().utf8_string())) return Start::instance;
    Set_Command_Service(SERVICE);
    // The running instance may have just started: its command server comes
    // up only once its start is done. Starts that come together (files
    // opened at once from a file manager) wait for it. An instance that
    // ends or dies meanwhile lets its lock go, and this start goes on as
    // the instance.
    const std::string line = Join_Command_Line(argc, argv);
    bool taken = false;
    if (SendCommandWhenServed(line.c_str(), [&] { return !(taken = TakeInstance()); }, kHandOverPatience))
        return Start::handed_over;
    if (taken) {
        Post_Run_Info("INFO: Marlet takes over from an instance that has ended: ", SERVICE);
        return Start::instance;
    }
    Post_Run_Info("ERROR: Marlet could not hand its command line to ", SERVICE);
    return Start::failed;
}

int MyApp::OnRun() { return handed_over_ ? 0 : wxApp::OnRun(); }

bool MyApp::OnInit() {
    wxLocale locale(wxLANGUAGE_DEFAULT, wxLOCALE_LOAD_DEFAULT);
    Shell_SetProgramName(FRAME_NAME);
    const Start start = TakeInstanceOrHandOver();
    // A command line handed over is a start that did its job.
    handed_over_ = start == Start::handed_over;
    if (start != Start::instance) return handed_over_;

    Post_Run_Info("INFO: Marlet Started: ", "GO...");
    // The editor's copy and paste go to the desktop's clipboard.
    Clipboard_SetAccess(Clipboard_WxAccess());
    Shell_NameApplication(*this, "Marlet");
    splash = new Splash_Screen("ombrel.bmp", "Loading Pellix Text Editor (Ombrel)");
    wxYield();

    InstallHooks();
    // Scrivla keeps its recovery copies as "-AutoSave": with both editing
    // one file, neither may write over the other's.
    buf_settwinsuffix("-Marlet-AutoSave");
    Shell_InstallEventPump();
    frame_ = new MyFrame(nullptr, wxID_ANY, "Pellix Text Editor (Ombrel)", wxDefaultPosition, wxSize(1000, 700),
                         wxDEFAULT_FRAME_STYLE | wxSUNKEN_BORDER);
    ArrangeFrame(frame_);
    Marlet_UseGDIDriver();
    SetTopWindow(frame_);
    App_ClosingHook = [] { static_cast<MyApp*>(wxTheApp)->StopBeingTheInstance(); };
    Shell_RestoreTopWindowOnCommandLines();
    const LKDWindow handle = frame_->Handle();
    RegisterFrame(FRAME_NAME, handle);
    setenv("PELLIXSTERWINDOW", std::to_string(handle).c_str(), 1);

    const std::string line = Join_Command_Line(argc, argv);
    ScrInitDisplay();
    if (!Marlet_StartPS(line.c_str())) return FailedStart();

    frame_->SaveDefaultPerspective();
    ReceiveCommandLine(line.c_str());
    // Commands of other starts are taken from here on, when the prolog
    // runs and has had this start's own line: one that came during the
    // start (the prolog pumps events) would reach a prolog not ready for it.
    server_ = StartDDEServerAs(SERVICE);
    if (server_) server_->ServeWindow(handle);
    const wxString layout = MyFrame::KeptPerspective();
    if (!layout.empty()) {
        Post_Run_Info("INFO: Loading Perspective: ", layout.utf8_str());
        frame_->RestorePerspective(layout);
    }
    splash->Destroy();
    splash = nullptr;
    frame_->Show();
    if (frame_->IsIconized()) frame_->Iconize(false);
    if (frame_->IsFrozen()) frame_->Thaw();
    App_StartupFinished = true;
    CreateControlBars();

    counters_ = AppTimer_Begin();
    timer_.Start(1000);
    return true;
}

bool MyApp::FailedStart() {
    Shell_EndFailedStart(failure_text, "Pellix Marlet Initialization Error", {splash, frame_});
    splash = nullptr;
    frame_ = nullptr;
    return false;
}

void MyApp::StopBeingTheInstance() {
    if (server_) server_->StopServing();
    instance_.reset();
}

int MyApp::OnExit() {
    timer_.Stop();
    Shell_ReleaseApplication(server_);
    instance_.reset();
    return 0;
}

void MyApp::OnTimer(wxTimerEvent&) {
    AppTimer_SaveTick(buf_autosaveall);
    AppTimer_MessageTick(counters_);
    Shell_ServeHeldEvents();
}

void MyApp::OnActivateApp(wxActivateEvent& event) {
    Marlet_Activation(event.GetActive(), refresh_page);
    event.Skip();
}

}  // namespace marlet
