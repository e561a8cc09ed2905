// A program whose environment fails must fail as CTest runs it, not come
// out "skipped"; a program run whole can give each case a world of its own.
#include <sys/wait.h>

#include <cstdio>
#include <string>

#include <gtest/gtest.h>
#include "build_paths.h"

namespace {

struct Run {
    int status;
    std::string output;
};

Run run(const char* command) {
    FILE* pipe = popen(command, "r");
    if (!pipe) return {-1, "not started"};
    std::string output;
    char chunk[512];
    while (std::fgets(chunk, sizeof chunk, pipe)) output += chunk;
    return {pclose(pipe), output};
}

TEST(TestMain, FailedEnvironmentFailsTheRunInsteadOfSkipping) {
    const auto [status, output] = run((std::string(FAILING_ENVIRONMENT) + " --gtest_filter=BrokenFixture.WouldPass 2>&1").c_str());
    ASSERT_TRUE(WIFEXITED(status)) << output;
    EXPECT_NE(WEXITSTATUS(status), 0) << output;
    // CTest takes this mark for a skipped test, whatever the exit code.
    EXPECT_EQ(output.find("[  SKIPPED ]"), std::string::npos) << output;
    EXPECT_NE(output.find("could not be set up"), std::string::npos) << output;
}

// Run whole, the second case of the program meets none of what the first
// left: files, variables, working folder. The cases run in their declared
// order even when this program's run is shuffled.
TEST(TestMain, EachCaseOfAProgramGetsAWorldOfItsOwn) {
    const auto [status, output] = run((std::string(CASE_WORLD_PROGRAM) + " --gtest_shuffle=0 2>&1").c_str());
    ASSERT_TRUE(WIFEXITED(status)) << output;
    EXPECT_EQ(WEXITSTATUS(status), 0) << output;
    EXPECT_NE(output.find("[  PASSED  ] 2 tests"), std::string::npos) << output;
}

}  // namespace
