// Renumbering the subroutines of a kept subset: the used ones follow the
// four fixed ones, and every way a glyph names a subroutine (a direct
// call, hint replacement written out, hint replacement through a helper
// subroutine) calls the new number.
#include <gtest/gtest.h>

#include "fontconv/type1/subrs_renumber.h"
#include "fontconv/type1/subset_marking.h"
#include "fontconv/type1/tests/type1_test_support.h"
#include "ps/names.h"

using namespace type1_tests;

namespace {

FontSource RenumberFont() {
    FontSource f;
    f.subrs = {"3 0 callothersubr pop pop setcurrentpoint return", "0 1 callothersubr return",
               "0 2 callothersubr return", "return",
               // 4: the helper a caller hands a subroutine number to
               "1 3 callothersubr pop callsubr return",
               "10 20 hstem return",           // 5: unused
               "0 30 rlineto return",          // 6
               "30 40 hstem return",           // 7: unused
               "40 0 rlineto return",          // 8
               "50 60 hstem return"};          // 9
    f.glyphs[".notdef"] = "0 250 hsbw endchar";
    // 9 through the helper, 6 directly, 8 by hint replacement written out.
    f.glyphs["A"] = "20 600 hsbw 9 4 callsubr 10 20 rmoveto 6 callsubr 8 1 3 callothersubr pop callsubr "
                    "closepath endchar";
    f.glyphs["B"] = "20 600 hsbw 7 4 callsubr endchar";
    f.encoding = {{65, "A"}, {66, "B"}};
    return f;
}

class Renumber : public Type1Test {
protected:
    // Marks the glyphs of the codes and renumbers.
    bool Run(PSDict* font, std::initializer_list<int> codes, PSObject* subrs, PSDict** charstrings) {
        FontSubset_Reset(&subset_, FONT_SUBSET_PDF_BUFFER);
        EXPECT_TRUE(FontSubset_Fill(&subset_, font));
        uint8_t used[256] = {};
        for (int c : codes) used[c] = 1;
        UsedCodes table{used, nullptr};
        FontSubset_MarkUsed(&subset_, &table, 1, SUBSET_ANALYSE, false);
        return FontSubset_RenumberSubrs(&subset_, subrs, charstrings);
    }
};

TEST_F(Renumber, UsedSubroutinesFollowTheFixedOnesAndGlyphsCallTheirNewNumbers) {
    PSObject subrs;
    PSDict* charstrings = nullptr;
    ASSERT_TRUE(Run(MakeFont(RenumberFont()), {65}, &subrs, &charstrings));
    // 0-3 stay, then 4, 6, 8 and 9 become 4, 5, 6 and 7.
    ASSERT_EQ(subrs.length, 8u);
    EXPECT_EQ(Disassemble(subrs.value.array[5], 4), "0 30 rlineto return");
    EXPECT_EQ(Disassemble(subrs.value.array[6], 4), "40 0 rlineto return");
    EXPECT_EQ(Disassemble(subrs.value.array[7], 4), "50 60 hstem return");
    EXPECT_EQ(Disassemble(subrs.value.array[4], 4), "1 3 callothersubr pop callsubr return");
    PSObject* a = PS_lookup(charstrings, NameId("A"));
    ASSERT_NE(a, nullptr);
    EXPECT_TRUE(UsedMark_Test(*a));
    EXPECT_EQ(Disassemble(*a, 4), "20 600 hsbw 7 4 callsubr 10 20 rmoveto 5 callsubr 6 1 3 callothersubr pop "
                                  "callsubr closepath endchar");
    EXPECT_EQ(PS_lookup(charstrings, NameId("B")), nullptr);  // not used
    EXPECT_NE(PS_lookup(charstrings, NameId(".notdef")), nullptr);
}

TEST_F(Renumber, ComputedSubroutineNumbersKeepTheOldNumbering) {
    FontSource f = RenumberFont();
    f.glyphs["A"] = "20 600 hsbw 12 2 div callsubr endchar";
    PSObject subrs;
    PSDict* charstrings = nullptr;
    EXPECT_FALSE(Run(MakeFont(f), {65}, &subrs, &charstrings));
    EXPECT_EQ(charstrings, nullptr);
}

}  // namespace
