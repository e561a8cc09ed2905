#include "apps/console/console_frame.h"
#include "shell/console/run_view.h"
#include "shell/console/tests/session_fixture.h"
#include "shell/console/tests/wx_test_app.h"
#include "tests/wx_toolkit/wx_test_toolkit.h"

#include <gtest/gtest.h>

#include <wx/config.h>

namespace {

using pellix::testing::Run_Wx_Events_Until;
using console::testing_support::ShownText;

TEST(ConsoleFrame, KeepsItsGeometryBetweenRuns) {
    console::testing_support::StartToolkit();
    wxConfigBase::Get()->DeleteAll();
    MyFrame* frame = new MyFrame("Pellix TeX Console");
    EXPECT_EQ(frame->GetSize(), wxSize(800, 600));
    frame->SetSize(20, 30, 500, 400);
    delete frame;
    EXPECT_EQ(wxConfigBase::Get()->ReadLong("/MainFrame/w", 0), 500);
    EXPECT_EQ(wxConfigBase::Get()->ReadLong("/MainFrame/h", 0), 400);
    MyFrame* again = new MyFrame("Pellix TeX Console");
    EXPECT_EQ(again->GetSize(), wxSize(500, 400));
    again->Destroy();
}

TEST(ConsoleFrame, ReceivedLineRestoresTheWindowAndIsQueued) {
    console::testing_support::StartToolkit();
    MyFrame* frame = new MyFrame("Pellix TeX Console");
    frame->Show();
    frame->Iconize(true);
    frame->ReceiveCommandLine("echo handed-over");
    EXPECT_FALSE(frame->IsIconized());
    ASSERT_TRUE(Run_Wx_Events_Until(
        [&] { return ShownText(frame->View()->Session()).find("handed-over\nPROCESS") != std::string::npos; }));
    frame->Destroy();
}

TEST(ConsoleFrame, CloseFromTheViewsMenuClosesTheFrame) {
    console::testing_support::StartToolkit();
    MyFrame* frame = new MyFrame("Pellix TeX Console");
    frame->Show();
    bool closed = false;
    frame->Bind(wxEVT_DESTROY, [&](wxWindowDestroyEvent& event) {
        closed |= event.GetEventObject() == frame;
        event.Skip();
    });
    // The view passes Close (5001) on; the frame ends.
    wxQueueEvent(frame->View(), new wxCommandEvent(wxEVT_MENU, 5001));
    EXPECT_TRUE(Run_Wx_Events_Until([&] { return closed; }));
}

}  // namespace
