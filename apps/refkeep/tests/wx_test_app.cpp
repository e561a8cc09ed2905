/*
 * Brings wx up once for the whole test program, shuts it down after the last test, and lets a test
 * drain pending events without a running main loop.
 */
#include "apps/refkeep/tests/wx_test_app.h"
#include "tests/wx_toolkit/wx_test_toolkit.h"

#include <gtest/gtest.h>
#include <wx/app.h>
#include <wx/evtloop.h>
#include <wx/init.h>
#include <wx/log.h>

namespace {

class WxEnvironment : public ::testing::Environment {
public:
    void SetUp() override
    {
        pellix::testing::Start_Wx_Toolkit("refkeep_gui_tests");
        wxLog::EnableLogging(false);
    }
    void TearDown() override { wxEntryCleanup(); }
};

const auto* environment = ::testing::AddGlobalTestEnvironment(new WxEnvironment);

}  // namespace

void PumpEvents()
{
    wxGUIEventLoop loop;
    wxEventLoopActivator active(&loop);
    // Handling one event can queue others, so several rounds are made.
    for (int i = 0; i < 5; ++i) {
        while (loop.Pending()) loop.Dispatch();
        wxTheApp->ProcessPendingEvents();
        loop.ProcessIdle();
    }
}
