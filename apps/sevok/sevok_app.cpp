/*
 * Runs the viewer from start to exit. OnInit works out the instance's names, then either hands the
 * command line to a running viewer or builds the frame, the command server and the interpreter
 * here and runs the line itself. A start that is already over sets ended_ and exit_code_ and still
 * returns true, so that OnRun can return the code without entering the event loop. With a window,
 * a timer and each change of activation look for a new version of the shown file.
 */
#include "apps/sevok/sevok_app.h"

#include <cstdlib>
#include <string>
#include <vector>

#include <wx/filefn.h>
#include <wx/intl.h>

#include "apps/sevok/dde_client.h"
#include "apps/sevok/inverse_search.h"
#include "apps/sevok/sevok_console.h"
#include "apps/sevok/sevok_frame.h"
#include "apps/sevok/sevok_instance.h"
#include "apps/sevok/sevok_reload.h"
#include "apps/sevok/sevok_startup_ps.h"
#include "dvi/export/export_job.h"
#include "lokadis/post_message.h"
#include "ps/message.h"
#include "shell/app_close.h"
#include "shell/app_startup.h"
#include "shell/command_line.h"
#include "shell/dde_server.h"
#include "shell/event_pump.h"
#include "shell/export_ops.h"
#include "shell/gui/control_bars.h"
#include "shell/main_window_restore.h"
#include "shell/my_frame.h"
#include "shell/print_wx.h"
#include "shell/script_events.h"
#include "shell/shell_post.h"

namespace sevok {

namespace {

// The event table and the timer's constructor must use the same id, or the ticks reach no handler.
constexpr int RELOAD_TIMER_ID = 5;
// How often the shown file is looked at for a TeX run's new version.
constexpr int RELOAD_INTERVAL_MS = 500;

const char* const failure_text =
    "There is an error in initialization of Pellix DVI Viewer.\n"
    "The problem is in startup prologs or unaccessible resources.\n"
    "In this reason, running of the program is impossible.\n"
    "To show more information about an error press [YES] button.\n\n"
    "Do you want to see more information about a problem ?";

// The running viewer opens the files of this start's folder.
std::string handed_over_line(int argc, char** argv) {
    // The running viewer has a working folder of its own, so relative names are resolved here:
    // from /work, paper.dvi is sent as /work/paper.dvi.
    const wxString folder = wxGetCwd();
    std::vector<std::string> handed = Handed_Over_Arguments(argc, argv, folder.utf8_string());
    // The pointers borrow the strings in handed, which must stay unchanged until the line is
    // joined. The count takes in argv[0] but not the closing null: two arguments give a count of 3
    // and four pointers.
    std::vector<char*> args{argv[0]};
    for (std::string& arg : handed) args.push_back(arg.data());
    args.push_back(nullptr);
    return Join_Command_Line(static_cast<int>(handed.size()) + 1, args.data());
}

}  // namespace

wxBEGIN_EVENT_TABLE(MyApp, wxApp)
    EVT_ACTIVATE_APP(MyApp::OnActivateApp)
    EVT_TIMER(RELOAD_TIMER_ID, MyApp::OnReloadTimer)
wxEND_EVENT_TABLE()

MyApp::MyApp() : reload_timer_(this, RELOAD_TIMER_ID) {}

int MyApp::OnRun() { return ended_ ? exit_code_ : wxApp::OnRun(); }

bool MyApp::OnInit() {
    wxLocale locale(wxLANGUAGE_DEFAULT, wxLOCALE_LOAD_DEFAULT);
    const InstanceNames names = Announce_Instance(argc, argv);
    const std::string line = Join_Command_Line(argc, argv);

    // A console start takes no lock, so it never hands its line to a running viewer, even one with
    // the same id.
    if (!names.console) {
        // Instances are per user: the lock lives in the private runtime folder.
        if (!TakeInstance(names.app_id)) {
            // Both starts derive the service name from the same id, so this name reaches the
            // viewer that holds the lock.
            Set_Command_Service(names.service_name);
            const bool handed_over = SendCommand(handed_over_line(argc, argv).c_str());
            if (!handed_over) Post_Run_Info("ERROR: SEVOK could not hand its command line to ", names.service_name.c_str());
            ended_ = true;
            exit_code_ = handed_over ? 0 : 1;
            return true;
        }
    }

    Post_Run_Info("INFO: SEVOK Started: ", "GO...");
    Shell_NameApplication(*this, names.frame_name);
    Shell_InstallEventPump();
    Shell_InstallExportOps();
    if (names.console) Quiet_Export_Hooks();
    Shell_InstallPrinting();

    frame_ = new MyFrame(nullptr, wxID_ANY, "Pellix DVI Viewer - prototype", wxDefaultPosition, wxSize(1000, 700),
                         wxDEFAULT_FRAME_STYLE | wxSUNKEN_BORDER);
    ArrangeFrame(frame_);
    SetSourceSender(Send_Source_Place);
    SetTopWindow(frame_);
    Shell_RestoreTopWindowOnCommandLines();
    const LKDWindow handle = frame_->Handle();
    RegisterFrame(names.frame_name.c_str(), handle);
    setenv("PELLIXSTERWINDOW", std::to_string(handle).c_str(), 1);
    if (!names.console) server_ = StartDDEServerAs(names.service_name.c_str());

    if (!Sevok_StartPS(line.c_str())) return FailedStart();
    if (names.console) Echo_Errors_To_Stderr();
    // Console mode exports: the writer takes every font the pages load as
    // text. In the window the pages are drawn with the fonts of the
    // screen (with the writer's fonts the first pages would show the
    // desktop's substitutes until their fonts are installed).
    if (names.console) Export_PrepareWriter();
    // Saved before the kept layout is restored; the other way round, the user's last layout would
    // become the default.
    frame_->SaveDefaultPerspective();
    const wxString layout = MyFrame::KeptPerspective();
    if (!layout.empty()) frame_->RestorePerspective(layout);
    if (!names.console) frame_->Show();
    if (names.console) Raise_Console_Wall(line);

    const int command_result = ReceiveCommandLine(line.c_str());
    App_StartupFinished = true;
    CreateControlBars();
    if (names.console) return FinishConsoleMode(command_result);
    reload_timer_.Start(RELOAD_INTERVAL_MS);
    return true;
}

bool MyApp::FinishConsoleMode(int command_result) {
    // False lets the close be refused, so the prolog's "Close" gets its say through the handler
    // that ArrangeFrame bound.
    frame_->Close(false);
    // A close the prolog refused still ends console mode.
    if (frame_ && !frame_->IsBeingDeleted()) frame_->Destroy();
    frame_ = nullptr;
    ended_ = true;
    // Every non-zero result becomes 1, whatever its value.
    exit_code_ = command_result == 0 ? 0 : 1;
    return true;
}

// False from OnInit makes wxWidgets end the program without calling OnRun or OnExit.
bool MyApp::FailedStart() {
    Shell_EndFailedStart(failure_text, "Pellix DVI Viewer Initialization Error", {frame_});
    frame_ = nullptr;
    return false;
}

// wxWidgets ignores the value returned here; the program's exit code is the one from OnRun.
int MyApp::OnExit() {
    reload_timer_.Stop();
    Shell_ReleaseApplication(server_);
    instance_.reset();
    return 0;
}

void MyApp::OnActivateApp(wxActivateEvent& event) {
    Post_Run_Info("INFO: SEVOK is now ", event.GetActive() ? "Activated" : "Disactivated");
    Reload_DVI_Document();
    // Without Skip the toolkit's own handling of the activation would not run.
    event.Skip();
}

void MyApp::OnReloadTimer(wxTimerEvent&) {
    Reload_If_Changed();
    Shell_ServeHeldEvents();
}

}  // namespace sevok
