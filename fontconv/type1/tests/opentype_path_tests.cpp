// The OpenType path of the analysis and the Type 2 conversion: the font
// box followed through every outline, seac parts walked without marks,
// the fixed othersubrs kept for fonts without OtherSubrs, and the traces.
#include <gtest/gtest.h>

#include "fontconv/type1/charstring_analysis.h"
#include "fontconv/type1/subset_marking.h"
#include "fontconv/type1/tests/type1_test_support.h"
#include "fontconv/type1/type2_convert.h"
#include "ps/opstack.h"

using namespace type1_tests;
using gtest_graphics::MessagesContain;

namespace {

// Subroutines 0 to 3 are the customary flex and hint replacement entries, 4 calls the subroutine
// whose number is left on the stack, and 5 draws a line, so that the outline of A runs through a
// callsubr. The tests below depend on the exact numbers used here.
FontSource BoxFont() {
    FontSource f;
    f.subrs = {"3 0 callothersubr pop pop setcurrentpoint return", "0 1 callothersubr return",
               "0 2 callothersubr return", "return", "1 3 callothersubr pop callsubr return", "100 0 rlineto return"};
    f.glyphs[".notdef"] = "0 250 hsbw endchar";
    f.glyphs["A"] = "35 300 hsbw 10 20 rmoveto 5 callsubr 0 50 100 50 100 0 rrcurveto 10 20 30 40 vhcurveto "
                    "5 hmoveto 6 vlineto 1 2 3 4 hvcurveto closepath endchar";
    f.glyphs["acute"] = "0 333 hsbw 100 600 rmoveto 50 100 rlineto closepath endchar";
    f.glyphs["Aacute"] = "35 300 hsbw 20 150 10 65 194 seac";
    f.encoding = {{65, "A"}, {194, "acute"}};
    return f;
}

class OpenTypePath : public Type1Test {
protected:
    // The buffer kind is chosen before Fill loads a font; with this one the analysis follows the
    // font box.
    void SetUp() override {
        Type1Test::SetUp();
        FontSubset_Reset(&subset_, FONT_SUBSET_OPENTYPE_BUFFER);
    }
    // A failed ASSERT_EQ returns from Fill alone, so the calling test goes on after it.
    void Fill(const FontSource& f) { ASSERT_EQ(FontSubset_Fill(&subset_, MakeFont(f)), 1); }
    std::vector<int> Box() { return {subset_.FontBox[0], subset_.FontBox[1], subset_.FontBox[2], subset_.FontBox[3]}; }
};

TEST_F(OpenTypePath, EveryPointOfTheOutlineWidensTheFontBox) {
    Fill(BoxFont());
    ProcessGlyph(&subset_, NameId("A"), ANALYSE_HINTS);
    // From (35, 0): (45, 20), (145, 20), curve to (345, 120) through
    // (145, 70) and (245, 120), curve through (345, 130), (365, 160) to
    // (405, 160), (410, 160), (410, 166), curve through (411, 166),
    // (413, 169) to (413, 173).
    ASSERT_TRUE(subset_.FontBoxSet);
    // The box is left, bottom, right, top. The start (35, 0) set by hsbw isn't part of it,
    // otherwise the first two values would be 35 and 0.
    EXPECT_EQ(Box(), (std::vector<int>{45, 20, 413, 173}));
    EXPECT_EQ(subset_.AdvanceWidth, 300);
    // A second glyph only widens what is there.
    ProcessGlyph(&subset_, NameId("acute"), ANALYSE_HINTS);
    // The accent's points (100, 600) and (150, 700) lie within the old left and right edges, so
    // only the top moves, from 173 to 700.
    EXPECT_EQ(Box(), (std::vector<int>{45, 20, 413, 700}));
}

TEST_F(OpenTypePath, SeacPartsAreWalkedForTheBoxAndMarkNothing) {
    Fill(BoxFont());
    // Walked from x = 0, the base spans 45 - 35 = 10 to 413 - 35 = 378. The accent's points land
    // on (270, 610) and (320, 710), which gives the top.
    ProcessGlyph(&subset_, NameId("Aacute"), ANALYSE_MARK);
    EXPECT_TRUE(MarkedGlyphs(subset_.CharStrings).empty());
    // The base is walked from the origin (its hsbw takes no point in mode
    // 0); the accent from (asb + adx, ady) = (170, 10).
    EXPECT_EQ(Box(), (std::vector<int>{10, 20, 378, 710}));

    // Two different failures: code 1 has no name in StandardEncoding, while code 195 has one,
    // circumflex, that this font lacks.
    FontSource broken = BoxFont();
    broken.glyphs["Abroken"] = "0 300 hsbw 0 0 0 1 194 seac";
    broken.glyphs["Amissing"] = "0 300 hsbw 0 0 0 65 195 seac";
    Fill(broken);
    ProcessGlyph(&subset_, NameId("Abroken"), ANALYSE_HINTS);
    ProcessGlyph(&subset_, NameId("Amissing"), ANALYSE_HINTS);
    EXPECT_TRUE(MessagesContain("ERROR MakeTTF: No character 1 in Standard encoding"));
    EXPECT_TRUE(MessagesContain("ERROR MakeTTF: No seac refered character circumflex in font"));
}

TEST_F(OpenTypePath, SeacPartsBuiltOfEachOtherAreRefused) {
    FontSource f = BoxFont();
    // StandardEncoding 200 is dieresis, 201 ring: name the loop after them.
    f.glyphs["dieresis"] = "0 300 hsbw 0 0 0 65 202 seac";
    // The accent of dieresis is code 202 and the accent of ring is code 200, so walking either
    // glyph leads into the other without end. The base A exists, so the walk isn't stopped by a
    // missing glyph first.
    f.glyphs["ring"] = "0 300 hsbw 0 0 0 65 200 seac";
    Fill(f);
    ProcessGlyph(&subset_, NameId("dieresis"), ANALYSE_MARK);
    // The loop ends at the nesting limit, in a part or in its subroutines.
    EXPECT_TRUE(MessagesContain("ERROR: charstring refused: ") && MessagesContain("nested too deep"));
}

TEST_F(OpenTypePath, FixedOthersubrsWorkWithoutOtherSubrs) {
    FontSource f = BoxFont();
    f.othersubrs = 0;
    // Subroutine 1 opens the flex, each of the seven moves is followed by subroutine 2, and
    // subroutine 0 closes it with height 50 and end point (170, 100). The first move only reaches
    // the reference point, so it is added to the second: 10 0 and 10 5 become the 20 5 that the
    // flex operator starts with.
    f.glyphs["F"] = "0 500 hsbw 100 100 rmoveto 1 callsubr 10 0 rmoveto 2 callsubr 10 5 rmoveto 2 callsubr "
                    "10 5 rmoveto 2 callsubr 10 0 rmoveto 2 callsubr 10 -5 rmoveto 2 callsubr 10 -5 rmoveto "
                    "2 callsubr 10 0 rmoveto 2 callsubr 50 170 100 0 callsubr endchar";
    Fill(f);
    int index = PS_known(subset_.CharStrings, NameId("F"));
    ASSERT_TRUE(RecomputeGlyphToT2(&subset_, index));
    EXPECT_EQ(Disassemble(*PS_lookup(subset_.NewCharStrings, NameId("F")), 4, true),
              "500 100 100 rmoveto 20 5 10 5 10 0 10 -5 10 -5 10 0 50 flex endchar");
    // The missing entry is still reported, although the flex comes out whole.
    EXPECT_TRUE(MessagesContain("RecomputeCharString: othersubr# is out of range: 1"));
    // Values handed from an othersubr to pop must not stay on the interpreter's operand stack.
    EXPECT_EQ(PS_ocount, 0);
}

TEST_F(OpenTypePath, SeacGlyphIsConvertedAloneWithItsEndchar) {
    Fill(BoxFont());
    int index = PS_known(subset_.CharStrings, NameId("Aacute"));
    ASSERT_TRUE(RecomputeGlyphToT2(&subset_, index));
    // Type 2 has no seac: endchar takes the four operands, with the width 300 in front. The accent
    // offset no longer refers to the side bearings, so it becomes 35 + 150 - 20 = 165.
    EXPECT_EQ(Disassemble(*PS_lookup(subset_.NewCharStrings, NameId("Aacute")), 4, true), "300 165 10 65 194 endchar");
    // The parts aren't converted along with it, so whoever converts a seac glyph has to convert
    // its base and accent as well.
    EXPECT_EQ(PS_lookup(subset_.NewCharStrings, NameId("A")), nullptr);
}

TEST_F(OpenTypePath, TracesCommandsSubroutinesAndNumbers) {
    Fill(BoxFont());
    subset_.Trace = 1;
    testing::internal::CaptureStderr();
    ProcessGlyph(&subset_, NameId("A"), ANALYSE_HINTS);
    std::string walk = testing::internal::GetCapturedStderr();
    // Each command prints its code in brackets, and a callsubr (10) opens a brace with the
    // subroutine's number. Here that encloses the rlineto (5) and the return (11).
    EXPECT_EQ(walk, "[13][21][10]{5:[5][11]}[8][30][22][7][31][9][14]");

    testing::internal::CaptureStderr();
    FontSource f = BoxFont();
    f.glyphs["D"] = "0 500 hsbw 0 0 0 1 setcurrentpoint 5 callsubr endchar";
    Fill(f);
    subset_.Trace = 1;
    RecomputeGlyphToT2(&subset_, PS_known(subset_.CharStrings, NameId("D")));
    std::string conversion = testing::internal::GetCapturedStderr();
    // The conversion traces in two places: the bracketed form goes to stderr, while the Cmd and
    // Push lines arrive as messages.
    EXPECT_NE(conversion.find("[33]{5:}"), std::string::npos) << conversion;
    EXPECT_TRUE(MessagesContain("RecomputeCharStringToT2: Cmd: <13>"));
    EXPECT_TRUE(MessagesContain("RecomputeCharStringToT2: Push: 2: 500"));
    EXPECT_TRUE(MessagesContain("RecomputeCharStringToT2: Cmd: <12>"));
}

}  // namespace
