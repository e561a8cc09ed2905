// The program itself: a first start registers its window, a second start
// hands its command line over and ends with 0.
#include "apps/guidara/bookmarks.h"
#include "apps/guidara/word_index.h"
#include "guidara_world.h"
#include "lokadis/lokadis.h"
#include "platform/process.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <thread>
#include "build_paths.h"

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

// An installation whose build made no word index (or documentation that
// came later): the first start makes the index and the keyword files from
// the installed manuals, in the user's TeX tree, and starts with them.
TEST(GuidaraProgram, FirstStartWithoutAWordIndexMakesOneFromTheInstalledManuals) {
    testing::SetUpWorld();
    pellix::platform::RunResult dist = pellix::platform::run_command({"kpsewhich", "-var-value", "TEXMFDIST"});
    const std::string installed = dist.output.substr(0, dist.output.find('\n')) + "/doc/";
    const std::vector<std::string> manuals = {"generic/iftex/iftex.pdf", "latex/ifplatform/ifplatform.pdf"};
    for (const std::string& manual : manuals) {
        if (!std::filesystem::exists(installed + manual))
            GTEST_SKIP() << manual << " is not installed";
        testing::MakeParentFolders(testing::DocRoot() + "/" + manual);
        std::filesystem::copy_file(installed + manual, testing::DocRoot() + "/" + manual);
    }
    const std::string var = testing::TestRoot() + "/texmf-var";
    testing::WriteFile(testing::TestRoot() + "/texmf/TEXMF.INI",
                       "[common]\nTEXMF=" + testing::TestRoot() + "/texmf\nTEXMFVAR=" + var +
                           "\n[LKD]\nTeX system documentation=$TEXMF/doc//;$TEXMFVAR/doc//\n");
    testing::WriteFile(testing::TestRoot() + "/texmf/guidara/guidara.INI", "[DOC]\nGeneric>iftex=" + manuals[0] + "\n");
    testing::MakeParentFolders(testing::UserIni());
    auto first = pellix::platform::Process::start({GUIDARA_PROGRAM});
    ASSERT_TRUE(first);
    ASSERT_TRUE(WaitFor([] { return FindFrame("Guidara") != 0; }));
    EXPECT_TRUE(testing::MessageSeen("Making the word index of the installed manuals in "));

    // The collection's manual has its keywords; the index has the other.
    EXPECT_NE(testing::ReadFile(var + "/doc/generic/iftex/iftex.DDF").find("\n#5Cifpdftex=page="), std::string::npos);
    WordIndex index;
    ASSERT_EQ(OpenWordIndex(index, var + "/doc/Command.Index"), 1);
    EXPECT_EQ(index.label_count, 1);
    EXPECT_EQ(WordIndex_Label(index, 1), manuals[1]);
    EXPECT_NE(WordIndex_Lookup(index, "\\ifwindows"), 0u);
    CloseWordIndex(index);
    EXPECT_TRUE(testing::MessageSeen("Document Word Index File: "));
}

}  // namespace
}  // namespace guidara
