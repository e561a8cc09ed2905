/*
 * Runs small hand-written charstrings through the Type 1 interpreter and compares the resulting
 * path, written as text, with the expected one. Listings are assembled, usually encrypted, and run
 * by a Host that stands in for the font and the PostScript stack. Messages go to a capturing sink,
 * so tests can also check what was reported. In path text, m, l and z are moveto, lineto and
 * closepath, c is a curve's control point and e its end.
 */
#include <gtest/gtest.h>

#include <string>

#include "graphics/report.h"
#include "graphics/tests/charstring_test_asm.h"
#include "graphics/tests/charstring_test_host.h"

namespace {

using charstring_test::Assemble;
using charstring_test::Encrypt;

// Global because the sink is a plain function without a context argument; SetUp empties it for
// each test.
std::vector<std::string> charstring_reports;
int capture_charstring_report(const char* text, const char* suffix) {
    charstring_reports.push_back(std::string(text ? text : "") + (suffix ? suffix : ""));
    return 0;
}
bool reported(const std::string& text) {
    for (auto& r : charstring_reports)
        if (r.find(text) != std::string::npos) return true;
    return false;
}

// Holds the host, path and run state of one test, so stacks and paths start fresh, and puts the
// previous report sink back afterwards.
class CharStringTest : public ::testing::Test {
protected:
    void SetUp() override {
        charstring_reports.clear();
        old_sink = Graphics_SetReportSink(capture_charstring_report);
    }
    void TearDown() override { Graphics_SetReportSink(old_sink); }
    // Runs an encrypted listing; the path as text.
    std::string run(const std::string& listing) {
        // Encrypts with the host's lenIV, so this helper needs one of 0 or more; tests of plain
        // charstrings call host.run directly. The run state is kept for tests that look at it
        // afterwards.
        width = host.run(f, Encrypt(Assemble(listing), host.lenIV), &state);
        return f.text();
    }
    GraphicsReportSink old_sink = nullptr;
    charstring_test::Host host;
    PathFixture f{4096};
    CharStringRun state{};
    float width = 0;
};

TEST_F(CharStringTest, SquareGlyphClosesWithoutMovingTheCurrentPoint) {
    EXPECT_EQ(run("0 500 hsbw 100 0 rmoveto 0 100 rlineto closepath endchar"), "m 100 0 l 100 100 z");
    EXPECT_EQ(width, 500);
    // The point stays at the line's end, (100, 100), instead of returning to the subpath's start
    // at (100, 0).
    EXPECT_EQ(f.point[0], 100);
    EXPECT_EQ(f.point[1], 100);
}

// Each pair is relative to the point before it: from (10, 20), 1 2 3 4 5 6 gives (11, 22), (14,
// 26) and (19, 32). The last case covers the two-byte and five-byte number forms, with the side
// bearing of 30 added to the move.
TEST_F(CharStringTest, CurveOperatorsAreRelativeAndCumulative) {
    struct Case { const char* listing; const char* path; };
    const Case cases[] = {
        {"0 0 hsbw 10 20 rmoveto 1 2 3 4 5 6 rrcurveto", "m 10 20 c 11 22 c 14 26 e 19 32"},
        {"0 0 hsbw 10 20 rmoveto 1 2 3 4 vhcurveto", "m 10 20 c 10 21 c 12 24 e 16 24"},
        {"0 0 hsbw 10 20 rmoveto 1 2 3 4 hvcurveto", "m 10 20 c 11 20 c 13 23 e 13 27"},
        {"0 0 hsbw 5 hmoveto 7 vmoveto 3 hlineto 4 vlineto", "m 5 7 l 8 7 l 8 11"},
        {"30 0 hsbw 1000 -1500 rmoveto 100000 0 rlineto", "m 1030 -1500 l 101030 -1500"},
    };
    for (auto& c : cases) {
        PathFixture fresh{64};
        host.run(fresh, Encrypt(Assemble(c.listing), 4));
        EXPECT_EQ(fresh.text(), c.path) << c.listing;
    }
}

// cmmi10's beta starts "2987 100 div 565 hsbw": a truncated side bearing
// would shift the glyph by most of a unit.
TEST_F(CharStringTest, FractionalSidebearingIsKept) {
    EXPECT_EQ(run("127 10 div 500 hsbw 1 2 div 0 rlineto"), "m 12.7 0 l 13.2 0");
    EXPECT_FLOAT_EQ(state.sidebearing, 12.7f);
}

// Unlike hsbw, sbw takes a vertical side bearing, here 30, and both parts of the width. The line
// starts from there without any moveto.
TEST_F(CharStringTest, SbwMovesBothWaysAndSetsTheWidth) {
    EXPECT_EQ(run("20 30 600 0 sbw 0 10 rlineto"), "m 20 30 l 20 40");
    EXPECT_EQ(width, 600);
}

TEST_F(CharStringTest, UnencryptedCharstringRunsFromItsFirstByte) {
    host.lenIV = -1;
    EXPECT_EQ(host.run(f, Assemble("0 300 hsbw 5 5 rlineto")), 300);
    EXPECT_EQ(f.text(), "m 0 0 l 5 5");
}

// Four bytes with a lenIV of 4 are all leading bytes, so no command is left to run.
TEST_F(CharStringTest, CharstringNoLongerThanLenIVDrawsNothing) {
    EXPECT_EQ(host.run(f, {1, 2, 3, 4}), 0);
    EXPECT_EQ(f.path.count, 0);
}

TEST_F(CharStringTest, SubroutinesShareTheStackAndKeepTheirOwnDecryption) {
    host.subrs.push_back(Encrypt(Assemble("rlineto return"), 4));
    // The operands 7 and 8 are pushed by the caller and used inside the subroutine. The caller's
    // next line decodes properly only if its own key state survived the call.
    EXPECT_EQ(run("0 0 hsbw 7 8 0 callsubr 1 1 rlineto"), "m 0 0 l 7 8 l 8 9");
}

TEST_F(CharStringTest, MissingSubroutineIsReportedAndTheGlyphGoesOn) {
    host.subrs.push_back(Encrypt(Assemble("return"), 4));
    // Index 1 is the first one past the end of a table of one.
    EXPECT_EQ(run("0 0 hsbw 1 callsubr 3 0 rlineto"), "m 0 0 l 3 0");
    EXPECT_TRUE(reported("Illegal call of unexistant subroutine: 1"));
}

// Subroutine 1 starts the flex, 2 follows each move, and 0 ends it. The reference point (110, 100)
// is not drawn, but the next move counts from it: 5 1 gives (115, 101), the first control point.
TEST_F(CharStringTest, FlexGivesTwoCurvesAndLeavesTwoNumbersForPop) {
    host.subrs = {Encrypt(Assemble("3 0 callothersubr pop pop setcurrentpoint return"), 4),
                  Encrypt(Assemble("0 1 callothersubr return"), 4),
                  Encrypt(Assemble("0 2 callothersubr return"), 4)};
    // Reference point, then six points each relative to the one before.
    std::string listing = "0 0 hsbw 100 100 rmoveto 1 callsubr 10 0 rmoveto 2 callsubr";
    const char* points[] = {"5 1", "5 1", "5 0", "5 -1", "5 -1", "5 0"};
    for (auto p : points) listing += std::string(" ") + p + " rmoveto 2 callsubr";
    listing += " 50 130 100 0 callsubr";
    EXPECT_EQ(run(listing), "m 100 100 c 115 101 c 120 102 e 125 102 c 130 101 c 135 100 e 140 100");
    EXPECT_TRUE(host.ps_stack.empty());  // the subroutine's two pops took them
    EXPECT_EQ(state.count, 0);
}

// Calls the flex procedures directly and has no pop, so the two results stay on the stack where
// the test can see them.
TEST_F(CharStringTest, FlexEndLeavesTwoNumbersOnThePostScriptStack) {
    std::string listing = "0 0 hsbw 0 1 callothersubr";
    for (int i = 0; i < 7; ++i) listing += " 1 1 rmoveto";
    listing += " 50 7 9 3 0 callothersubr";
    run(listing);
    ASSERT_EQ(host.ps_stack.size(), 2u);
    EXPECT_EQ(host.ps_stack[1], 7);  // the next pop gives x, then y
    EXPECT_EQ(host.ps_stack[0], 9);
}

// Only three moves instead of seven. The first, to (1, 0), is still taken as the reference point
// and left out; the others become lines to (3, 0) and (3, 3).
TEST_F(CharStringTest, InconsistentFlexDrawsLines) {
    EXPECT_EQ(run("0 0 hsbw 0 1 callothersubr 1 0 rmoveto 2 0 rmoveto 0 3 rmoveto 0 0 0 3 0 callothersubr"),
              "m 0 0 l 3 0 l 3 3");
    EXPECT_TRUE(reported("WARNING: Inconsistent Flex, Use straight line"));
}

TEST_F(CharStringTest, HintReplacementCallsTheSubroutineItNames) {
    host.subrs = {Encrypt(Assemble("return"), 4), Encrypt(Assemble("return"), 4),
                  Encrypt(Assemble("4 4 rlineto return"), 4)};
    // The 2 is the argument, 1 the argument count and 3 the procedure. The pop brings the 2 back
    // for callsubr; since subroutines 0 and 1 draw nothing, the line proves that 2 ran.
    EXPECT_EQ(run("0 0 hsbw 2 1 3 callothersubr pop callsubr"), "m 0 0 l 4 4");
    EXPECT_TRUE(host.ps_stack.empty());
}

TEST_F(CharStringTest, OtherSubrsAboveThreeRunAsPostScript) {
    // Makes 0 to 12 valid, so 12 is the last that runs and 14 is refused.
    host.othersubr_count = 13;
    run("0 0 hsbw 5 6 2 12 callothersubr 0 14 callothersubr");
    EXPECT_EQ(host.othersubrs_run, (std::vector<int>{12}));
    EXPECT_TRUE(reported("Illegal call of unexistant othersubr: 14"));
    // Arguments move over from the top down: 6 first, then 5, which ends up on top.
    EXPECT_EQ(host.ps_stack, (std::vector<float>{6, 5}));
}

TEST_F(CharStringTest, PopFromAnEmptyPostScriptStackIsReported) {
    run("0 0 hsbw pop");
    EXPECT_TRUE(reported("Font-ERROR: Empty stack after OtherSubr"));
}

TEST_F(CharStringTest, SeacPlacesBaseAndAccentAndKeepsTheCompositeWidth) {
    host.standard[65] = Encrypt(Assemble("10 700 hsbw 0 0 rmoveto 100 0 rlineto closepath endchar"), 4);
    host.standard[194] = Encrypt(Assemble("40 300 hsbw 0 0 rmoveto 0 50 rlineto closepath endchar"), 4);
    // The accent's origin is 10 + 200 - 40 = 170: composite side bearing plus offset minus the
    // accent's side bearing. Its own hsbw then adds 40, giving x = 210. The widths 700 and 300 of
    // the parts must not replace 722.
    EXPECT_EQ(run("10 722 hsbw 40 200 600 65 194 seac"), "m 10 0 l 110 0 z m 210 600 l 210 650 z");
    EXPECT_EQ(width, 722);
}

TEST_F(CharStringTest, UnknownCodesAreReportedAndSkipped) {
    // 2 is an unknown one-byte command, 12 99 an unknown escape; the line after them must still
    // draw.
    run("0 0 hsbw #2 #12 #99 1 1 rlineto");
    EXPECT_TRUE(reported("WARNING: charpath unknown CS code: 2"));
    EXPECT_TRUE(reported("WARNING: charpath unknown CS ESC code: 99"));
    EXPECT_EQ(f.text(), "m 0 0 l 1 1");
}

// Hostile charstrings: each ends its glyph with a message, without a crash
// or a hang, and keeps what was drawn before.
TEST_F(CharStringTest, LimitsEndTheGlyph) {
    struct Case { const char* listing; const char* message; };
    std::string pushes = "0 0 hsbw 1 1 rlineto";
    for (int i = 0; i < 200; ++i) pushes += " 1";
    pushes += " 2 2 rlineto";
    // In turn: a subroutine calling itself, 200 pushed operands, 50 arguments claimed with three
    // present, and a seac whose component is itself a seac.
    const Case cases[] = {
        {"0 0 hsbw 1 1 rlineto 0 callsubr 2 2 rlineto", "subroutines nest too deep"},
        {pushes.c_str(), "more than 128 operands"},
        {"0 0 hsbw 1 1 rlineto 1 2 3 50 1 callothersubr 2 2 rlineto", "more arguments than operands"},
        {"0 0 hsbw 1 1 rlineto 0 0 0 66 66 seac 2 2 rlineto", "seac inside"},
    };
    host.subrs.push_back(Encrypt(Assemble("0 callsubr"), 4));
    host.standard[66] = Encrypt(Assemble("0 0 hsbw 0 0 0 65 65 seac"), 4);
    for (auto& c : cases) {
        // Cleared per case, so that a message from an earlier listing cannot satisfy this one.
        charstring_reports.clear();
        PathFixture fresh{256};
        host.run(fresh, Encrypt(Assemble(c.listing), 4));
        EXPECT_TRUE(reported(c.message)) << c.listing;
        EXPECT_EQ(fresh.text().substr(0, 11), "m 0 0 l 1 1") << c.listing;
        // A second line drawn after the failure would end at (3, 3), so its absence shows that the
        // glyph stopped there.
        EXPECT_EQ(fresh.text().find("l 3 3"), std::string::npos) << c.listing;
    }
}

TEST_F(CharStringTest, TruncatedNumberAtTheEndIsHarmless) {
    auto bytes = Assemble("0 0 hsbw 1 1 rlineto");
    // 255 announces four more bytes, but only one follows. With lenIV at -1 below, the appended
    // bytes are read as they stand.
    bytes.push_back(255);
    bytes.push_back(1);
    host.lenIV = -1;
    host.run(f, bytes);
    EXPECT_EQ(f.text(), "m 0 0 l 1 1");
}

TEST_F(CharStringTest, GlyphSpaceIsTheBuildersCtm) {
    f.ctm = Matrix{0.01f, 0, 0, 0.01f, 0, 0};
    // The glyph's origin is the current point, so x is 3 + 50 * 0.01 = 3.5, and the line rises by
    // 100 * 0.01 = 1.
    f.point[0] = 3;
    run("50 500 hsbw 0 100 rlineto");
    EXPECT_EQ(f.text(), "m 3.5 0 l 3.5 1");
}

}  // namespace
