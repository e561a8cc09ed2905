#include <gtest/gtest.h>

#include <string>

#include "graphics/tests/charstring_test_asm.h"
#include "graphics/tests/graphics_kernel.h"
#include "graphics/gstate.h"
#include "graphics/show.h"
#include "ps/names.h"
#include "ps/opstack.h"

using namespace gtest_graphics;

namespace {

std::string Hex(const std::string& listing) {
    static const char digits[] = "0123456789ABCDEF";
    std::string out = "<";
    for (uint8_t b : charstring_test::Assemble(listing)) {
        out += digits[b >> 4];
        out += digits[b & 15];
    }
    return out + ">";
}

// A Type 1 font of plain (lenIV -1) charstrings at FontMatrix 0.01: a is
// a 100-unit square 500 wide, b a triangle 300 wide, space 250 wide with
// no outline, eacute (code 200) a square 400 wide, o a line whose length
// a PostScript OtherSubr computes (8 x 5), c 600 wide by sbw, aacute
// (code 225) 450 wide made of a and acute by seac, and d 500 wide with an
// outline that counts its runs in userdict's outlines.
std::string TestFont() {
    std::string square = "0 0 rmoveto 100 0 rlineto 0 100 rlineto -100 0 rlineto closepath endchar";
    return "/E 256 array def 0 1 255 { E exch /.notdef put } for "
           "E 97 /a put E 98 /b put E 32 /space put E 200 /eacute put E 111 /o put "
           "E 99 /c put E 225 /aacute put E 100 /d put "
           "/F << /FontType 1 /PaintType 0 /FontName /Test /FontMatrix [0.01 0 0 0.01 0 0] /Encoding E "
           "/Private << /lenIV -1 /Subrs [] "
           "/OtherSubrs [{} {} {} {} { 5 mul } { /outlines outlines 1 add store }] >> /CharStrings << "
           "/.notdef " + Hex("0 0 hsbw endchar") +
           " /a " + Hex("0 500 hsbw " + square) +
           " /b " + Hex("0 300 hsbw 0 0 rmoveto 100 0 rlineto -50 100 rlineto closepath endchar") +
           " /space " + Hex("0 250 hsbw endchar") +
           " /eacute " + Hex("0 400 hsbw " + square) +
           " /o " + Hex("0 500 hsbw 0 0 rmoveto 8 1 4 callothersubr pop 0 rlineto endchar") +
           " /c " + Hex("0 0 600 0 sbw " + square) +
           " /acute " + Hex("0 300 hsbw 0 0 rmoveto 50 0 rlineto endchar") +
           " /aacute " + Hex("0 450 hsbw 0 100 0 97 194 seac") +
           " /d " + Hex("0 500 hsbw 0 0 rmoveto 0 5 callothersubr 100 0 rlineto endchar") +
           " >> >> def /x 1 F makefontID F exch /FID exch put F setfont ";
}

class ShowOps : public GraphicsKernel {
protected:
    void SetUp() override {
        GraphicsKernel::SetUp();
        ASSERT_EQ(RunPS(TestFont().c_str()), 0) << LastErrorName();
        PS_ocount = 0;
    }
    int fills() {
        int n = 0;
        for (auto& line : RecordingDriver_Log()) n += line.rfind("Fill", 0) == 0;
        return n;
    }
};

struct AdvanceCase {
    const char* name;
    const char* program;
    const char* stack;
};

class ShowAdvances : public ShowOps, public ::testing::WithParamInterface<AdvanceCase> {};

TEST_P(ShowAdvances, MoveTheCurrentPoint) {
    ASSERT_EQ(RunPS(GetParam().program), 0) << LastErrorName();
    EXPECT_EQ(Stack(), GetParam().stack);
}

INSTANTIATE_TEST_SUITE_P(
    Table, ShowAdvances,
    ::testing::Values(
        AdvanceCase{"show", "0 0 moveto (ab) show currentpoint", "8 0"},
        AdvanceCase{"stringwidth", "(aab) stringwidth", "13 0"},
        AdvanceCase{"stringwidth_keeps_the_point", "1 1 moveto (a) stringwidth pop pop currentpoint", "1 1"},
        // Measuring takes the width the outline's run would leave: from
        // sbw, from the accented glyph (not its components), and from
        // Metrics over the glyph's own.
        AdvanceCase{"stringwidth_sbw", "(c) stringwidth", "6 0"},
        AdvanceCase{"show_sbw", "0 0 moveto (c) show currentpoint", "6 0"},
        AdvanceCase{"stringwidth_seac", "(\\341) stringwidth", "4.5 0"},
        AdvanceCase{"show_seac", "0 0 moveto (\\341) show currentpoint", "4.5 0"},
        AdvanceCase{"stringwidth_metrics", "F /Metrics << /a 700 >> put (ab) stringwidth", "10 0"},
        AdvanceCase{"show_metrics", "F /Metrics << /a 700 >> put 0 0 moveto (ab) show currentpoint", "10 0"},
        AdvanceCase{"ashow", "0 0 moveto 2 1 (ab) ashow currentpoint", "12 2"},
        // The character is matched after every occurrence, the last one too.
        AdvanceCase{"widthshow", "0 0 moveto 1 0 32 (a a ) widthshow currentpoint", "17 0"},
        AdvanceCase{"widthshow_high_code", "0 0 moveto 1 0 200 (a\\310) widthshow currentpoint", "10 0"},
        AdvanceCase{"awidthshow", "0 0 moveto 1 0 32 1 0 (a a) awidthshow currentpoint", "16.5 0"},
        AdvanceCase{"kshow_passes_codes_unsigned", "0 0 moveto {} (a\\310b) kshow currentpoint",
                    "97 200 200 98 12 0"},
        AdvanceCase{"glyphshow", "0 0 moveto /b glyphshow currentpoint", "3 0"},
        AdvanceCase{"scaled_ctm", "2 2 scale 0 0 moveto (a) show currentpoint", "5 0"},
        // A natively selected font draws at the current font matrix.
        AdvanceCase{"charpath_native_matrix",
                    "F /FID get [0.02 0 0 0.02 0 0] .app.setfont 0 0 moveto (a) false charpath pathbbox",
                    "0 0 2 2"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ShowOps, EachGlyphIsFilledOnce) {
    UseRecorder();
    ASSERT_EQ(RunPS("0 0 moveto (a b) show"), 0) << LastErrorName();
    EXPECT_EQ(fills(), 2);  // the blank has no outline
}

TEST_F(ShowOps, LongStringsAreShownWhole) {
    UseRecorder();
    std::string program = "0 0 moveto (" + std::string(300, 'a') + ") show currentpoint";
    ASSERT_EQ(RunPS(program.c_str()), 0) << LastErrorName();
    EXPECT_EQ(fills(), 300);
    EXPECT_EQ(Stack(), "1500 0");
}

TEST_F(ShowOps, EmptyClipSuppressesPaintingButNotTheAdvance) {
    UseRecorder();
    ASSERT_EQ(RunPS("newpath 0 0 moveto 0 0 lineto closepath clip newpath 0 0 moveto (ab) show currentpoint"), 0)
        << LastErrorName();
    EXPECT_EQ(fills(), 0);
    EXPECT_EQ(Stack(), "8 0");
}

TEST_F(ShowOps, CharpathAppendsTheOutline) {
    ASSERT_EQ(RunPS("newpath 10 0 moveto (ab) false charpath currentpoint "
                    "{/m} {/l} {/c} {/z} pathforall"), 0) << LastErrorName();
    EXPECT_EQ(Stack(), "18 0 10 0 /m 11 0 /l 11 1 /l 10 1 /l /z 15 0 /m 16 0 /l 15.5 1 /l /z");
}

TEST_F(ShowOps, WithoutAUsableFont) {
    const int32_t invalidfont = PS_intern("invalidfont", 0);
    EXPECT_EQ(RunPS("1 dict setfont"), invalidfont);
    EXPECT_TRUE(MessagesContain("setfont error No font Matrix"));
    PS_ocount = 0;
    EXPECT_EQ(RunPS("<< /FontMatrix [1 0 0 1 0 0] /FID gstate >> setfont"), invalidfont);
    EXPECT_TRUE(MessagesContain("setfont error Wrong Type of FID object"));
    PS_ocount = 0;
    PS_GState.font = nullptr;
    EXPECT_EQ(RunPS("0 0 moveto (a) show"), invalidfont);
    PS_ocount = 0;
    ASSERT_EQ(RunPS("(a) stringwidth"), 0);
    EXPECT_EQ(Stack(), "0 0");
    PS_ocount = 0;
    ASSERT_EQ(RunPS("0 0 moveto 1 0 (a) ashow 1 0 32 (a) widthshow currentpoint"), 0) << LastErrorName();
    EXPECT_EQ(Stack(), "0 0");
}

TEST_F(ShowOps, ProcedureFontMeasuresWithoutRunningTheRest) {
    ASSERT_EQ(RunPS("/P << /FontType 3 /FontMatrix [1 0 0 1 0 0] /Encoding E "
                    "/BuildChar { pop pop 7 0 0 0 7 7 setcachedevice 0 0 moveto 7 0 lineto 7 7 lineto fill /ran } "
                    ">> def /x 3 P makefontID P exch /FID exch put P setfont"),
              0) << LastErrorName();
    PS_ocount = 0;
    ASSERT_EQ(RunPS("(ab) stringwidth"), 0) << LastErrorName();
    EXPECT_EQ(Stack(), "14 0");
    PS_ocount = 0;
    UseRecorder();
    ASSERT_EQ(RunPS("0 0 moveto (ab) show currentpoint"), 0) << LastErrorName();
    EXPECT_EQ(Stack(), "/ran /ran 14 0");
    EXPECT_EQ(fills(), 2);
}

TEST_F(ShowOps, CompositeFontSkipsBadIndicesAndStopsSelfReference) {
    ASSERT_EQ(RunPS("/C << /FontType 0 /FMapType 2 /FontMatrix [2 0 0 2 0 0] /Encoding [0 5] /FDepVector [F] >> def "
                    "/x 0 C makefontID C exch /FID exch put C setfont"),
              0) << LastErrorName();
    PS_ocount = 0;
    ASSERT_EQ(RunPS("0 0 moveto <0061 0162 0062> show currentpoint"), 0) << LastErrorName();
    EXPECT_EQ(Stack(), "16 0");  // a and b at twice the size; font 1 names FDepVector index 5
    PS_ocount = 0;
    ASSERT_EQ(RunPS("<0061 0162 0062> stringwidth"), 0) << LastErrorName();
    EXPECT_EQ(Stack(), "16 0");
    PS_ocount = 0;
    // One-byte codes (FMapType 4) would select the font itself for ever.
    ASSERT_EQ(RunPS("/S << /FontType 0 /FMapType 4 /FontMatrix [1 0 0 1 0 0] /Encoding [0] /FDepVector [null] >> def "
                    "S /FDepVector get 0 S put /x 0 S makefontID S exch /FID exch put S setfont"),
              0) << LastErrorName();
    EXPECT_EQ(RunPS("0 0 moveto <61> show"), PS_intern("invalidfont", 0));
    EXPECT_TRUE(MessagesContain("descendant fonts nest too deep"));
}

// Measuring a Type 1 glyph reads its width and stops: the rest of its
// program (its outline, and any PostScript its OtherSubrs run) is for
// drawing. A PDF export measures every glyph of every font it takes.
TEST_F(ShowOps, AType1FontMeasuresWithoutRunningItsOutlines) {
    ASSERT_EQ(RunPS("/outlines 0 def (dd) stringwidth outlines"), 0) << LastErrorName();
    EXPECT_EQ(Stack(), "10 0 0");
    PS_ocount = 0;
    ASSERT_EQ(RunPS("newpath 0 0 moveto (d) false charpath outlines currentpoint"), 0) << LastErrorName();
    EXPECT_EQ(Stack(), "1 5 0");
    PS_ocount = 0;
    ASSERT_EQ(RunPS("0 0 moveto (d) show outlines currentpoint"), 0) << LastErrorName();
    EXPECT_EQ(Stack(), "2 5 0");
}

TEST_F(ShowOps, OtherSubrsRunAsPostScript) {
    ASSERT_EQ(RunPS("newpath 0 0 moveto (o) false charpath {/m} {/l} {/c} {/z} pathforall"), 0) << LastErrorName();
    EXPECT_EQ(Stack(), "0 0 /m 0.4 0 /l");
}

// While charpath runs a procedure font, its fill does not paint and the
// outlines collect in the current path.
TEST_F(ShowOps, CharpathOfAProcedureFontCollectsItsPaths) {
    ASSERT_EQ(RunPS("/P << /FontType 3 /FontMatrix [1 0 0 1 0 0] /Encoding E "
                    "/BuildChar { pop pop 7 0 setcharwidth 0 0 moveto 7 0 lineto 7 7 lineto closepath fill } "
                    ">> def /x 3 P makefontID P exch /FID exch put P setfont"),
              0) << LastErrorName();
    UseRecorder();
    ASSERT_EQ(RunPS("newpath 0 0 moveto (ab) false charpath currentpoint {/m} {/l} {/c} {/z} pathforall"), 0)
        << LastErrorName();
    EXPECT_EQ(fills(), 0);
    EXPECT_EQ(Stack(), "14 0 0 0 /m 7 0 /l 7 7 /l /z 7 0 /m 14 0 /l 14 7 /l /z");
}

// Measuring a procedure font stops each glyph procedure at its
// setcharwidth: a dictionary the procedure began (as bitmap fonts' do)
// is ended with it, so that measuring many glyphs never fills the
// dictionary stack.
TEST_F(ShowOps, MeasuringAProcedureFontLeavesTheDictionaryStackAsItWas) {
    ASSERT_EQ(RunPS("/P << /FontType 3 /FontMatrix [1 0 0 1 0 0] /Encoding E "
                    "/BuildChar { exch begin pop 7 0 setcharwidth 0 0 moveto 7 7 lineto fill end } "
                    ">> def /x 3 P makefontID P exch /FID exch put P setfont"),
              0) << LastErrorName();
    ASSERT_EQ(RunPS("countdictstack 0 1 99 { pop (ab) stringwidth pop pop } for countdictstack sub"), 0)
        << LastErrorName();
    EXPECT_EQ(Stack(), "0");
}

TEST_F(ShowOps, CshowMeasuresEachCharacter) {
    ASSERT_EQ(RunPS("0 0 moveto {} (ab) cshow currentpoint"), 0) << LastErrorName();
    EXPECT_EQ(Stack(), "97 5 0 98 3 0 0 0");
}

TEST_F(ShowOps, StringAtDrawsAtAUserPoint) {
    UseRecorder();
    const uint8_t text[] = {'a', 'b'};
    EXPECT_EQ(Show_StringAt(10, 0, text, 2, 0), 1);
    ASSERT_EQ(RunPS("currentpoint"), 0);
    EXPECT_EQ(Stack(), "18 0");
    EXPECT_EQ(fills(), 2);
}

TEST_F(ShowOps, FontMappingsAndTextOutMode) {
    ASSERT_EQ(RunPS("F /FID get 256 string setfontmapping F /FID get getfontmapping length"), 0) << LastErrorName();
    EXPECT_EQ(Stack(), "256");
    PS_ocount = 0;
    EXPECT_EQ(RunPS("F /FID get 100 string setfontmapping"), PS_intern("rangecheck", 0));
    PS_ocount = 0;
    UseRecorder();
    ASSERT_EQ(RunPS("5 1 settextoutmode"), 0) << LastErrorName();
    EXPECT_EQ(RecordingDriver_Text(), "SetParam TextOutMode 1\nSetParam MaxChars 5");
}

// A device font: one TextOut per run, advanced by the Metrics widths.
class DeviceFontShow : public ShowOps {
protected:
    void select(const char* metrics) {
        std::string program = std::string("/D << /FontName /Dev /FontMatrix [0.01 0 0 0.01 0 0] /Encoding E ") +
                              "/FontInfo << /FontMatrix [0.001 0 0 0.001 0 0] >> /Metrics << " + metrics +
                              " >> >> def mark (Arial) 2 D makefontID D exch /FID exch put D setfont";
        ASSERT_EQ(RunPS(program.c_str()), 0) << LastErrorName();
        PS_ocount = 0;
        UseRecorder();
    }
};

TEST_F(DeviceFontShow, OneTextOutPerRun) {
    select("/a 600 /b 400");
    ASSERT_EQ(RunPS("0 0 moveto (ab) show (ab) stringwidth currentpoint"), 0) << LastErrorName();
    auto n = StackNumbers();
    ASSERT_EQ(n.size(), 4u);
    EXPECT_NEAR(n[0], 10, 0.001);
    EXPECT_NEAR(n[2], 10, 0.001);
    EXPECT_EQ(RecordingDriver_Log().size(), 2u);
    EXPECT_EQ(RecordingDriver_Log()[0], "SelectFont");
    EXPECT_EQ(RecordingDriver_Log()[1].rfind("TextOut 0 0 (ab)", 0), 0u) << RecordingDriver_Log()[1];
}

TEST_F(DeviceFontShow, ZeroWidthsAdvanceByHalfAnEm) {
    select("");
    ASSERT_EQ(RunPS("0 0 moveto (ab) show currentpoint"), 0) << LastErrorName();
    EXPECT_EQ(Stack(), "5 0");
    EXPECT_TRUE(MessagesContain("WARNING: Zero Character widthes in width vector of: Dev"));
}

// A run placed by Show_StringAt advances by the caller's width (TeX's,
// for a DVI page) unless a program redefined show, whose definition then
// shows the run. Show defined as the show operator itself, as the
// operators' registration defines it, is no redefinition.
TEST_F(DeviceFontShow, StringAtKeepsTheCallersWidthUnlessShowIsRedefined) {
    struct Case {
        const char* name;
        const char* program;
        double advance;
    };
    const Case cases[] = {
        {"nothing defined", "", 7},
        {"show defined as its operator", "/show systemdict /show get def", 7},
        // The font's own widths, 600 + 400 units at 0.01.
        {"show redefined", "/show { systemdict /show get exec } def", 10},
    };
    const uint8_t text[] = {'a', 'b'};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        select("/a 600 /b 400");
        ASSERT_EQ(RunPS((std::string("save ") + c.program).c_str()), 0) << LastErrorName();
        EXPECT_EQ(Show_StringAt(0, 0, text, 2, 7), 1);
        ASSERT_FALSE(RecordingDriver_Log().empty());
        const std::string line = RecordingDriver_Log().back();
        const std::string start = "TextOut 0 0 (ab) ";
        ASSERT_EQ(line.rfind(start, 0), 0u) << line;
        EXPECT_NEAR(std::stod(line.substr(start.size())), c.advance, 0.001) << line;
        ASSERT_EQ(RunPS("restore"), 0) << LastErrorName();
        PS_ocount = 0;
        RecordingDriver_Clear();
    }
}

TEST_F(DeviceFontShow, UnencodedGlyphShowsAQuestionMark) {
    select("/a 600");
    ASSERT_EQ(RunPS("0 0 moveto /nothere glyphshow"), 0) << LastErrorName();
    EXPECT_TRUE(MessagesContain("INFO-glyphshow: required glyph isn't mapped in encoding."));
    EXPECT_EQ(RecordingDriver_Log().back().rfind("TextOut 0 0 (?)", 0), 0u);
}

}  // namespace
