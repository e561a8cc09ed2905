// A PK font at a resolution nobody has made is made on demand with TeX
// Live's mktexpk through maklet, in a TEXMFVAR of the test's own, and
// accepted by pktype.
#include "lokadis/lokadis.h"
#include "platform/process.h"
#include "store_setup.h"

#include <cstdlib>
#include <gtest/gtest.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

using namespace lokadis::testing;

namespace {

int messages_with(const std::string& text) {
    const char* texts[LKD_MESSAGE_CAPACITY];
    int n = LKDGetMessages(texts, LKD_MESSAGE_CAPACITY), count = 0;
    for (int i = 0; i < n; ++i)
        count += std::string(texts[i]).find(text) != std::string::npos;
    return count;
}

TEST(RealMake, PkFontIsMadeOnceCheckedByPktypeAndCached) {
    std::string root = test_root() + "/installation";
    std::string var = root + "/var";
    mkdir(root.c_str(), 0700);
    mkdir(var.c_str(), 0700);
    // mktexpk puts what it makes under TEXMFVAR.
    setenv("TEXMFVAR", var.c_str(), 1);
    std::string maklet = LKD_MAKLET;
    set_up_store("[common]\n[LKD]\npk=$SELFAUTOPARENT/var/fonts/pk//+.pk*mktexpk\nProgram=" +
                 maklet.substr(0, maklet.find_last_of('/')) + "\n");
    LKDReady("lokadis_peer_tests");
    // Standard error is no terminal under ctest: only "always" makes.
    EXPECT_STREQ(LKDFind("!MakeAlways"), "[AutoMake is always enabled]");

    const char* path = LKDearch("pk", "cmr10.720pk");
    ASSERT_NE(path, nullptr) << (LKDSearchStatus() ? LKDSearchStatus() : "");
    std::string made = path;
    EXPECT_EQ(made, var + "/fonts/pk/ljfour/public/cm/cmr10.720pk");
    EXPECT_EQ(messages_with("Running \"" + maklet + "\" mktexpk cmr10.720pk"), 1);

    auto checked = pellix::platform::run_command({"pktype", made});
    EXPECT_EQ(checked.exit_code, 0) << checked.output;
    EXPECT_NE(checked.output.find("(720 dpi)"), std::string::npos) << checked.output;

    EXPECT_EQ(std::string(LKDFind("<pk>cmr10.720pk")), made);
    EXPECT_EQ(std::string(LKDearch("pk", "cmr10.720pk")), made);
    EXPECT_EQ(messages_with("Running \""), 1);

    EXPECT_STREQ(LKDFind("!NoMake"), "[AutoMake is disabled]");
    EXPECT_EQ(LKDearch("pk", "cmr10.360pk"), nullptr);
    EXPECT_EQ(messages_with("Running \""), 1);
    EXPECT_NE(access((var + "/fonts/pk/ljfour/public/cm/cmr10.360pk").c_str(), F_OK), 0);
}

}  // namespace
