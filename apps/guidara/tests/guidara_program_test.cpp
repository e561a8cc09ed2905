// The program itself: a first start registers its window, a second start
// hands its command line over and ends with 0.
#include "apps/guidara/bookmarks.h"
#include "guidara_world.h"
#include "lokadis/lokadis.h"
#include "platform/process.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <thread>

namespace guidara {
namespace {

bool WaitFor(const std::function<bool()>& done) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(2);
    while (std::chrono::steady_clock::now() < deadline) {
        if (done())
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(25));
    }
    return done();
}

TEST(GuidaraProgram, SecondStartHandsItsCommandOverAndEnds) {
    testing::SetUpWorld();
    testing::WriteFile(testing::TestRoot() + "/texmf/guidara/guidara.INI", "[DOC]\nGuide=guide.pdf\n");
    testing::WriteFile(testing::DocRoot() + "/guide.pdf", "%PDF-1.4\nstartxref\n");
    testing::MakeParentFolders(testing::UserIni());
    auto first = pellix::platform::Process::start({GUIDARA_PROGRAM});
    ASSERT_TRUE(first);
    ASSERT_TRUE(WaitFor([] { return FindFrame("Guidara") != 0; }));
    LKDWindow running = FindFrame("Guidara");

    pellix::platform::RunResult plain = pellix::platform::run_command({GUIDARA_PROGRAM}, std::chrono::minutes(2));
    EXPECT_EQ(plain.exit_code, 0) << plain.output;
    pellix::platform::RunResult mark =
        pellix::platform::run_command({GUIDARA_PROGRAM, "@Guide, page 3=guide.pdf#page=3"}, std::chrono::minutes(2));
    EXPECT_EQ(mark.exit_code, 0) << mark.output;
    // The running instance writes the bookmark it was handed.
    EXPECT_TRUE(WaitFor([] { return BookmarkDestination("Guide, page 3") == "guide.pdf#page=3"; }));
    EXPECT_TRUE(first->running());
    EXPECT_EQ(FindFrame("Guidara"), running);
    EXPECT_TRUE(testing::MessageSeen("Define Global BookMark: Guide, page 3=guide.pdf#page=3"));
}

}  // namespace
}  // namespace guidara
