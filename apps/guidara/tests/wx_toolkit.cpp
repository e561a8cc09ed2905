/*
 * Brings up wxWidgets without its usual main function and pumps events by hand, so that tests can
 * make windows and wait for them. StartToolkit must run before RunEventsUntil, which relies on
 * wxTheApp.
 */
#include "wx_toolkit.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <wx/app.h>
#include <wx/evtloop.h>
#include <wx/init.h>
#include <wx/utils.h>

namespace guidara::testing {

void StartToolkit() {
    static bool started = false;
    if (started)
        return;
    started = true;
    static int argc = 1;
    static char name[] = "guidara_window_tests";
    // The arguments are static because the application object keeps pointing to them after this
    // function returns.
    static char* argv[] = {name, nullptr};
    // A display that many clients reach at once refuses one now and then.
    bool up = false;
    for (int attempt = 0; attempt < 40 && !up; ++attempt) {
        if (attempt > 0)
            wxMilliSleep(50);
        // Every attempt gets a new application object. With 40 attempts the pauses add up to at
        // most 39 * 50 = 1950 ms.
        wxApp::SetInstance(new wxApp);
        up = wxEntryStart(argc, argv);
    }
    if (!up) {
        std::fprintf(stderr, "guidara_window_tests: the toolkit cannot open the display\n");
        std::exit(1);
    }
    wxTheApp->CallOnInit();
}

bool RunEventsUntil(const std::function<bool()>& done) {
    wxGUIEventLoop loop;
    wxEventLoopActivator active(&loop);
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (!done()) {
        // The deadline is looked at only after done() has failed, so a condition met late still
        // counts.
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        while (loop.Pending())
            loop.Dispatch();
        wxTheApp->ProcessPendingEvents();
        loop.ProcessIdle();
        wxMilliSleep(5);
    }
    return true;
}

}  // namespace guidara::testing
