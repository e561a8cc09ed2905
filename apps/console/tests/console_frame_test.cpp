#include "apps/console/console_frame.h"
#include "shell/console/run_view.h"
#include "shell/console/run_view_props.h"
#include "shell/console/tests/session_fixture.h"
#include "shell/console/tests/wx_test_app.h"
#include "tests/wx_toolkit/modal_driver.h"
#include "tests/wx_toolkit/real_input.h"
#include "tests/wx_toolkit/wx_test_toolkit.h"

#include <gtest/gtest.h>

#include <wx/clipbrd.h>
#include <wx/config.h>
#include <wx/dialog.h>

#include <semaphore.h>

#include <functional>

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

// Every item of the view's context menu, opened with a real right click
// and chosen by its keys, and what the user then sees: the child cancelled,
// its input ended, the child killed, the lines in the clipboard and in a
// file named in the toolkit's own Save dialog, the properties dialog, the
// window closed. A menu without the item, or an item that does another
// command, fails its row; a dialog left open is closed by the driver.
TEST(ConsoleFrame, EveryItemOfTheViewsContextMenuDoesItsCommand) {
    console::testing_support::StartToolkit();
    MyFrame* frame = new MyFrame("Pellix TeX Console");
    frame->Show();
    RUNView* view = frame->View();
    const auto shows = [&](const std::string& text) {
        return ShownText(view->Session()).find(text) != std::string::npos;
    };
    // The child names the cancel signal it can wait on; the test waits on
    // it in the child's place.
    view->QueueCommand("sh -c \"echo name:$PELLIXCONSOLECANCEL; cat; echo input-ended\"");
    ASSERT_TRUE(Run_Wx_Events_Until([&] { return shows("\nname:") && view->Session().ChildRunning(); }));
    const std::string text = ShownText(view->Session());
    const std::size_t at = text.find("\nname:") + 6;
    sem_t* cancel = sem_open(text.substr(at, text.find('\n', at) - at).c_str(), 0);
    ASSERT_NE(cancel, SEM_FAILED);

    bool closed = false;
    frame->Bind(wxEVT_DESTROY, [&](wxWindowDestroyEvent& event) {
        closed |= event.GetEventObject() == frame;
        event.Skip();
    });
    pellix::testing::File_Dialog_Recorder file_dialogs;
    std::string properties_title;
    using Step = pellix::testing::Modal_Driver::Step;
    struct MenuCase {
        std::vector<std::string> keys;
        const char* effect;
        std::function<void()> before;
        std::vector<Step> dialog;  // what the user does in the dialog the item opens
        std::function<bool()> seen;
    } cases[] = {
        {{"a"}, "sends the child the cancel signal", [] {}, {}, [&] { return sem_trywait(cancel) == 0; }},
        {{"r"}, "ends the child's input", [] {}, {}, [&] { return shows("input-ended\nPROCESS COMPLETED [Code=0]"); }},
        {{"k"}, "kills the child",
         [&] {
             view->QueueCommand("sleep 60");
             ASSERT_TRUE(Run_Wx_Events_Until([&] { return view->Session().ChildRunning(); }));
         },
         {}, [&] { return !view->Session().ChildRunning(); }},
        // Two items begin with C: the letter goes to the first, Return
        // chooses it.
        {{"c", "Return"}, "copies the lines", [] {}, {},
         [&] { return pellix::testing::Clipboard_Text().find("input-ended") != std::string::npos; }},
        {{"s"}, "asks where to save the lines, before a file is replaced", [] {}, {},
         [&] {
             return file_dialogs.asked.size() == 1 && file_dialogs.asked[0].title == "Choose file to save Messages" &&
                    file_dialogs.asked[0].save_asking_before_a_replace;
         }},
        {{"p"}, "opens the properties", [] {},
         {pellix::testing::Close_With_Escape(wxCLASSINFO(RUNView_Props), &properties_title)},
         [&] { return !properties_title.empty() && !pellix::testing::Shown_Modal_Dialog(); }},
        {{"c", "c", "Return"}, "closes the window", [] {}, {}, [&] { return closed; }},
    };
    int place = 0;
    for (const MenuCase& c : cases) {
        c.before();
        pellix::testing::Modal_Driver dialog(c.dialog);
        std::string why;
        // Each click at a place of its own: two at one place are a
        // double click, which opens no menu.
        ASSERT_TRUE(pellix::testing::Choose_From_Context_Menu(view, 40 + 12 * place++, 60, c.keys, &why))
            << c.keys[0] << ": " << why;
        EXPECT_TRUE(Run_Wx_Events_Until(c.seen, 30)) << c.keys[0] << " " << c.effect;
        EXPECT_FALSE(dialog.Timed_Out()) << c.keys[0] << ": " << dialog.Waiting_For() << " was left open";
    }
    sem_close(cancel);
    // Its handler writes into this test's frame.
    if (!closed)
        frame->Destroy();
    Run_Wx_Events_Until([&] { return closed; });
}

}  // namespace
