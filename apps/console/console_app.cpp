// The console program: runs the command lines it is given, and those other
// programs send it, one after another in one window. One console per user:
// a second start hands its command line to the running one and ends.
#include "apps/console/command_server.h"
#include "apps/console/console_config.h"
#include "apps/console/console_frame.h"
#include "apps/console/join_command_line.h"
#include "apps/sevok/dde_client.h"
#include "lokadis/lokadis.h"
#include "platform/program_help.h"
#include "platform/runtime_dir.h"

#include <cstdio>
#include <memory>
#include <vector>
#include <wx/app.h>
#include <wx/intl.h>
#include <wx/snglinst.h>
#include <wx/utils.h>

namespace {

class MyApp : public wxApp {
public:
    bool OnInit() override;
    int OnRun() override { return handed_over_ ? 0 : wxApp::OnRun(); }
    int OnExit() override;

private:
    std::string JoinedCommandLine() const;

    std::unique_ptr<wxLocale> locale_;
    std::unique_ptr<wxSingleInstanceChecker> checker_;
    std::unique_ptr<ConsoleServer> server_;
    MyFrame* frame_ = nullptr;
    bool handed_over_ = false;
};

const pellix::platform::ProgramHelp kHelp = {
    "console",
    "[-OPTION...] [COMMAND [ARGUMENT...]]",
    "The Pellix TeX console: runs command lines one after another in one window, showing their\n"
    "output. One console per user: a second start hands its command line to the running one.",
    "  -OPTION    options in front of the command are passed over\n"
    "  COMMAND    a program to run with its arguments (started without a shell)\n",
    "  0  the console ended normally, or the command line was handed to the running console\n"
    "  255  the console could not start, or the hand-off failed\n",
};

std::string MyApp::JoinedCommandLine() const {
    std::vector<std::string> arguments;
    for (int i = 0; i < argc; ++i)
        arguments.push_back(std::string(argv[i].mb_str(wxConvLocal)));
    std::vector<const char*> pointers;
    for (const std::string& argument : arguments)
        pointers.push_back(argument.c_str());
    return Join_Command_Line(int(pointers.size()), pointers.data());
}

bool MyApp::OnInit() {
    locale_ = std::make_unique<wxLocale>(wxLANGUAGE_DEFAULT, wxLOCALE_LOAD_DEFAULT);
    LKDReady("console");
    std::string error;
    const std::string runtime = pellix::platform::runtime_dir(&error);
    if (runtime.empty()) {
        std::fprintf(stderr, "console: %s\n", error.c_str());
        return false;
    }
    // One console per user; the lock lives in the user's private folder.
    checker_ = std::make_unique<wxSingleInstanceChecker>();
    if (checker_->Create("Pellix-Console-" + wxGetUserId(), runtime) && checker_->IsAnotherRunning()) {
        const std::string line = JoinedCommandLine();
        Set_Command_Service(kConsoleService);
        // The running console restores and raises its own window when the
        // line arrives, so no window of its needs to be found from here. A
        // line handed over is a start that did its job.
        handed_over_ = SendCommand(line.c_str());
        return handed_over_;
    }
    LKDMessage(nullptr, "INFO: Console Started: GO...", LKD_KIND_RUN);
    SetVendorName("Pellix");
    SetAppName("Console");
    InstallConsoleConfig();
    frame_ = new MyFrame("Pellix TeX Console");
    SetTopWindow(frame_);
    frame_->Bind(wxEVT_DESTROY, [this](wxWindowDestroyEvent& event) {
        if (event.GetEventObject() == frame_)
            frame_ = nullptr;
        event.Skip();
    });
    server_ = ConsoleServer::Start([this](const char* text) {
        if (frame_)
            frame_->ReceiveCommandLine(text);
    });
    frame_->Show();
    const std::string line = JoinedCommandLine();
    if (!line.empty())
        frame_->QueueCommand(line.c_str());
    return true;
}

int MyApp::OnExit() {
    frame_ = nullptr;
    server_.reset();
    ReleaseConsoleConfig();
    checker_.reset();
    return wxApp::OnExit();
}

}  // namespace

wxIMPLEMENT_APP_NO_MAIN(MyApp);

int main(int argc, char** argv) {
    if (auto answered = pellix::platform::answer_help_or_version(argc, argv, kHelp)) return *answered;
    return wxEntry(argc, argv);
}
