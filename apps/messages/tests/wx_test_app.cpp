#include "apps/messages/tests/wx_test_app.h"

#include "apps/messages/config_store.h"

#include <chrono>
#include <wx/app.h>
#include <wx/evtloop.h>
#include <wx/init.h>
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
    wxApp::SetInstance(new wxApp);
    wxEntryStart(argc, argv);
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
        while (loop.Pending())
            loop.Dispatch();
        wxTheApp->ProcessPendingEvents();
        loop.ProcessIdle();
        wxMilliSleep(5);
    }
    return true;
}

}  // namespace messages::testing_support
