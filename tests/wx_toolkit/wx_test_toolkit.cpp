/*
 * Starts the toolkit inside a test program and pumps its events by hand instead of entering the
 * application's main loop. Start_Wx_Toolkit must come first, since the event pump and the
 * clipboard reader both rely on the global objects it sets up. Each wait runs its own event loop
 * and hands control back to the test between conditions.
 */
#include "tests/wx_toolkit/wx_test_toolkit.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>

#include <gtest/gtest.h>
#include <wx/app.h>
#include <wx/clipbrd.h>
#include <wx/evtloop.h>
#include <wx/image.h>
#include <wx/init.h>
#include <wx/log.h>
#include <wx/utils.h>

namespace pellix::testing {

void Start_Wx_Toolkit(const char* program) {
    static bool started = false;
    if (started) return;
    started = true;
    static int argc = 1;
    static char* argv[] = {const_cast<char*>(program), nullptr};
    // Set before the display is opened, so an assertion during startup is reported too.
    wxSetAssertHandler([](const wxString& file, int line, const wxString& function, const wxString& condition,
                          const wxString& message) {
        ADD_FAILURE_AT(file.utf8_str(), line) << "wx assertion " << condition.utf8_string() << " in "
                                              << function.utf8_string() << ": " << message.utf8_string();
    });
    bool up = false;
    {
        // A refused connection is not logged: the log would end up in a
        // modal box.
        wxLogNull quiet;
        for (int attempt = 0; attempt < 40 && !up; ++attempt) {
            if (attempt > 0) wxMilliSleep(50);
            // wxEntryStart deletes the application object when it fails, so each attempt needs a
            // new one. With 39 pauses of 50 ms, the sleeps add up to just under 2 seconds.
            wxApp::SetInstance(new wxApp);
            up = wxEntryStart(argc, argv);
        }
    }
    if (!up) {
        std::fprintf(stderr, "%s: the toolkit cannot open the display\n", program);
        std::exit(1);
    }
    wxTheApp->CallOnInit();
    wxInitAllImageHandlers();
}

bool Run_Wx_Events_Until(const std::function<bool()>& done, double seconds) {
    wxGUIEventLoop loop;
    wxEventLoopActivator active(&loop);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    // done() is asked before the deadline, so a condition that already holds succeeds even with 0
    // seconds. A pass dispatches at most 100 events, so a steady stream cannot put off either
    // check.
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        // Never a blocking dispatch: a pending X event that the toolkit
        // filters away would leave it waiting for one that never comes.
        for (int events = 0; events < 100 && loop.Pending(); ++events) loop.DispatchTimeout(10);
        wxTheApp->ProcessPendingEvents();
        loop.ProcessIdle();
        wxMilliSleep(5);
    }
    return true;
}

std::string Clipboard_Text() {
    wxTextDataObject data;
    // An empty result can also mean that the clipboard could not be opened.
    if (!wxTheClipboard->Open()) return std::string();
    const bool got = wxTheClipboard->GetData(data);
    wxTheClipboard->Close();
    return got ? data.GetText().utf8_string() : std::string();
}

}  // namespace pellix::testing
