// The viewer's application object: the instance from the command line,
// the single-instance rule (a second start under the same id hands its
// command line over and ends), the frame with its preview, the command
// server, the interpreter with the prolog, and console mode ("-!!"), which
// runs the command line without showing a window and ends.
#pragma once

#include <wx/timer.h>

#include "shell/instance_app.h"

namespace sevok {

class MyApp : public InstanceApp {
public:
    MyApp();
    bool OnInit() override;
    int OnExit() override;

private:
    // A start that ends without an event loop (handed over, console mode)
    // returns its exit code here.
    int OnRun() override;
    // The failed start: offers the messages program, then ends.
    bool FailedStart();
    // Console mode: the command line ran during start-up; the window
    // closes through the prolog and the program ends.
    bool FinishConsoleMode(int command_result);
    void OnActivateApp(wxActivateEvent& event);
    void OnReloadTimer(wxTimerEvent& event);

    wxTimer reload_timer_;
    bool ended_ = false;  // no event loop: the start is over
    int exit_code_ = 0;

    wxDECLARE_EVENT_TABLE();
};

}  // namespace sevok
