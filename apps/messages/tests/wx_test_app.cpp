#include "apps/messages/tests/wx_test_app.h"

#include "apps/messages/config_store.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <wx/app.h>
#include <wx/evtloop.h>
#include <wx/init.h>
#include <wx/log.h>
#include <wx/utils.h>

namespace messages::testing_support {

void start_toolkit() {
    static bool started = false;
    if (started)
        return;
    started = true;
    static int argc = 1;
    static char name[] = "message_window_tests";
    static char* argv[] = {name, nullptr};
    // An X server that many clients reach at once refuses a connection now
    // and then; the tests wait for one rather than fail on it.
    // Refusals are not logged: the log would end up in a modal box.
    bool up = false;
    {
        wxLogNull quiet;
        for (int attempt = 0; attempt < 40 && !up; ++attempt) {
            if (attempt > 0)
                wxMilliSleep(50);
            wxApp::SetInstance(new wxApp);
            up = wxEntryStart(argc, argv);
        }
    }
    if (!up) {
        std::fprintf(stderr, "message_window_tests: the toolkit cannot open the display\n");
        std::exit(1);
    }
    wxTheApp->CallOnInit();
    wxTheApp->SetVendorName("Pellix");
    wxTheApp->SetAppName("Messages");
    install_config_store();
}

bool run_events_until(const std::function<bool()>& done) {
    wxGUIEventLoop loop;
    wxEventLoopActivator active(&loop);
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        // Never a blocking dispatch: a pending X event that the toolkit
        // filters away would leave it waiting for one that never comes.
        for (int events = 0; events < 100 && loop.Pending(); ++events)
            loop.DispatchTimeout(10);
        wxTheApp->ProcessPendingEvents();
        loop.ProcessIdle();
        wxMilliSleep(5);
    }
    return true;
}

}  // namespace messages::testing_support
