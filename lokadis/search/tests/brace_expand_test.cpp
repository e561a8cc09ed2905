#include "lokadis/search/brace_expand.h"

#include "brace_cases.h"

#include <gtest/gtest.h>

using namespace pellix::lokadis;

namespace {

struct Recorder {
    std::vector<std::string> posted;
    SearchLog log() {
        SearchLog log;
        log.post = [this](std::string_view text) { posted.emplace_back(text); };
        return log;
    }
};

TEST(BraceExpand, CaseTable) {
    for (const BraceCase& c : brace_cases())
        EXPECT_EQ(BraceExpand(c.text), c.expansion) << c.text;
}

TEST(BraceExpand, UnmatchedBraceIsReportedAndKept) {
    Recorder recorder;
    EXPECT_EQ(BraceExpand("p/{a,b}/a{b", recorder.log()), (std::vector<std::string>{"p/a/a{b", "p/b/a{b"}));
    // The rest after the first expression is expanded on its own, so the
    // message names that rest.
    EXPECT_EQ(recorder.posted, std::vector<std::string>{"/a{b: Unmatched {"});
}

TEST(BraceExpand, EscapesAndQuotesHideOnlyWhatTheyCover) {
    EXPECT_EQ(BraceExpand("\"q{\"{a,b}"), (std::vector<std::string>{"\"q{\"a", "\"q{\"b"}));
    EXPECT_EQ(BraceExpand("{a\\,b,c}"), (std::vector<std::string>{"a\\,b", "c"}));
    // Inside single quotes a backslash is ordinary, so the quote ends there.
    EXPECT_EQ(BraceExpand("'\\'{a,b}"), (std::vector<std::string>{"'\\'a", "'\\'b"}));
    EXPECT_EQ(BraceExpand("${A,B}/{x,y}"), (std::vector<std::string>{"${A,B}/x", "${A,B}/y"}));
}

TEST(BraceExpand, HostileProductIsCut) {
    std::string text;
    for (int i = 0; i < 20; ++i)  // 2^20 combinations asked for
        text += "{a,b}";
    Recorder recorder;
    std::vector<std::string> out = BraceExpand(text, recorder.log());
    ASSERT_EQ(out.size(), kMaxBraceResults);
    EXPECT_EQ(out.front(), std::string(20, 'a'));
    EXPECT_EQ(out[1], "b" + std::string(19, 'a'));  // left varies fastest
    EXPECT_FALSE(recorder.posted.empty());

    std::string deep(2000, '{');
    deep += std::string(2000, '}');
    // Deep nesting ends at the innermost "{}", which is literal.
    EXPECT_EQ(BraceExpand(deep), std::vector<std::string>{"{}"});
}

}  // namespace
