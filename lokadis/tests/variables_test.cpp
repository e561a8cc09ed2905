/*
 * Checks what references in a text expand to, and which source gives a variable its value. The
 * tests write INI text with set_up_store, then ask expand or LKDVar. The expansion tests also read
 * newest_message, because trouble goes to the log while the text made so far is still returned.
 * The last two tests set up stores of their own, as an [ImportEnvironment] section changes how the
 * environment is read.
 */
#include "lokadis/attachment.h"
#include "lokadis/lokadis.h"
#include "lokadis/variables.h"
#include "store_setup.h"

#include <cstdlib>
#include <gtest/gtest.h>
#include <string>

using namespace lokadis::testing;

namespace {

std::string expand(const std::string& text, std::size_t room = 4096) {
    lokadis::LockedStore store;
    return lokadis::expand_variables(*store, text.c_str(), room);
}

// Values are at most 255 characters; twenty references make 5,000.
const std::string kLong(250, 'L');

class Variables : public ::testing::Test {
protected:
    void SetUp() override {
        // A and B name each other to make a loop. Where holds the name of its own section, so the
        // value read tells which section answered.
        set_up_store("[common]\n"
                     "A=${B}\n"
                     "B=$A\n"
                     "C=c-value\n"
                     "Nested=[$C]\n"
                     "Unclosed=x${C\n"
                     "Long=" + kLong + "\n"
                     "Where=common\n"
                     "[memory]\n"
                     "Where=memory\n"
                     "[tex]\n"
                     "Where=tex\n"
                     "[latex]\n"
                     "Where=latex\n");
    }
};

struct ExpandCase {
    const char* name;
    std::string text;
    std::string expanded;
    std::string message;  // the newest message ends with this, when not empty
    friend void PrintTo(const ExpandCase& c, std::ostream* os) { *os << c.name; }
};

class ExpandTable : public Variables, public ::testing::WithParamInterface<ExpandCase> {};

TEST_P(ExpandTable, Expands) {
    const ExpandCase& c = GetParam();
    // A marker: while the expansion posts nothing it stays the newest message, which is how a case
    // with an empty message proves silence.
    LKDMessage("", "before", 1);
    EXPECT_EQ(expand(c.text), c.expanded);
    std::string newest = newest_message();
    if (c.message.empty())
        EXPECT_EQ(newest, "before");
    else
        EXPECT_EQ(newest.substr(newest.find(": ") + 2), c.message);
}

// UnclosedInDefinition posts two messages and the table holds the second. In Recursion the closing
// ">" is missing because a loop ends the whole expansion, not just the reference.
INSTANTIATE_TEST_SUITE_P(
    Table, ExpandTable,
    ::testing::Values(
        ExpandCase{"Plain", "a/$C/b", "a/c-value/b", ""},
        ExpandCase{"Braced", "${C}x", "c-valuex", ""},
        ExpandCase{"NestedDefinition", "<$Nested>", "<[c-value]>", ""},
        ExpandCase{"FirstDefinedAlternative", "${Undefined,C}", "c-value", ""},
        ExpandCase{"DigitsAreNames", "x$5/y", "x/y", ""},
        ExpandCase{"BadExpressionKept", "a$-b", "a$-b", "ERROR: Bad variable expression: $-b"},
        ExpandCase{"Recursion", "<$A>", "<", "ERROR: Variable Recursion: A <- B <- A"},
        ExpandCase{"UnclosedAtTop", "a${C", "aC", "ERROR: Missed variable terminator ('}') in string: a${C"},
        ExpandCase{"UnclosedInDefinition", "$Unclosed", "xC", "ERROR: Unclosed=x${C"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(Variables, TruncatedAtTheRoom) {
    std::string text = "<";
    for (int i = 0; i < 20; ++i)
        text += "$Long";
    // "<" and sixteen values take 4,001 characters and leave 95 bytes; the seventeenth value adds
    // 94 of its 250, which makes 4,095 beside the NUL. The ">" is never reached.
    std::string out = expand(text + ">");
    EXPECT_EQ(out.size(), 4095u);
    EXPECT_EQ(out.find_first_not_of('L', 1), std::string::npos);
    std::string newest = newest_message();
    EXPECT_NE(newest.find("Truncated expansion of: "), std::string::npos) << newest;
}

TEST_F(Variables, ProgramSectionsThenMemoryThenCommon) {
    LKDReady("latex,tex");
    EXPECT_STREQ(LKDVar("Where"), "latex");
    LKDReady("tex");
    EXPECT_STREQ(LKDVar("Where"), "tex");
    LKDReady("other");
    EXPECT_STREQ(LKDVar("Where"), "memory");
    LKDReady("lokadis_tests");
    EXPECT_EQ(LKDVar("Nowhere"), nullptr);
}

TEST(ImportEnvironment, WithoutTheSectionEveryVariableIsImportedWithAWarning) {
    set_up_store("[common]\nTEXMF=/from/ini\n");
    setenv("TEXMF", "/from/env", 1);
    EXPECT_STREQ(LKDVar("TEXMF"), "/from/env");
    // If neither text is found, npos + 2 wraps round to 1 and differs from npos, so the check
    // still fails.
    EXPECT_EQ(newest_message().find("WARNING: There is inherited environment variable: TEXMF"),
              newest_message().find(": WARNING") + 2);
}

TEST(ImportEnvironment, TheSectionNamesTheOnlySources) {
    set_up_store("[common]\nTEXMF=/from/ini\nOTHER=/ini/other\n[ImportEnvironment]\nTEXMF=MYTEXMF\n");
    setenv("TEXMF", "/from/env", 1);
    setenv("OTHER", "/env/other", 1);
    // The section makes MYTEXMF the source, and this test sets that only afterwards, so the INI's
    // value answers.
    EXPECT_STREQ(LKDVar("TEXMF"), "/from/ini");
    setenv("MYTEXMF", "/from/mine", 1);
    EXPECT_STREQ(LKDVar("TEXMF"), "/from/mine");
    EXPECT_STREQ(LKDVar("OTHER"), "/ini/other");
}

}  // namespace
