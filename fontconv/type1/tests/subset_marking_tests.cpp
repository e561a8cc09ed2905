// Marking a subset: which glyphs and subroutines a used glyph pulls in,
// the hints collected for the Type 2 conversion, the subset tag, and
// charstrings that try to break the walk.
#include <gtest/gtest.h>
#include <zlib.h>

#include "fontconv/type1/charstring_analysis.h"
#include "fontconv/type1/hint_table.h"
#include "fontconv/type1/subset_marking.h"
#include "fontconv/type1/tests/type1_test_support.h"
#include "ps/opstack.h"

using namespace type1_tests;
using gtest_graphics::MessagesContain;

namespace {

// Glyphs over subroutines: A calls 5 which calls 6; B replaces its hints
// through subroutine 7; Aacute is A with the acute accent (seac); the
// unused C calls 8.
FontSource SampleFont() {
    FontSource f;
    // The position in this list is the subroutine number a charstring calls. 0 to 4 are the usual
    // helpers for flex and hint replacement. 5 draws a line and calls 6, so a walk that stops
    // after one level would miss 6.
    f.subrs = {"3 0 callothersubr pop pop setcurrentpoint return", "0 1 callothersubr return",
               "0 2 callothersubr return", "return", "1 3 callothersubr pop callsubr return",
               "100 0 rlineto 6 callsubr return", "0 100 rlineto return", "0 30 hstem return",
               "5 5 rlineto return"};
    f.glyphs[".notdef"] = "0 250 hsbw endchar";
    f.glyphs["A"] = "20 600 hsbw 10 20 rmoveto 5 callsubr closepath endchar";
    f.glyphs["B"] = "20 600 hsbw 0 40 hstem 10 20 rmoveto 7 1 3 callothersubr pop callsubr 50 0 rlineto endchar";
    f.glyphs["C"] = "20 600 hsbw 8 callsubr endchar";
    f.glyphs["acute"] = "0 333 hsbw 100 600 rmoveto 50 100 rlineto closepath endchar";
    // The last two operands of seac are StandardEncoding codes, 65 for A and 194 for acute. The
    // parts are found by those names and not through the encoding given below, which is why the
    // glyph called acute has to exist in this font.
    f.glyphs["Aacute"] = "20 600 hsbw 0 150 0 65 194 seac";
    f.glyphs["Abroken"] = "20 600 hsbw 0 150 0 65 1 seac";
    f.encoding = {{65, "A"}, {66, "B"}, {67, "C"}, {193, "Aacute"}, {194, "acute"}, {200, "Abroken"}};
    return f;
}

// The marks sit on the string objects of the Subrs array itself, so this reads them back after
// FontSubset_MarkUsed and returns the subroutine numbers. A set compares equal whatever order the
// walk reached them in.
std::set<int> MarkedSubrs(const FontSubset& s) {
    std::set<int> marked;
    for (int i = 0; i < s.SubrCount; ++i)
        if (UsedMark_Test(s.Subrs[i])) marked.insert(i);
    return marked;
}

// Marks a subset from character codes. The null name table means each code is looked up in the
// font's Encoding, and the final false lets .notdef join the subset. Codes index a table of 256
// entries, so they must lie in 0 to 255. FontSubset_Fill has to come first.
void UseCodes(FontSubset* s, std::initializer_list<int> codes, SubsetWork work = SUBSET_ANALYSE) {
    uint8_t used[256] = {};
    for (int c : codes) used[c] = 1;
    UsedCodes table{used, nullptr};
    FontSubset_MarkUsed(s, &table, 1, work, false);
}

class SubsetMarking : public Type1Test {};

TEST_F(SubsetMarking, UsedGlyphsPullInTheirSubroutinesAndSeacParts) {
    // Glyph B shows why subroutine 3 is expected next to 7. In "7 1 3 callothersubr pop callsubr"
    // the 7 is the one argument and 3 the procedure number. An interpreter without hint
    // replacement gets 3 back from the pop instead of 7, so a subset needs both. For code 193 the
    // seac adds A, and A in turn brings 5 and 6.
    const struct {
        std::initializer_list<int> codes;
        std::set<std::string> glyphs;
        std::set<int> subrs;
    } cases[] = {
        {{65}, {".notdef", "A"}, {5, 6}},
        {{66}, {".notdef", "B"}, {3, 7}},
        {{193}, {".notdef", "A", "Aacute", "acute"}, {5, 6}},
        // The accent's code names nothing in StandardEncoding: only the base joins.
        {{200}, {".notdef", "A", "Abroken"}, {5, 6}},
        {{65, 66, 67}, {".notdef", "A", "B", "C"}, {3, 5, 6, 7, 8}},
    };
    for (const auto& c : cases) {
        // Marks are kept on the font's own objects, so each case gets a newly built font and a
        // reset subset. The sets compared below then hold only what this case's codes pulled in.
        PSDict* font = MakeFont(SampleFont());
        FontSubset_Reset(&subset_, FONT_SUBSET_PDF_BUFFER);
        ASSERT_EQ(FontSubset_Fill(&subset_, font), 1);
        UseCodes(&subset_, c.codes);
        EXPECT_EQ(MarkedGlyphs(subset_.CharStrings), c.glyphs);
        EXPECT_EQ(MarkedSubrs(subset_), c.subrs);
    }
}

TEST_F(SubsetMarking, EncodingSlotsOfUsedCodesAreMarkedUnlessNamesAreGiven) {
    PSDict* font = MakeFont(SampleFont());
    ASSERT_EQ(FontSubset_Fill(&subset_, font), 1);
    UseCodes(&subset_, {65});
    EXPECT_TRUE(UsedMark_Test(subset_.Encoding.value.array[65]));
    EXPECT_FALSE(UsedMark_Test(subset_.Encoding.value.array[66]));

    // A code-to-name table bypasses the Encoding: code 1 is glyph B here.
    uint8_t used[256] = {};
    // Entries of -1 stand for codes without a name. Only code 1 is used, and its name is B
    // although the font's Encoding has .notdef in that slot.
    used[1] = 1;
    int32_t names[256];
    std::fill(names, names + 256, -1);
    names[1] = NameId("B");
    UsedCodes table{used, names};
    // The last argument is now true, which leaves .notdef out: the expected set is B alone, where
    // the same call with false would add .notdef.
    FontSubset_MarkUsed(&subset_, &table, 1, SUBSET_ANALYSE, true);
    EXPECT_EQ(MarkedGlyphs(subset_.CharStrings), (std::set<std::string>{"B"}));
    EXPECT_FALSE(UsedMark_Test(subset_.Encoding.value.array[65])) << "marks of an earlier subset are cleared";
    // Slot 1 stays unmarked even though code 1 is used, because its glyph came from the name table
    // and the Encoding was not consulted.
    EXPECT_FALSE(UsedMark_Test(subset_.Encoding.value.array[1]));
}

TEST_F(SubsetMarking, SubsetTagDependsOnlyOnTheUsedNamesInOrderOfFirstUse) {
    // Each call starts from a reset subset and a new font, so two equal tags can only come from
    // equal input and not from state left by the call before.
    auto tag_of = [this](std::initializer_list<int> codes, bool without_notdef) {
        FontSubset_Reset(&subset_, FONT_SUBSET_PDF_BUFFER);
        FontSubset_Fill(&subset_, MakeFont(SampleFont()));
        uint8_t used[256] = {};
        for (int c : codes) used[c] = 1;
        UsedCodes table{used, nullptr};
        FontSubset_MarkUsed(&subset_, &table, 1, SUBSET_ANALYSE, without_notdef);
        return subset_.SubsetTag;
    };
    uint32_t ab = tag_of({65, 66}, false);
    EXPECT_EQ(ab, tag_of({65, 66}, true)) << ".notdef does not enter the tag";
    // The tag is the CRC-32 of the glyph names run together without a separator: codes 65 and 66
    // give the two bytes "AB". Swapping code 66 for 67 gives "AC" and so a different tag.
    EXPECT_EQ(ab, static_cast<uint32_t>(crc32(0, reinterpret_cast<const Bytef*>("AB"), 2)));
    EXPECT_NE(ab, tag_of({65, 67}, false));
    EXPECT_EQ(tag_of({}, false), 1u) << "no names: CRC 0 becomes 1";
}

TEST_F(SubsetMarking, HintCollectionStoresEachStemOnceWithTheSideBearing) {
    FontSource f = SampleFont();
    // The side bearing 35 moves vertical stems only: "10 20 vstem" is stored at 35 + 10 = 45,
    // while "10 20 hstem" stays at 10. Both stems occur twice and must be stored once. The hstem3
    // adds three stems, and subroutine 7 adds the one at 0 with width 30.
    f.glyphs["H"] = "35 300 hsbw 10 20 vstem 10 20 hstem 10 20 vstem 100 10 200 10 300 10 hstem3 "
                    "7 1 3 callothersubr pop callsubr 10 20 hstem endchar";
    FontSubset_Fill(&subset_, MakeFont(f));
    ProcessGlyph(&subset_, NameId("H"), ANALYSE_HINTS);
    // Stems are collected in the order the charstring names them, here the vertical one first.
    // Sorting puts kind 0, the horizontal stems, before kind 1 and orders each kind by position,
    // which the list below relies on.
    Hint_Sort(&subset_);
    std::vector<std::string> hints;
    for (int i = 0; i < subset_.HintCount; ++i)
        hints.push_back(std::to_string(subset_.Hints[i].kind) + ":" + std::to_string(int(subset_.Hints[i].position)) +
                        "+" + std::to_string(int(subset_.Hints[i].width)));
    EXPECT_EQ(hints, (std::vector<std::string>{"0:0+30", "0:10+20", "0:100+10", "0:200+10", "0:300+10", "1:45+20"}));
    // The single callothersubr with procedure 3 counts as one hint replacement.
    EXPECT_EQ(subset_.HintReplacements, 1);
    EXPECT_EQ(subset_.SideBearingX, 35);
    EXPECT_EQ(subset_.AdvanceWidth, 300);
}

TEST_F(SubsetMarking, HintTableKeepsTheFirstNinetySixStems) {
    std::string listing = "0 500 hsbw";
    // The positions run 0, 10, 20 up to 990, all different, so no stem is dropped as a duplicate
    // and only the size of the table limits the count.
    for (int i = 0; i < 100; ++i) listing += " " + std::to_string(i * 10) + " 5 hstem";
    FontSource f = SampleFont();
    f.glyphs["Many"] = listing + " endchar";
    FontSubset_Fill(&subset_, MakeFont(f));
    ProcessGlyph(&subset_, NameId("Many"), ANALYSE_HINTS);
    ASSERT_EQ(subset_.HintCount, FONT_SUBSET_MAX_HINTS);
    // No sort has run, so index 95 holds the 96th stem read, at 95 * 10 = 950. The four at 960 to
    // 990 found the table full and were left out.
    EXPECT_EQ(subset_.Hints[95].position, 950);
}

TEST_F(SubsetMarking, HostileCharstringsAreReportedAndTheWalkEnds) {
    // Each charstring breaks one rule: a subroutine calling itself, a call past the end of Subrs,
    // an unknown othersubr, 70 operands in a row, commands with too few operands, and an argument
    // count of 99 with one argument present. In the last one, 12 is the escape byte that opens a
    // two-byte command, so 12 and 99 are reported as a pair.
    const struct {
        std::vector<std::string> subrs;
        std::string glyph;
        std::string message;
    } cases[] = {
        {{"0 callsubr return"}, "0 500 hsbw 0 callsubr endchar", "subroutines nested too deep"},
        {{"return"}, "0 500 hsbw 9 callsubr endchar", "Illegal call of unexistant subroutine: 9"},
        {{"return"}, "0 500 hsbw 1 2 9 callothersubr endchar", "othersubr# is out of range: 9"},
        {{"return"}, "0 500 hsbw 1 2 3 4 5 6 7 8 9 10 11 12 13 14 15 16 17 18 19 20 21 22 23 24 25 26 27 28 29 30 "
                     "1 2 3 4 5 6 7 8 9 10 11 12 13 14 15 16 17 18 19 20 21 22 23 24 25 26 27 28 29 30 "
                     "1 2 3 4 5 6 7 8 9 10 endchar", "too many operands"},
        {{"return"}, "0 500 hsbw rlineto seac endchar", "seac needs 5 operands"},
        {{"return"}, "0 500 hsbw 3 99 2 callothersubr endchar", "callothersubr needs 99 operands"},
        {{"return"}, "0 500 hsbw #2 #12 #99 endchar", "UNKNOWN_12_99"},
    };
    for (const auto& c : cases) {
        // Both kinds of walk must report the problem and return; a walk that did not end would
        // hang the test here.
        for (int mode : {ANALYSE_MARK, ANALYSE_HINTS}) {
            // The qualified call runs the base fixture's SetUp and not the one of Type1Test, so
            // the subset has to be reset separately below.
            gtest_graphics::GraphicsKernel::SetUp();
            FontSource f;
            f.subrs = c.subrs;
            f.glyphs["X"] = c.glyph;
            FontSubset_Reset(&subset_, FONT_SUBSET_PDF_BUFFER);
            FontSubset_Fill(&subset_, MakeFont(f));
            ProcessGlyph(&subset_, NameId("X"), mode);
            EXPECT_TRUE(MessagesContain(c.message)) << c.glyph << " mode " << mode;
        }
    }
}

TEST_F(SubsetMarking, WorkIsChosenByTheWriterSettingsAndMultipleMasterFonts) {
    PSDict* plain = MakeFont(SampleFont());
    PSDict* mm = MakeFont(SampleFont());
    // A font counts as multiple master only with all three keys present. The partial font below
    // has Blend alone and is treated like a plain one.
    for (const char* key : {"WeightVector", "Blend", "$Blend"}) PS_def(mm, NameId(key), PS_make_int(0));
    PSDict* partial = MakeFont(SampleFont());
    PS_def(partial, NameId("Blend"), PS_make_int(0));
    const struct {
        PSDict* font;
        bool always, compress;
        SubsetWork work;
    } cases[] = {
        {plain, false, false, SUBSET_ANALYSE}, {plain, true, false, SUBSET_REBUILD}, {plain, false, true, SUBSET_TYPE2},
        {plain, true, true, SUBSET_TYPE2},     {mm, false, false, SUBSET_REBUILD},   {partial, false, false, SUBSET_ANALYSE},
    };
    // Compression wins over the wish to rebuild: with both set the plain font still gets
    // SUBSET_TYPE2. The multiple master font is rebuilt although neither setting asks for it.
    for (const auto& c : cases) EXPECT_EQ(FontSubset_ChooseWork(c.font, c.always, c.compress), c.work);
}

TEST_F(SubsetMarking, HintCollectionLeavesTheInterpreterStackAsItWas) {
    FontSource f = SampleFont();
    // Arguments handed over and never popped, then pops of nothing.
    f.glyphs["X"] = "0 500 hsbw 1 2 3 3 1 callothersubr endchar";
    // Two pops with no callothersubr before them, then an rlineto with one operand where two are
    // needed.
    f.glyphs["Y"] = "0 500 hsbw pop pop 10 rlineto endchar";
    FontSubset_Fill(&subset_, MakeFont(f));
    // The 42 stands for an operand that belongs to whoever runs the writer. The three arguments
    // glyph X leaves behind must be gone afterwards, which leaves a depth of 1.
    PS_push_int(42);
    ProcessGlyph(&subset_, NameId("X"), ANALYSE_HINTS);
    EXPECT_EQ(PS_ocount, 1);
    PS_ocount = 0;
    // Both counters start from zero so that whatever they show afterwards comes from glyph Y
    // alone.
    PS_popmiss = 0;
    ProcessGlyph(&subset_, NameId("Y"), ANALYSE_HINTS);
    EXPECT_EQ(PS_ocount, 0);
    EXPECT_EQ(PS_popmiss, 0) << "the operator running the writer is not failed for the font's pops";
}

TEST_F(SubsetMarking, CharstringNoLongerThanItsLeadingBytesIsIgnored) {
    FontSubset_Fill(&subset_, MakeFont(SampleFont()));
    const uint8_t four[4] = {1, 2, 3, 4};
    // With four leading bytes to skip, a string of four bytes has no command left. Nothing may be
    // pushed, collected or reported.
    ProcessString(&subset_, four, 4, ANALYSE_HINTS);
    EXPECT_EQ(subset_.StackCount, 0);
    EXPECT_EQ(subset_.HintCount, 0);
    EXPECT_TRUE(gtest_graphics::Messages().empty());
}

}  // namespace
