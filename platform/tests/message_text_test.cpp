/*
 * Checks that text meant for a terminal has its control bytes and malformed UTF-8 shown as
 * escapes, while valid printable UTF-8 passes unchanged. A table of inputs and expected texts
 * feeds one parameterized case.
 */
#include "platform/message_text.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using pellix::platform::escape_control_bytes;

struct EscapeCase {
    std::string input;
    std::string expected;
};

class EscapeControlBytes : public ::testing::TestWithParam<EscapeCase> {};

TEST_P(EscapeControlBytes, ShowsWhatATerminalWouldObey) {
    EXPECT_EQ(escape_control_bytes(GetParam().input), GetParam().expected);
}

// Newline, return and tab get short escapes, other bytes \x and two upper-case hex digits.
// Backslashes already in the input are not doubled. The euro sign E2 82 AC passes, but its first
// two bytes alone are escaped one by one. The NUL row gives its length, since the literal would
// otherwise end there.
INSTANTIATE_TEST_SUITE_P(
    Table, EscapeControlBytes,
    ::testing::Values(
        EscapeCase{"story.tex", "story.tex"},
        EscapeCase{R"(\section{Intro} 100% ~)", R"(\section{Intro} 100% ~)"},
        EscapeCase{"a\nb\rc\td", R"(a\nb\rc\td)"},
        EscapeCase{"evil\x1b]0;title\x07.tex", R"(evil\x1B]0;title\x07.tex)"},
        EscapeCase{std::string("nul\0x", 5), R"(nul\x00x)"},
        EscapeCase{"del\x7f", R"(del\x7F)"},
        EscapeCase{"caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80", "caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80"},
        EscapeCase{"csi\xC2\x9B" "2J", R"(csi\xC2\x9B2J)"},       // C1 control in UTF-8
        EscapeCase{"raw\x9B" "2J", R"(raw\x9B2J)"},               // lone continuation byte
        EscapeCase{"latin1 caf\xE9", R"(latin1 caf\xE9)"},
        EscapeCase{"overlong \xC0\xAF", R"(overlong \xC0\xAF)"},
        EscapeCase{"surrogate \xED\xA0\x80", R"(surrogate \xED\xA0\x80)"},
        EscapeCase{"cut \xE2\x82", R"(cut \xE2\x82)"},
        EscapeCase{"nbsp\xC2\xA0", "nbsp\xC2\xA0"}));

}  // namespace
