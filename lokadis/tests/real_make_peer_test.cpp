// A PK font at a resolution nobody has made is made on demand with TeX
// Live's mktexpk through maklet, in a TEXMFVAR of the test's own, and
// accepted by pktype.
#include "lokadis/lokadis.h"
#include "lokadis/store_layout.h"
#include "platform/process.h"
#include "store_setup.h"

#include <algorithm>
#include <cstdlib>
#include <gtest/gtest.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>
#include "build_paths.h"

using namespace lokadis::testing;

namespace {

std::vector<std::string> messages() {
    const char* texts[LKD_MESSAGE_CAPACITY];
    int n = LKDGetMessages(texts, LKD_MESSAGE_CAPACITY);
    return std::vector<std::string>(texts, texts + n);
}

int messages_with(const std::string& text) {
    return static_cast<int>(std::ranges::count_if(
        messages(), [&](const std::string& message) { return message.find(text) != std::string::npos; }));
}

// How many messages are this program's `line` as the ring keeps it: a
// slot holds the first characters of the posted text only, so the
// maklet path of a checkout in a deep folder is cut short.
int messages_showing(const std::string& line) {
    std::string posted = "LKD-lokadis_peer_tests: " + line;
    std::string kept = posted.substr(0, lokadis::kRingTextLimit);
    return static_cast<int>(std::ranges::count(messages(), kept));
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
    EXPECT_EQ(messages_showing("Running \"" + maklet + "\" mktexpk cmr10.720pk"), 1);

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
