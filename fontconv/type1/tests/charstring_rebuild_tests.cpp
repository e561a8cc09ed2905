// Rebuilt Type 1 glyphs: subroutines inlined, flex and hint replacement
// through the five fixed subroutines, replacement hint groups as shared
// new subroutines.
#include <algorithm>
#include <gtest/gtest.h>

#include "fontconv/type1/charstring_rebuild.h"
#include "fontconv/type1/subset_marking.h"
#include "fontconv/type1/tests/type1_test_support.h"
#include "fontconv/type1/rebuilt_font.h"
#include "ps/opstack.h"

using namespace type1_tests;
using gtest_graphics::MessagesContain;

namespace {

// A flex from (100, 100) over seven moves; its height is 50 and it ends at
// (160, 100).
const char* const FLEX =
    "1 callsubr 10 0 rmoveto 2 callsubr 10 5 rmoveto 2 callsubr 10 5 rmoveto 2 callsubr 10 0 rmoveto 2 callsubr "
    "10 -5 rmoveto 2 callsubr 10 -5 rmoveto 2 callsubr 10 0 rmoveto 2 callsubr 50 170 100 0 callsubr";

// STANDARD_SUBRS fills places 0 to 4, so the three added here are 5, 6 and 7. The glyphs reach
// them in different ways: A calls 6 for drawing, B spells out the hint replacement itself, and C
// and D go through subroutine 4. Tests rely on these numbers, so new subroutines belong at the
// end.
FontSource RebuildFont() {
    FontSource f;
    f.subrs = STANDARD_SUBRS;
    f.subrs.push_back("0 30 hstem return");           // 5
    f.subrs.push_back("100 0 rlineto return");        // 6
    f.subrs.push_back("0 30 hstem 200 20 vstem return");  // 7
    f.glyphs[".notdef"] = "0 250 hsbw endchar";
    f.glyphs["A"] = "20 600 hsbw 0 40 hstem 10 20 rmoveto 6 callsubr closepath endchar";
    f.glyphs["B"] = "20 600 hsbw 0 40 hstem 10 20 rmoveto 5 1 3 callothersubr pop callsubr 50 0 rlineto endchar";
    f.glyphs["C"] = "30 500 hsbw 10 20 rmoveto 5 4 callsubr 10 10 rlineto 7 4 callsubr 5 5 rlineto endchar";
    f.glyphs["D"] = "30 500 hsbw 10 20 rmoveto 5 4 callsubr 7 4 callsubr 5 5 rlineto endchar";
    f.glyphs["F"] = std::string("0 500 hsbw 100 100 rmoveto ") + FLEX + " endchar";
    f.glyphs["acute"] = "0 333 hsbw 100 600 rmoveto 50 100 rlineto closepath endchar";
    // The operands of seac end with the base and accent codes, 65 for A and 194 for acute, placed
    // 150 to the right.
    f.glyphs["Aacute"] = "20 600 hsbw 0 150 0 65 194 seac";
    f.encoding = {{65, "A"}, {66, "B"}, {67, "C"}, {68, "D"}, {70, "F"}, {193, "Aacute"}, {194, "acute"}};
    return f;
}

class Rebuild : public Type1Test {
protected:
    // Builds the font, fills the subset and rebuilds the glyphs of the codes together with
    // .notdef. It returns nothing because ASSERT_EQ needs a void function.
    void Subset(std::initializer_list<int> codes, const FontSource& source = RebuildFont()) {
        font_ = MakeFont(source);
        ASSERT_EQ(FontSubset_Fill(&subset_, font_), 1);
        uint8_t used[256] = {};
        for (int c : codes) used[c] = 1;
        UsedCodes table{used, nullptr};
        FontSubset_MarkUsed(&subset_, &table, 1, SUBSET_REBUILD, false);
    }
    std::string Glyph(const char* name) {
        PSObject* g = PS_lookup(subset_.NewCharStrings, NameId(name));
        return g ? Disassemble(*g, subset_.LenIV) : "<none>";
    }
    std::string NewSubr(int i) { return i < subset_.NewSubrCount ? Disassemble(subset_.NewSubrs[i], subset_.LenIV) : "<none>"; }
    PSDict* font_ = nullptr;
};

TEST_F(Rebuild, SubroutinesAreInlinedAndLeadingHintsStayInline) {
    Subset({65});
    // Subroutine 6 is replaced by its contents without its return. The hstem before the first
    // drawing command stays in the glyph, as it replaces nothing.
    EXPECT_EQ(Glyph("A"), "20 600 hsbw 0 40 hstem 10 20 rmoveto 100 0 rlineto closepath endchar");
    EXPECT_EQ(subset_.NewSubrs, nullptr) << "no replacement hints, no new subroutines";
    PSObject* stored = PS_lookup(subset_.NewCharStrings, NameId("A"));
    // The used mark is part of the object's type, and the rebuilt glyph must carry it too.
    EXPECT_EQ(stored->type, USED_STRING);
}

TEST_F(Rebuild, ReplacementHintGroupsBecomeSharedSubroutines) {
    Subset({66, 67});
    // New groups are numbered from 5, the first place after the fixed subroutines. B writes its
    // call as "5 4 callsubr" although its source spelled out the othersubr call.
    EXPECT_EQ(Glyph("B"), "20 600 hsbw 0 40 hstem 10 20 rmoveto 5 4 callsubr 50 0 rlineto endchar");
    // C's first group equals B's: both call entry 5; its second is new.
    EXPECT_EQ(Glyph("C"), "30 500 hsbw 10 20 rmoveto 5 4 callsubr 10 10 rlineto 6 4 callsubr 5 5 rlineto endchar");
    // Five fixed subroutines and two distinct groups; the old subroutine 6, which only draws, gets
    // no place.
    ASSERT_EQ(subset_.NewSubrCount, 7);
    EXPECT_EQ(NewSubr(0), "3 0 callothersubr pop pop setcurrentpoint return");
    EXPECT_EQ(NewSubr(1), "0 1 callothersubr return");
    EXPECT_EQ(NewSubr(2), "0 2 callothersubr return");
    EXPECT_EQ(NewSubr(3), "return");
    EXPECT_EQ(NewSubr(4), "1 3 callothersubr pop callsubr return");
    EXPECT_EQ(NewSubr(5), "0 30 hstem return");
    EXPECT_EQ(NewSubr(6), "0 30 hstem 200 20 vstem return");
}

TEST_F(Rebuild, GroupsThatFollowEachOtherMergeAtTheNextDrawingCommand) {
    // Two replacements in a row before one line: the hints of both form
    // one group, since the second opens no new one.
    Subset({68});
    EXPECT_EQ(Glyph("D"), "30 500 hsbw 10 20 rmoveto 5 4 callsubr 5 5 rlineto endchar");
    // The contents are joined as they come: the same hstem from subroutines 5 and 7 appears twice.
    EXPECT_EQ(NewSubr(5), "0 30 hstem 0 30 hstem 200 20 vstem return");
}

TEST_F(Rebuild, FlexComesOutThroughTheFixedSubroutines) {
    Subset({70});
    // The flex must come out as calls and not as inlined moves. Seven steps of 10 take x from 100
    // to 170 and the y steps cancel out, which matches the 170 100 passed to subroutine 0.
    EXPECT_EQ(Glyph("F"),
              "0 500 hsbw 100 100 rmoveto 1 callsubr 10 0 rmoveto 2 callsubr 10 5 rmoveto 2 callsubr 10 5 rmoveto "
              "2 callsubr 10 0 rmoveto 2 callsubr 10 -5 rmoveto 2 callsubr 10 -5 rmoveto 2 callsubr 10 0 rmoveto "
              "2 callsubr 50 170 100 0 callsubr endchar");
    // The calls need the fixed subroutines even without hint replacement.
    EXPECT_EQ(subset_.NewSubrCount, 5);
    // The rebuild uses the PostScript operand stack for othersubr arguments, and a leftover would
    // build up from glyph to glyph.
    EXPECT_EQ(PS_ocount, 0) << "the othersubr arguments leave nothing behind";
}

// Only code 193 is asked for. A and acute are found through the seac operands, and they must be
// both rebuilt and marked, or the accented glyph would have nothing to draw.
TEST_F(Rebuild, SeacPullsItsPartsIntoTheRebuiltSet) {
    Subset({193});
    EXPECT_EQ(Glyph("Aacute"), "20 600 hsbw 0 150 0 65 194 seac");
    EXPECT_EQ(Glyph("A"), "20 600 hsbw 0 40 hstem 10 20 rmoveto 100 0 rlineto closepath endchar");
    EXPECT_NE(Glyph("acute"), "<none>");
    EXPECT_EQ(MarkedGlyphs(subset_.CharStrings), (std::set<std::string>{".notdef", "A", "Aacute", "acute"}));
}

TEST_F(Rebuild, TheRebuiltFontDrawsWhatTheOriginalDraws) {
    Subset({65, 66, 67, 68, 70, 193});
    PSDict* rebuilt = FontSubset_RebuiltFont(&subset_, NameId("TestFont"));
    ASSERT_NE(rebuilt, nullptr);
    for (const char* glyph : {"A", "B", "C", "D", "F", "Aacute"}) {
        std::vector<std::string> original = Outline(font_, glyph);
        // Two empty outlines would also be equal, so each must have some content before the
        // comparison means anything.
        EXPECT_GE(original.size(), 2u) << glyph;
        EXPECT_EQ(Outline(rebuilt, glyph), original) << glyph;
    }
}

// A lenIV of -1 means charstrings without encryption or lead bytes. The rebuilt glyphs and the new
// subroutines must follow the same setting, since one lenIV governs both in the written font.
TEST_F(Rebuild, FontWithCharstringsInTheClearStaysInTheClear) {
    FontSource f = RebuildFont();
    f.lenIV = -1;
    Subset({66, 70}, f);
    EXPECT_EQ(subset_.LenIV, -1);
    EXPECT_EQ(Glyph("B"), "20 600 hsbw 0 40 hstem 10 20 rmoveto 5 4 callsubr 50 0 rlineto endchar");
    EXPECT_EQ(NewSubr(5), "0 30 hstem return");
    PSDict* rebuilt = FontSubset_RebuiltFont(&subset_, NameId("TestFont"));
    for (const char* glyph : {"B", "F"}) EXPECT_EQ(Outline(rebuilt, glyph), Outline(font_, glyph)) << glyph;
}

TEST_F(Rebuild, HostileGlyphsAreStoredAndEndLikeGlyphs) {
    // Each case pairs a faulty glyph with its message and what is stored. Too deep a nesting or a
    // bad othersubr number drops the rest of the drawing, a missing subroutine is passed over, and
    // a pop with nothing to fetch yields 0. In each case the stored glyph still ends with endchar.
    const struct {
        std::string glyph;
        std::string message;
        std::string listing;
    } cases[] = {
        {"0 500 hsbw 8 callsubr 10 10 rlineto endchar", "subroutines nested too deep", "0 500 hsbw endchar"},
        {"0 500 hsbw 99 callsubr 10 10 rlineto endchar", "Illegal call of unexistant subroutine: 99",
         "0 500 hsbw 10 10 rlineto endchar"},
        {"0 500 hsbw 1 2 3 7 callothersubr endchar", "RecomputeCharString: othersubr# is out of range: 7",
         "0 500 hsbw endchar"},
        {"0 500 hsbw pop 10 rlineto endchar", "Font-ERROR: Empty stack after OtherSubr",
         "0 500 hsbw 0 10 rlineto endchar"},
        {"0 500 hsbw #0 #12 #40 endchar", "WARNING: charpath unknown CS ESC code: 40", "0 500 hsbw endchar"},
    };
    for (const auto& c : cases) {
        gtest_graphics::GraphicsKernel::SetUp();
        FontSource f = RebuildFont();
        // Five standard subroutines and the three of RebuildFont come before it, so this one lands
        // at 8, the number it calls.
        f.subrs.push_back("8 callsubr return");  // 8: calls itself
        f.glyphs["X"] = c.glyph;
        f.encoding[88] = "X";
        // The loop runs within one test, so the subset must be emptied by hand before the next
        // font is filled in.
        FontSubset_Reset(&subset_, FONT_SUBSET_PDF_BUFFER);
        Subset({88}, f);
        EXPECT_TRUE(MessagesContain(c.message)) << c.glyph;
        EXPECT_EQ(Glyph("X"), c.listing) << c.glyph;
    }
}

TEST_F(Rebuild, GlyphLongerThanTheBufferIsCut) {
    std::string listing = "0 500 hsbw";
    // 1000 takes two bytes and the command one, so each line needs 5 bytes and the glyph about
    // 15000, more than the buffer holds.
    for (int i = 0; i < 3000; ++i) listing += " 1000 1000 rlineto";
    FontSource f = RebuildFont();
    f.glyphs["Long"] = listing + " endchar";
    f.encoding[76] = "Long";
    Subset({76}, f);
    EXPECT_TRUE(MessagesContain("ERROR: CharString is too long - will be truncated"));
    // The cut glyph is still stored, and it fills the buffer exactly.
    EXPECT_EQ(PS_lookup(subset_.NewCharStrings, NameId("Long"))->length, static_cast<uint32_t>(FONT_SUBSET_PDF_BUFFER));
    // Told once for the glyph, not once for every byte that did not fit.
    const auto& messages = gtest_graphics::Messages();
    EXPECT_EQ(std::count_if(messages.begin(), messages.end(),
                            [](const std::string& m) { return m.find("CharString is too long") != std::string::npos; }),
              1);
}

}  // namespace
