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
    // The command line to the running instance; false when it could not
    // be handed over.
    bool ForwardToRunningInstance();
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
