// Type 1 glyphs converted to Type 2: width and side bearing, stems
// declared once, hint masks, flex and seac.
#include <gtest/gtest.h>

#include "fontconv/type1/subset_marking.h"
#include "fontconv/type1/tests/type1_test_support.h"
#include "ps/opstack.h"

using namespace type1_tests;
using gtest_graphics::MessagesContain;

namespace {

// Subr 1 starts the flex, then each of the six moves is followed by Subr 2, which records the
// point reached. The first move sets the reference point, so a complete flex needs a seventh move
// and record, which a test adds itself or leaves out.
const char* const FLEX_START = "1 callsubr 10 0 rmoveto 2 callsubr 10 5 rmoveto 2 callsubr 10 5 rmoveto 2 callsubr "
                               "10 0 rmoveto 2 callsubr 10 -5 rmoveto 2 callsubr 10 -5 rmoveto 2 callsubr ";
// Flex height 50 and the end point 170 100 are the three arguments that Subr 0 hands to othersubr
// 0.
const char* const FLEX_END = "50 170 100 0 callsubr";

// Each Convert call resets subset_ and fills it from a newly made font, and leaves the result
// there, so a test can look up further glyphs after the call.
class Type2 : public Type1Test {
protected:
    // The Type 2 listing of one glyph, converted alone.
    std::string Convert(const std::string& listing, std::vector<std::string> extra_subrs = {}) {
        FontSource f;
        f.subrs = STANDARD_SUBRS;
        // Extra subroutines follow the five standard ones, so the first of them is number 5, as in
        // "5 4 callsubr".
        f.subrs.insert(f.subrs.end(), extra_subrs.begin(), extra_subrs.end());
        f.glyphs[".notdef"] = "0 250 hsbw endchar";
        f.glyphs["X"] = listing;
        f.glyphs["A"] = "20 600 hsbw 10 20 rmoveto 100 0 rlineto closepath endchar";
        f.glyphs["acute"] = "0 333 hsbw 100 600 rmoveto 50 100 rlineto closepath endchar";
        f.encoding = {{88, "X"}};
        FontSubset_Reset(&subset_, FONT_SUBSET_PDF_BUFFER);
        FontSubset_Fill(&subset_, MakeFont(f));
        uint8_t used[256] = {};
        // Code 88 is X. The glyphs A and acute are in the font but not marked as used, so they
        // reach NewCharStrings when a seac in X pulls them in.
        used[88] = 1;
        UsedCodes table{used, nullptr};
        FontSubset_MarkUsed(&subset_, &table, 1, SUBSET_TYPE2, false);
        PSObject* g = PS_lookup(subset_.NewCharStrings, NameId("X"));
        return g ? Disassemble(*g, subset_.LenIV, true) : "<none>";
    }
};

// The side bearing is not written but joins the first move: 50 + 10 gives 60, and for sbw 7 + 1
// and 8 + 1 give 8 9. Single-axis moves come out as rmoveto, closepath disappears, and 7 2 div
// (3.5) is rounded to 4.
TEST_F(Type2, WidthSideBearingAndMoves) {
    const struct {
        std::string type1;
        std::string type2;
    } cases[] = {
        {"50 500 hsbw 10 20 rmoveto endchar", "500 60 20 rmoveto endchar"},
        // The pending move never carries past a written one.
        {"50 500 hsbw 10 0 rmoveto 5 5 rmoveto endchar", "500 60 0 rmoveto 5 5 rmoveto endchar"},
        {"50 500 hsbw 30 hmoveto 40 vmoveto 1 2 rlineto endchar", "500 80 0 rmoveto 0 40 rmoveto 1 2 rlineto endchar"},
        {"7 8 500 0 sbw 1 1 rmoveto 2 hlineto 3 vlineto closepath endchar",
         "500 8 9 rmoveto 2 hlineto 3 vlineto endchar"},
        {"0 500 hsbw 1 2 3 4 5 6 rrcurveto 1 2 3 4 vhcurveto 1 2 3 4 hvcurveto endchar",
         "500 1 2 3 4 5 6 rrcurveto 1 2 3 4 vhcurveto 1 2 3 4 hvcurveto endchar"},
        {"0 500 hsbw 2000 0 rmoveto endchar", "500 2000 0 rmoveto endchar"},
        {"0 500 hsbw 7 2 div 0 rmoveto endchar", "500 4 0 rmoveto endchar"},
    };
    for (const auto& c : cases) EXPECT_EQ(Convert(c.type1), c.type2) << c.type1;
}

// A stem starts relative to the end of the one before: 100 20 ends at 120, so 150 30 becomes 30
// 30. Overlapping stems give a negative start, as -40 for a stem at 0 after one ending at 40.
TEST_F(Type2, StemsAreDeclaredOnceSortedAndRelative) {
    const struct {
        std::string type1;
        std::vector<std::string> subrs;
        std::string type2;
    } cases[] = {
        {"0 500 hsbw 150 30 hstem 100 20 hstem 10 20 rmoveto endchar", {},
         "500 100 20 30 30 hstem 10 20 rmoveto endchar"},
        // Vertical stems carry the side bearing.
        {"35 500 hsbw 10 20 vstem 0 50 hstem 10 20 rmoveto endchar", {}, "500 0 50 hstem 45 20 vstem 45 20 rmoveto endchar"},
        // One replacement: hstemhm, the first mask before the first move,
        // the second before the first drawing after the replacement.
        {"0 500 hsbw 0 40 hstem 10 20 rmoveto 5 1 3 callothersubr pop callsubr 50 0 rlineto endchar",
         {"0 30 hstem return"}, "500 0 40 -40 30 hstemhm hintmask #80 10 20 rmoveto hintmask #40 50 0 rlineto endchar"},
        {"0 500 hsbw 10 20 vstem 10 20 rmoveto 5 4 callsubr 50 0 rlineto endchar", {"300 10 vstem return"},
         "500 10 20 270 10 vstemhm hintmask #80 10 20 rmoveto hintmask #40 50 0 rlineto endchar"},
        {"0 500 hsbw 0 30 60 30 120 30 hstem3 10 20 rmoveto endchar", {},
         "500 0 30 30 30 30 30 hstem 10 20 rmoveto endchar"},
    };
    for (const auto& c : cases) EXPECT_EQ(Convert(c.type1, c.subrs), c.type2) << c.type1;
}

TEST_F(Type2, NineteenStemsNeedAThreeByteMask) {
    std::string glyph = "0 500 hsbw";
    for (int i = 1; i <= 18; ++i) glyph += " " + std::to_string(i * 40) + " 10 hstem";
    glyph += " 10 20 rmoveto 5 1 3 callothersubr pop callsubr 5 5 rlineto endchar";
    std::string listing = Convert(glyph, {"0 30 hstem return"});
    // The replacement stem at 0 sorts ahead of the other 18 and owns the first bit. The first mask
    // therefore has bit 0 clear and bits 1 to 18 set (#7f #ff #e0), and the second has bit 0 alone
    // (#80 #00 #00).
    EXPECT_NE(listing.find("hintmask #7f #ff #e0 10 20 rmoveto hintmask #80 #00 #00 5 5 rlineto"), std::string::npos)
        << listing;
}

// The loop fills the hint table, so the stem of the replacement finds no room. Marking it gives
// the warning, and with nothing marked no second hintmask is written before the line.
TEST_F(Type2, StemBeyondTheTableIsReportedWhenMarked) {
    std::string glyph = "0 500 hsbw";
    for (int i = 1; i <= FONT_SUBSET_MAX_HINTS; ++i) glyph += " " + std::to_string(i * 40) + " 10 hstem";
    glyph += " 10 20 rmoveto 5 1 3 callothersubr pop callsubr 5 5 rlineto endchar";
    std::string listing = Convert(glyph, {"0 30 hstem return"});
    EXPECT_TRUE(MessagesContain("WARNING: Can't locate hint H0+30 in H40+10 H80+10 "));
    EXPECT_NE(listing.find("10 20 rmoveto 5 5 rlineto endchar"), std::string::npos) << listing;
}

TEST_F(Type2, FlexBecomesTheFlexOperator) {
    std::string glyph = std::string("0 500 hsbw 100 100 rmoveto ") + FLEX_START + "10 0 rmoveto 2 callsubr " + FLEX_END +
                        " 0 10 rlineto endchar";
    // The recorded points are 10 0, 20 5, 30 10, 40 10, 50 5, 60 0 and 70 0. The reference point
    // is folded into the first pair, which is why that reads 20 5 and not 10 5.
    EXPECT_EQ(Convert(glyph), "500 100 100 rmoveto 20 5 10 5 10 0 10 -5 10 -5 10 0 50 flex 0 10 rlineto endchar");
    EXPECT_EQ(PS_ocount, 0);
}

// Six recorded points are one short. The moves still add up to 60 0, which becomes the line, and
// the interpreter's stack must end up empty here too.
TEST_F(Type2, FlexWithTooFewPointsBecomesALine) {
    std::string glyph = std::string("0 500 hsbw 100 100 rmoveto ") + FLEX_START + FLEX_END + " endchar";
    EXPECT_EQ(Convert(glyph), "500 100 100 rmoveto 60 0 rlineto endchar");
    EXPECT_TRUE(MessagesContain("WARNING: Inconsistent Flex, Use straight line"));
    EXPECT_EQ(PS_ocount, 0);
}

TEST_F(Type2, SeacBecomesEndcharWithItsPartsConverted) {
    // The accent offset is 150 - 5 + 20 = 165: adx less the accent's side bearing plus the glyph's
    // own. Codes 65 and 194 are A and acute in the Standard encoding.
    EXPECT_EQ(Convert("20 600 hsbw 5 150 10 65 194 seac"), "600 165 10 65 194 endchar");
    // These lookups must come before the next Convert, which resets subset_.
    EXPECT_NE(PS_lookup(subset_.NewCharStrings, NameId("A")), nullptr);
    EXPECT_NE(PS_lookup(subset_.NewCharStrings, NameId("acute")), nullptr);
    EXPECT_EQ(Convert("20 600 hsbw 5 150 10 65 1 seac"), "600 165 10 65 1 endchar");
    EXPECT_TRUE(MessagesContain("WARNING: incomplete seac: No character 1 in Standard encoding"));
}

// Both glyphs are refused part way: what was written before stays, and an endchar is added. Four
// plain fillers put the subroutine that calls itself at number 9.
TEST_F(Type2, HostileGlyphsStillEndInEndchar) {
    const struct {
        std::string type1;
        std::string message;
        std::string type2;
    } cases[] = {
        {"0 500 hsbw 10 20 rmoveto 9 callsubr", "subroutines nested too deep", "500 10 20 rmoveto endchar"},
        {"0 500 hsbw 1 2 3 4 5 6 7 8 9 10 11 12 13 14 15 16 17 18 19 20 21 22 23 24 25 26 27 28 29 30 31 32 33 34 "
         "35 36 37 38 39 40 41 42 43 44 45 46 47 48 49 50 51 52 53 54 55 56 57 58 59 60 61 62 63 64 65 endchar",
         "too many operands", "500 endchar"},
    };
    for (const auto& c : cases) {
        gtest_graphics::GraphicsKernel::SetUp();
        // Subroutine 9 calls itself.
        EXPECT_EQ(Convert(c.type1, {"return", "return", "return", "return", "9 callsubr return"}),
                  c.type2)
            << c.type1;
        EXPECT_TRUE(MessagesContain(c.message)) << c.type1;
    }
}

}  // namespace
