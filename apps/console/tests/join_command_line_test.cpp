/*
 * Runs Join_Command_Line over a table of argument lists and compares the whole resulting line. The
 * rows cover options before and after the command, an argument with a blank, and lists that leave
 * nothing to run.
 */
#include "apps/console/join_command_line.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

struct JoinCase {
    std::vector<const char*> arguments;  // after the program name
    const char* line;
};

class JoinCommandLineTest : public ::testing::TestWithParam<JoinCase> {};

TEST_P(JoinCommandLineTest, SkipsLeadingOptionsAndQuotesBlanks) {
    // The program name goes in front because the function starts at index 1; without it a row's
    // first argument would be passed over.
    std::vector<const char*> argv{"console"};
    argv.insert(argv.end(), GetParam().arguments.begin(), GetParam().arguments.end());
    EXPECT_EQ(Join_Command_Line(int(argv.size()), argv.data()), GetParam().line);
}

INSTANTIATE_TEST_SUITE_P(
    Lines, JoinCommandLineTest,
    ::testing::Values(JoinCase{{"-x", "make", "all"}, "make all"},
                      // Only leading options go; a later one is part of the command.
                      JoinCase{{"make", "-x"}, "make -x"},
                      JoinCase{{"-a", "-b", "latex", "-interaction=nonstopmode", "doc"},
                               "latex -interaction=nonstopmode doc"},
                      JoinCase{{"latex", "two words"}, "latex \"two words\""},
                      JoinCase{{}, ""},
                      JoinCase{{"-x", "-y"}, ""}));

}  // namespace
