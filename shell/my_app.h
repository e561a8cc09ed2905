// The word processor's application object: the start-up road from the
// program entry to the running event loop, the one-second timer, the
// activation saves and reloads, the mouse-wheel routing, and the end.
#pragma once

#include <memory>

#include <wx/app.h>
#include <wx/timer.h>

#include "lokadis/lokadis.h"
#include "platform/named_lock.h"

class MyFrame;
class MyServer;

class MyApp : public wxApp {
public:
    MyApp();
    bool OnInit() override;
    // A start that handed its files to the running instance has nothing
    // to run.
    int OnRun() override;
    int OnExit() override;
    int FilterEvent(wxEvent& event) override;

private:
    void OnTimer(wxTimerEvent& event);
    void OnActivateApp(wxActivateEvent& event);
    // The failed start: offers the messages program, then ends.
    bool FailedStart();

    MyFrame* frame_ = nullptr;
    MyServer* server_ = nullptr;
    wxTimer timer_;
    LKDMsgCounters* counters_ = nullptr;
    bool handed_over_ = false;

    wxDECLARE_EVENT_TABLE();
};

wxDECLARE_APP(MyApp);

// Waits for the start-up lock unless this start holds it already (starts
// follow one another), then registers the window under the first free
// name "Scrivla-0".."Scrivla-9".
// Returns 1.
int RegisterInstance(int ignored, LKDWindow main_window);

// Ends the start-up: the start-up lock is released.
void ReleaseStartupLock();
