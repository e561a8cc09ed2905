// A program whose environment fails must fail as CTest runs it, not come
// out "skipped".
#include <sys/wait.h>

#include <cstdio>
#include <string>

#include <gtest/gtest.h>

namespace {

TEST(TestMain, FailedEnvironmentFailsTheRunInsteadOfSkipping) {
    FILE* run = popen(FAILING_ENVIRONMENT " --gtest_filter=BrokenFixture.WouldPass 2>&1", "r");
    ASSERT_NE(run, nullptr);
    std::string output;
    char chunk[512];
    while (std::fgets(chunk, sizeof chunk, run)) output += chunk;
    const int status = pclose(run);
    ASSERT_TRUE(WIFEXITED(status)) << output;
    EXPECT_NE(WEXITSTATUS(status), 0) << output;
    // CTest takes this mark for a skipped test, whatever the exit code.
    EXPECT_EQ(output.find("[  SKIPPED ]"), std::string::npos) << output;
    EXPECT_NE(output.find("could not be set up"), std::string::npos) << output;
}

}  // namespace
