/*
 * Checks how LKDClassifyMessage derives a kind from a message's wording and which text it leaves
 * to show. A table of cases runs through one parameterized test, and a separate test covers a
 * buffer shorter than the text.
 */
#include "lokadis/lokadis.h"

#include <gtest/gtest.h>
#include <string>

namespace {

struct KindCase {
    const char* name;
    std::string text;
    int kind;
    std::string shown;
    friend void PrintTo(const KindCase& c, std::ostream* os) { *os << c.name; }
};

class ClassifyTest : public ::testing::TestWithParam<KindCase> {};

TEST_P(ClassifyTest, KindAndShownText) {
    const KindCase& c = GetParam();
    char shown[128];
    EXPECT_EQ(LKDClassifyMessage(c.text.c_str(), shown, sizeof shown), c.kind);
    EXPECT_EQ(std::string(shown), c.shown);
}

// Warning patterns are tried before error ones, so "WARNING: Error ahead" gives 4. A complete
// colour escape decides the kind and vanishes from the text; a malformed one vanishes too, but the
// remaining words then decide. The literals are split after \x1b because a hex escape would
// swallow the digits behind it.
INSTANTIATE_TEST_SUITE_P(
    Table, ClassifyTest,
    ::testing::Values(
        KindCase{"OverfullAtStart", "Overfull \\hbox (2pt too wide)", 4, "Overfull \\hbox (2pt too wide)"},
        KindCase{"OverfullInMiddleIsPlain", "see Overfull \\hbox", 1, "see Overfull \\hbox"},
        KindCase{"UnderfullAtStart", "Underfull \\vbox", 4, "Underfull \\vbox"},
        KindCase{"WarningAnywhere", "LaTeX Warning: label", 4, "LaTeX Warning: label"},
        KindCase{"FirstRowWins", "WARNING: Error ahead", 4, "WARNING: Error ahead"},
        KindCase{"BangAtStart", "! Undefined control sequence.", 5, "! Undefined control sequence."},
        KindCase{"BangInMiddleIsPlain", "a ! b", 1, "a ! b"},
        KindCase{"ErrorAnywhere", "LKD-x: ERROR: no file", 5, "LKD-x: ERROR: no file"},
        KindCase{"CaseCounts", "warning and error", 1, "warning and error"},
        KindCase{"ColourEscape", "run \x1b" "51,102,204Cdone", LKD_COLOUR_KIND(51, 102, 204), "run done"},
        KindCase{"WhiteColourEscape", "\x1b" "255,255,255Cw", LKD_COLOUR_KIND(255, 255, 255), "w"},
        KindCase{"EscapeWithoutColourFallsBack", "\x1b" "1,2Xfound Error", 5, "found Error"},
        KindCase{"EscapeAtEnd", "cut \x1b" "12", 1, "cut "}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Classify, ShownTextIsCutToItsBuffer) {
    char shown[4];
    // Four bytes hold three characters and the terminator. The kind still comes from the whole
    // text, as "War" alone matches no warning.
    EXPECT_EQ(LKDClassifyMessage("Warning here", shown, sizeof shown), 4);
    EXPECT_STREQ(shown, "War");
}

}  // namespace
