// Marlet's application object: one instance per user (a second start
// hands its command line to the first and ends), the start-up road to the
// running frame, the one-second timer and the activation saves.
#pragma once

#include <wx/timer.h>

#include "shell/instance_app.h"

struct LKDMsgCounters;

namespace marlet {

class MyApp : public InstanceApp {
public:
    MyApp();
    bool OnInit() override;
    int OnExit() override;

private:
    enum class Start { instance, handed_over, failed };
    // Makes this start the instance, or hands its command line to the
    // running one.
    Start TakeInstanceOrHandOver();
    // The instance ends with its window: from the close on it takes no
    // command lines, and a start that comes meanwhile goes on as the next
    // instance rather than hand its file to one that will not open it.
    void StopBeingTheInstance();
    // A start that handed its command line over has nothing to run.
    int OnRun() override;
    // The failed start: offers the messages program, then ends.
    bool FailedStart();
    void OnTimer(wxTimerEvent& event);
    void OnActivateApp(wxActivateEvent& event);

    wxTimer timer_;
    LKDMsgCounters* counters_ = nullptr;
    bool handed_over_ = false;

    wxDECLARE_EVENT_TABLE();
};

// The instance name of this user's Marlet.
wxString InstanceName();

}  // namespace marlet
