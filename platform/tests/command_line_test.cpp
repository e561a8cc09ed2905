#include "platform/command_line.h"

#include <gtest/gtest.h>

namespace {

using pellix::platform::split_command_line;
using Args = std::vector<std::string>;

struct SplitCase {
    const char* line;
    Args expected;
};

class SplitCommandLine : public ::testing::TestWithParam<SplitCase> {};

TEST_P(SplitCommandLine, FollowsTheWindowsRules) {
    EXPECT_EQ(split_command_line(GetParam().line), GetParam().expected) << GetParam().line;
}

INSTANTIATE_TEST_SUITE_P(
    Table, SplitCommandLine,
    ::testing::Values(
        SplitCase{"", {}},
        SplitCase{"   \t ", {}},
        SplitCase{"latex  story.tex", {"latex", "story.tex"}},
        SplitCase{"\ta\tb\t", {"a", "b"}},
        SplitCase{R"("C:/Program Files/x.exe" -a)", {"C:/Program Files/x.exe", "-a"}},
        SplitCase{R"(a"b c"d)", {"ab cd"}},
        SplitCase{R"("" x "")", {"", "x", ""}},
        SplitCase{R"(a\\b)", {R"(a\\b)"}},               // backslashes alone are literal
        SplitCase{R"(a\"b)", {R"(a"b)"}},                // odd count: literal quote
        SplitCase{R"(a\\"b c")", {R"(a\b c)"}},          // even count: quote acts
        SplitCase{R"(a\\\"b)", {R"(a\"b)"}},             // 3 -> one backslash, literal quote
        SplitCase{R"("a""b")", {R"(a"b)"}},              // "" inside quotes
        SplitCase{R"("unterminated arg)", {"unterminated arg"}},
        SplitCase{R"(x "a\\" y)", {"x", R"(a\)", "y"}}));

// Each argument, quoted and joined with the others, splits back into the
// same arguments: file names with blanks, double quotes and backslashes
// (a DVI's source special may name any) stay one argument each.
TEST(QuoteArgument, SplitsBackIntoTheSameArguments) {
    const Args arguments = {"plain.tex",     "/home/a b/story.tex", R"(/tmp/x" -k "y z.tex)",
                            R"(say "hi".tex)", R"(a\b)",             R"(end\)",
                            R"(end\ x)",      R"(q\"q r)",          "",
                            "tab\there",      "+12"};
    std::string line;
    for (const std::string& argument : arguments)
        line += (line.empty() ? "" : " ") + pellix::platform::quote_argument(argument);
    EXPECT_EQ(split_command_line(line), arguments) << line;
    EXPECT_EQ(pellix::platform::quote_argument("plain.tex"), "plain.tex") << "a plain name stays as it is";
}

}  // namespace
