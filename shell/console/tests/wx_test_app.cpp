#include "shell/console/tests/wx_test_app.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <wx/app.h>
#include <wx/evtloop.h>
#include <wx/fileconf.h>
#include <wx/filename.h>
#include <wx/init.h>
#include <wx/stdpaths.h>
#include <wx/utils.h>

namespace console::testing_support {

void StartToolkit() {
    static bool started = false;
    if (started)
        return;
    started = true;
    static int argc = 1;
    static char name[] = "console_view_tests";
    static char* argv[] = {name, nullptr};
    // A display that many clients reach at once refuses one now and then.
    bool up = false;
    for (int attempt = 0; attempt < 40 && !up; ++attempt) {
        if (attempt > 0)
            wxMilliSleep(50);
        wxApp::SetInstance(new wxApp);
        up = wxEntryStart(argc, argv);
    }
    if (!up) {
        std::fprintf(stderr, "console_view_tests: the toolkit cannot open the display\n");
        std::exit(1);
    }
    wxTheApp->CallOnInit();
    // The toolkit frees what its modules hold only when it is cleaned up.
    std::atexit([] { wxEntryCleanup(); });
    wxStandardPaths::Get().SetFileLayout(wxStandardPaths::FileLayout_XDG);
    wxFileName file(wxStandardPaths::Get().GetUserConfigDir(), "ConsoleTests.conf");
    delete wxConfigBase::Set(new wxFileConfig("ConsoleTests", "Pellix", file.GetFullPath(), wxEmptyString,
                                              wxCONFIG_USE_LOCAL_FILE));
}

bool RunEventsUntil(const std::function<bool()>& done, double seconds) {
    wxGUIEventLoop loop;
    wxEventLoopActivator active(&loop);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        for (int events = 0; events < 100 && loop.Pending(); ++events)
            loop.Dispatch();
        wxTheApp->ProcessPendingEvents();
        loop.ProcessIdle();
        wxMilliSleep(5);
    }
    return true;
}

}  // namespace console::testing_support
