// The page hand-over of the rendering tools (psrender, psexport,
// dvirender): ".outputpage" hands the page out, and the next page starts
// with the whole time limit for document content, however long the pages
// before it took.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstring>
#include <string>

#include "ps/kernel.h"
#include "ps/kernel_search.h"
#include "ps/runner.h"
#include "ps/safe_mode.h"
#include "tools/psrender/render_family.h"
#include "build_paths.h"

namespace {

// The kernel's own files from the suite's texmf/ folder.
const char* texmf_files(const char* type, const char* name) {
    static std::string path;
    if (std::strcmp(type, "VM") != 0) return nullptr;
    path = std::string(PELLIX_TEXMF_DIR) + "/VM/" + name;
    return access(path.c_str(), R_OK) == 0 ? path.c_str() : nullptr;
}

int handed_out = 0;

class RenderFamilyTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        static PSOpFamily families[] = {{}, RenderFamily, {}};
        PS_SetFileSearch(texmf_files);
        ASSERT_EQ(PS_Init("RenderFamilyTest", families, 0), 1);
        RenderFamily_SetPageHook([](int page) { handed_out = page; });
        PS_SetContentTimeLimit(LIMIT);
        PS_SetSafeMode();
    }
    // Pages take most of the limit by moving the clocks back, not by
    // running that long.
    static constexpr double LIMIT = 100;
    static constexpr double MOST_OF_THE_LIMIT = 90;
    // Enough procedure calls for the clock to be read.
    static constexpr const char* SOME_WORK = "0 1 5000 { pop } for";
};

TEST_F(RenderFamilyTest, EachPageStartsWithTheWholeTimeLimit) {
    PS_ResetContentTime();
    const int content = PS_BeginContent();
    for (int page = 1; page <= 3; ++page) {
        PS_SetAsideTime(-MOST_OF_THE_LIMIT);
        EXPECT_EQ(PS_runstring(SOME_WORK), 0) << "page " << page;
        EXPECT_FALSE(PS_ContentTimedOut()) << "page " << page;
        ASSERT_EQ(PS_runstring(".outputpage"), 0);
        EXPECT_EQ(handed_out, page);
    }
    PS_EndContent(content);
}

// The page end that follows content stopped for its time (dvirender's
// eop after a special ran out of time) leaves the record for the tool.
TEST_F(RenderFamilyTest, APageThatRanOutOfTimeKeepsTheRecord) {
    PS_ResetContentTime();
    const int content = PS_BeginContent();
    PS_SetAsideTime(-2 * LIMIT);
    EXPECT_NE(PS_runstring(SOME_WORK), 0);
    PS_EndContent(content);
    ASSERT_TRUE(PS_ContentTimedOut());
    ASSERT_EQ(PS_runstring(".outputpage"), 0);
    EXPECT_TRUE(PS_ContentTimedOut());
}

}  // namespace
