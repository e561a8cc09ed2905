// A program with windows needs a package while the setup program is busy
// with another program's download: the user says Yes to the download, is
// told that the download server isn't ready, and Cancel gives up. The
// boxes are the program's own, answered with keys through the X server.
#include "lokadis/lokadis.h"
#include "lokadis/setup_questions/setup_questions.h"
#include "setup_world.h"
#include "tests/wx_toolkit/wx_test_toolkit.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>

using namespace setup_test;
using pellix::platform::Process;

namespace {

TEST_F(SetupDownload, TheUserIsAskedToRetryOrCancelWhileAnotherDownloadGoesOn) {
    pellix::testing::Start_Wx_Toolkit("setup_busy_gui_tests");
    pellix::lokadis_gui::InstallSetupQuestions();
    auto server = start_busy_server();
    ASSERT_TRUE(server);

    // The user: Yes in the download box, then Cancel in the retry box,
    // each pressed once the box has the keyboard.
    auto user = Process::start(
        {"sh", "-c",
         "xdotool search --sync --onlyvisible --name '^Pellix TeX Download$' windowfocus --sync && "
         "xdotool key alt+y && "
         "xdotool search --sync --onlyvisible --name '^Pellix TeX Downloading problem$' windowfocus --sync && "
         "xdotool key alt+c"});
    ASSERT_TRUE(user);
    // A box that never comes, or never goes, would hold the test for good:
    // the program then ends, failed, after two minutes.
    std::optional<int> user_end;
    std::thread watchdog([&] {
        user_end = user->wait_for(std::chrono::minutes(2));
        if (!user_end) {
            std::fputs("the user found no box to answer, or the box stayed\n", stderr);
            std::_Exit(1);
        }
    });
    EXPECT_EQ(LKDearch("tex", "pellixdl.sty"), nullptr);
    watchdog.join();
    server->kill();
    server->wait();
    EXPECT_EQ(user_end, 0) << "the boxes did not both come\n" << recent_messages();
    EXPECT_TRUE(posted("ERROR: Download Server isn't ready...")) << recent_messages();
}

}  // namespace
