// lkdtool's answers: message kinds by name, and a file that is not found
// said so on stderr with exit code 1.
#include "lokadis/lokadis.h"
#include "platform/process.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <string>
#include "build_paths.h"

namespace {

using pellix::platform::run_command;

// The store lives while programs use it: this test stays attached, so what
// one lkdtool posts the next one reads.
class LkdtoolMessages : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_NE(LKDMsgInfo(), nullptr); }
};

TEST_F(LkdtoolMessages, PostTakesKindNamesAndNumbers) {
    const struct {
        const char* kind;
        const char* listed;  // the kind number "messages" shows
    } cases[] = {{"info", "2"}, {"warning", "4"}, {"ERROR", "5"}, {"plain", "1"}, {"end", "3"}, {"4", "4"}};
    for (const auto& c : cases) {
        const std::string text = std::string("kind test ") + c.kind;
        auto posted = run_command({LKDTOOL, "post", c.kind, text});
        EXPECT_EQ(posted.exit_code, 0) << c.kind << ": " << posted.output;
        auto listed = run_command({LKDTOOL, "messages", "1"});
        EXPECT_EQ(listed.output, std::string(c.listed) + " " + text + "\n") << c.kind;
    }
    auto refused = run_command({LKDTOOL, "post", "loud", "x"});
    EXPECT_EQ(refused.exit_code, 2);
    EXPECT_NE(refused.output.find("unknown message kind: loud"), std::string::npos) << refused.output;
}

TEST_F(LkdtoolMessages, MessagesShowControlBytesEscaped) {
    ASSERT_EQ(run_command({LKDTOOL, "post", "error", "bad\x1b]0;title\x07name.tex"}).exit_code, 0);
    EXPECT_EQ(run_command({LKDTOOL, "messages", "1"}).output, "5 bad\\x1B]0;title\\x07name.tex\n");
}

TEST(Lkdtool, FindSaysWhatItDidNotFind) {
    auto missing = run_command({"sh", "-c", std::string(LKDTOOL) + " find tfm no-such-font-here 2>&1 >/dev/null"});
    EXPECT_EQ(missing.exit_code, 1);
    EXPECT_NE(missing.output.find("no-such-font-here not found"), std::string::npos) << missing.output;
    auto found = run_command({"sh", "-c", std::string(LKDTOOL) + " find tfm cmr10 2>/dev/null"});
    EXPECT_EQ(found.exit_code, 0);
    EXPECT_NE(found.output.find("cmr10.tfm"), std::string::npos) << found.output;
}

// The spelling dictionary the build makes is found as a "spell" file.
TEST(Lkdtool, FindsTheSpellingDictionary) {
    if (access((std::string(PELLIX_SOURCE_DIR) + "/build/texmf/Spell/american.wrd").c_str(), R_OK) != 0)
        GTEST_SKIP() << "the dictionary is not built (Debian package wamerican)";
    auto found = run_command({"sh", "-c", std::string(LKDTOOL) + " find spell american.wrd"});
    EXPECT_EQ(found.exit_code, 0) << found.output;
    EXPECT_NE(found.output.find("/texmf/Spell/american.wrd\n"), std::string::npos) << found.output;
}

}  // namespace
