// Type 1 charstrings into TrueType points, hints and glyph bytes.
#include <gtest/gtest.h>

#include <random>

#include "fontconv/truetype/t1_to_tt.h"
#include "ps/names.h"
#include "ps/tests/kernel_fixture.h"
#include "ps/vm.h"
#include "support/charstrings.h"
#include "support/font_files.h"

using namespace ttftest;

namespace {

// One converted point. In the expected lists flag 1 starts a contour, 2 is a later point on the
// outline and 0 is a quadratic control point.
struct Point {
    int flag, x, y;
    bool operator==(const Point& o) const { return flag == o.flag && x == o.x && y == o.y; }
};
std::ostream& operator<<(std::ostream& out, const Point& p) { return out << "(" << p.flag << " " << p.x << "," << p.y << ")"; }

// Runs small charstring programs through the converter and reads the outcome from the global
// TTConv. The arrays and dictionaries below reach the converter only through Begin, so a test that
// replaces one must call Begin again before Run.
class T1ToTt : public pstest::Kernel {
protected:
    void SetUp() override {
        pstest::Kernel::SetUp();
        Begin(0, true);
        font = TTF_NewFont();
    }
    void TearDown() override { TTF_FreeFont(font); }

    void Begin(float slant, bool hints) {
        TTF_BeginConversion(nullptr, charStrings, subrs, otherSubrs, encoding, 4, slant, hints);
    }
    // Leaves the glyph in TTConv, where Points reads it. Nothing is written to the font until
    // MakeTTF_Glyph is called.
    void Run(const std::string& program) {
        TTF_BeginGlyph();
        std::string bytes = Encipher(Assemble(program));
        TTF_CharPath(reinterpret_cast<const uint8_t*>(bytes.data()), int32_t(bytes.size()));
        TTF_EndGlyph();
    }
    std::vector<Point> Points() const {
        std::vector<Point> out;
        for (int32_t i = 0; i < TTConv.pointCount; ++i)
            out.push_back({TTConv.points[i].flag, TTConv.points[i].x, TTConv.points[i].y});
        return out;
    }
    // The glyph's instruction bytes as written into glyf.
    std::vector<uint8_t> Instructions() {
        // Reads from the start of glyf, so the answer is right only for the first glyph with an
        // outline in this font.
        MakeTTF_Glyph(font, TTConv.contourCount, TTConv.contourEnds, TTConv.points, int32_t(TTConv.advance));
        TTFTable* glyf = font->slots[TTF_SLOT_GLYF];
        // The glyph header takes 10 bytes and each contour end 2. With one contour the instruction
        // length is at 12 and the instructions start at 14.
        size_t at = 10 + 2 * size_t(TTConv.contourCount);
        size_t length = (size_t(glyf->body[at]) << 8) | glyf->body[at + 1];
        return std::vector<uint8_t>(glyf->body + at + 2, glyf->body + at + 2 + length);
    }

    TTFFont* font = nullptr;
    PSDict* charStrings = nullptr;
    PSObject subrs = PS_make_null(), otherSubrs = PS_make_null(), encoding = PS_make_null();
};

TEST_F(T1ToTt, QuarterCircleBecomesTwoQuadraticControlPoints) {
    Run("0 500 hsbw 0 0 rmoveto 0 55 45 45 55 0 rrcurveto closepath endchar");
    // The cubic has control points (0,55) and (45,100). Each quadratic control point lies three
    // quarters of the way from an end to its cubic neighbour: 0.75 * 55 = 41.25 gives 41, and 100
    // - 41.25 = 58.75 gives 59. The on-curve point between the two is implied, so it isn't stored.
    EXPECT_EQ(Points(), (std::vector<Point>{{1, 0, 0}, {0, 0, 41}, {0, 59, 100}, {2, 100, 100}}));
    EXPECT_EQ(TTConv.contourCount, 1);
    // A contour end is the index of its last point, not a count.
    EXPECT_EQ(TTConv.contourEnds[0], 3);
    EXPECT_EQ(TTConv.advance, 500);
}

TEST_F(T1ToTt, SideBearingMovesTheFirstPointAndContoursCloseAtEachMove) {
    Run("30 500 hsbw 0 0 rmoveto 100 0 rlineto 0 100 rlineto closepath 0 50 rmoveto 10 hlineto 10 vlineto endchar");
    // closepath leaves the current point at (130,100), so the second move lands on (130,150), not
    // at an offset from the contour's start. The second contour has no closepath and is still
    // ended by the end of the glyph.
    EXPECT_EQ(Points(), (std::vector<Point>{{1, 30, 0}, {2, 130, 0}, {2, 130, 100}, {1, 130, 150}, {2, 140, 150}, {2, 140, 160}}));
    EXPECT_EQ(TTConv.contourCount, 2);
    EXPECT_EQ(TTConv.contourEnds[0], 2);
    EXPECT_EQ(TTConv.contourEnds[1], 5);
}

TEST_F(T1ToTt, FlexBecomesOneStraightSegment) {
    pstest::MessageCapture messages;
    Run("0 500 hsbw 0 0 rmoveto 0 1 callothersubr "
        "10 0 rmoveto 0 2 callothersubr 10 5 rmoveto 0 2 callothersubr 10 0 rmoveto 0 2 callothersubr "
        "10 -5 rmoveto 0 2 callothersubr 10 -5 rmoveto 0 2 callothersubr 10 0 rmoveto 0 2 callothersubr "
        "10 5 rmoveto 0 2 callothersubr 50 70 0 3 0 callothersubr pop pop setcurrentpoint endchar");
    // The seven moves add up to 70 in x and 0 in y, so only the end point of the flex remains and
    // the bulge of 5 units is dropped.
    EXPECT_EQ(Points(), (std::vector<Point>{{1, 0, 0}, {2, 70, 0}}));
    // The two pops must hand back 70 and 0, or setcurrentpoint would report a mismatch. The check
    // below shows that no operand is left on the interpreter's stack.
    EXPECT_FALSE(messages.contains("Non-matched"));
    EXPECT_EQ(PS_ocount, 0);
}

struct ZoneCase {
    int dy;
    bool snapped;  // MIAP to the zone's flat height
};

// The top zone runs from 430 to 440 and the fuzz of 1 widens it. The stem starts at 400, so its
// upper edge is at 440, 441 or 442, and only the last falls outside.
TEST_F(T1ToTt, StemEdgeWithinBlueFuzzSnapsToTheTopZone) {
    const int32_t blues[] = {-20, 0, 430, 440};
    for (ZoneCase c : {ZoneCase{40, true}, ZoneCase{41, true}, ZoneCase{42, false}}) {
        Begin(0, true);
        TTF_SetZones(blues, 4, nullptr, 0, 1);
        Run("0 500 hsbw 400 " + std::to_string(c.dy) + " hstem 0 400 rmoveto 100 0 rlineto 0 " + std::to_string(c.dy) +
            " rlineto -100 0 rlineto endchar");
        std::vector<uint8_t> code = Instructions();
        // Push point 2, push the index of control value 430, then MIAP. Point 2 is the first point
        // drawn on the upper edge.
        const std::vector<uint8_t> miap = {0xB0, 2, 0xB0, uint8_t(TTF_CVTIndex(430)), 0x3F};
        bool hasMiap = std::search(code.begin(), code.end(), miap.begin(), miap.end()) != code.end();
        EXPECT_EQ(hasMiap, c.snapped) << c.dy;
        EXPECT_EQ(code.front(), 0x00) << c.dy;  // SVTCA[y]
        EXPECT_EQ(code.back(), 0x31) << c.dy;   // IUP[x]
        // Instructions looks at the first glyph of the font, so each case needs a fresh one.
        TTF_FreeFont(font);
        font = TTF_NewFont();
    }
}

TEST_F(T1ToTt, FullHintProgramOfASnappedStem) {
    const int32_t blues[] = {-20, 0, 430, 440};
    TTF_SetZones(blues, 4, nullptr, 0, 1);
    Run("0 500 hsbw 400 41 hstem 0 400 rmoveto 100 0 rlineto 0 41 rlineto -100 0 rlineto endchar");
    // Stem {441, -41} tied to cvt 0 (430): points 2 and 3 lie on its first
    // edge, points 0 and 1 on the edge 41 below.
    EXPECT_EQ(Instructions(), (std::vector<uint8_t>{0x00, 0xB0, 2, 0xB0, 0, 0x3F, 0xB0, 3, 0x3C, 0xB0, 0, 0xB0, 1, 0xFD,
                                                    0xB0, 1, 0x3C, 0x30, 0x31}));
    // The stem width keeps its sign: it is measured from the snapped edge at 441 down to 400.
    EXPECT_EQ(TTConv.cvtValues[1], -41);
}

TEST_F(T1ToTt, HintReplacementRetiresEarlierStems) {
    subrs = PS_newarray(6);
    // Subroutine 5 declares the new stem. In the program below, OtherSubr 3 takes the number 5 as
    // its argument, pop brings it back and callsubr runs it.
    subrs.value.array[5] = StringObject(Encipher(Assemble("200 20 hstem return")));
    Begin(0, true);
    Run("0 500 hsbw 0 50 hstem 0 0 rmoveto 5 1 3 callothersubr pop callsubr 100 0 rlineto 0 200 rlineto endchar");
    ASSERT_EQ(TTConv.pointCount, 3);
    // Stem numbers run on through the glyph: the stem at 0 is number 0 and the one from the
    // subroutine is number 1. A point is matched against the stems in force when it is drawn, so
    // point 0 keeps its link after the replacement.
    EXPECT_EQ(TTConv.points[0].yStem, 0);
    EXPECT_EQ(TTConv.points[1].yStem, -1);  // y 0 matched only the retired stem
    EXPECT_EQ(TTConv.points[2].yStem, 1);
}

TEST_F(T1ToTt, SlantedFontShiftsXAndKeepsNoVerticalStems) {
    Begin(0.25f, true);
    Run("0 500 hsbw 0 40 vstem 0 100 rmoveto 0 100 rlineto endchar");
    // The slant adds a quarter of y to x: y 100 gives 25 and y 200 gives 50. An upright edge is
    // then no longer vertical, so the vstem can't be used.
    EXPECT_EQ(Points(), (std::vector<Point>{{1, 25, 100}, {2, 50, 200}}));
    EXPECT_EQ(TTConv.points[0].xStem, -1);
    Begin(0, true);
    Run("0 500 hsbw 0 40 vstem 0 100 rmoveto 40 0 rlineto endchar");
    EXPECT_EQ(TTConv.points[0].xStem, 0);
    // The point at x 40 lies on the far edge of stem 0, which is marked by adding 512 to the stem
    // number. The point at x 0 is on the near edge and has the plain number.
    EXPECT_EQ(TTConv.points[1].xStem, 512);
}

TEST_F(T1ToTt, HintsOffGiveTheSingleInstructionROFF) {
    Begin(0, false);
    Run("0 500 hsbw 0 50 hstem 0 0 rmoveto 100 0 rlineto 0 50 rlineto endchar");
    MakeTTF_Glyph(font, TTConv.contourCount, TTConv.contourEnds, TTConv.points, 500);
    TTFTable* glyf = font->slots[TTF_SLOT_GLYF];
    // Offset 12 is the 10-byte header plus the end point of the single contour. The three bytes
    // are the instruction length, 1, and the instruction itself.
    const uint8_t* at = glyf->body + 12;
    EXPECT_EQ(std::vector<uint8_t>(at, at + 3), (std::vector<uint8_t>{0x00, 0x01, 0x7A}));
}

TEST_F(T1ToTt, GlyphBytesLocaAndMetrics) {
    Begin(0, false);
    // A glyph with a width and no path, as a space has. It still takes an index, a loca entry and
    // a metric.
    Run("0 700 hsbw");
    EXPECT_EQ(MakeTTF_Glyph(font, TTConv.contourCount, TTConv.contourEnds, TTConv.points, 700), 0);
    Run("20 600 hsbw 0 0 rmoveto 100 0 rlineto 0 -50 rlineto endchar");
    EXPECT_EQ(MakeTTF_Glyph(font, TTConv.contourCount, TTConv.contourEnds, TTConv.points, 600), 1);
    TTFTable* glyf = font->slots[TTF_SLOT_GLYF];
    TTFTable* loca = font->slots[TTF_SLOT_LOCA];
    TTFTable* hmtx = font->slots[TTF_SLOT_HMTX];
    std::vector<uint8_t> g(glyf->body, glyf->body + glyf->length);
    std::vector<uint8_t> l(loca->body, loca->body + loca->length);
    std::vector<uint8_t> h(hmtx->body, hmtx->body + hmtx->length);
    EXPECT_EQ(l, (std::vector<uint8_t>{0, 0, 0, 0, 0, 0, 0, 0}));  // the empty glyph takes no bytes
    // Each glyph has its advance and then its left side bearing: 0x02BC is 700 and 0x0258 is 600.
    // The second bearing, 20, is the glyph's xMin.
    EXPECT_EQ(h, (std::vector<uint8_t>{0x02, 0xBC, 0, 0, 0x02, 0x58, 0, 20}));
    // The points are (20,0), (120,0) and (120,-50). The box is therefore 20, -50, 120, 0, and each
    // coordinate is stored as the difference from the point before, with 0xFFCE for -50.
    const std::vector<uint8_t> expected = {0, 1, 0, 20, 0xFF, 0xCE, 0, 120, 0, 0,  // contours, box
                                           0, 2, 0, 1, 0x7A,                       // end point, ROFF
                                           1, 1, 1,                                // flags
                                           0, 20, 0, 100, 0, 0,                    // x deltas
                                           0, 0, 0, 0, 0xFF, 0xCE};                // y deltas
    EXPECT_EQ(g, expected);
    EXPECT_EQ(TTConv.maxPoints, 4);
    EXPECT_EQ(TTConv.maxContours, 1);
    EXPECT_EQ(TTConv.xMin, 0);  // the empty glyph counts with a zero box
    EXPECT_EQ(TTConv.yMin, -50);
    EXPECT_EQ(TTConv.xMax, 120);
}

TEST_F(T1ToTt, SeacPlacesTheAccentFromTheSideBearing) {
    charStrings = PS_newdict(4);
    PS_def(charStrings, PS_intern("A", 1), StringObject(Encipher(Assemble("5 600 hsbw 0 0 rmoveto 10 0 rlineto endchar"))));
    PS_def(charStrings, PS_intern("acute", 1), StringObject(Encipher(Assemble("2 300 hsbw 0 0 rmoveto 0 10 rlineto endchar"))));
    encoding = PS_newarray(256);
    // Every code starts as .notdef so that only the codes set below name a character. Code 195
    // stays .notdef, which the second program relies on.
    for (int i = 0; i < 256; ++i) encoding.value.array[i] = PS_make_name(PS_intern(".notdef", 1), false);
    encoding.value.array[65] = PS_make_name(PS_intern("A", 1), false);
    encoding.value.array[194] = PS_make_name(PS_intern("acute", 1), false);
    encoding.value.array[66] = PS_make_name(PS_intern("B", 1), false);  // a code whose glyph the font lacks
    Begin(0, true);
    Run("10 700 hsbw 0 200 500 65 194 seac");
    // The base letter keeps its own side bearing of 5, not the 10 of the composite. The accent's
    // origin is 10 + 200 - 0 = 210, and its own bearing of 2 puts it at 212.
    EXPECT_EQ(Points(), (std::vector<Point>{{1, 5, 0}, {2, 15, 0}, {1, 212, 500}, {2, 212, 510}}));
    EXPECT_EQ(TTConv.contourCount, 2);
    // The width comes from the composite's hsbw, not from the 600 and 300 of its parts.
    EXPECT_EQ(TTConv.advance, 700);
    pstest::MessageCapture messages;
    // The two codes fail in different ways: 195 has no character in the encoding, while 66 names
    // B, for which there is no charstring.
    Run("10 700 hsbw 0 200 500 66 195 seac");
    EXPECT_TRUE(messages.contains("ERROR MakeTTF: No character 195 in Standard encoding"));
    EXPECT_TRUE(messages.contains("ERROR MakeTTF: No seac refered character B in font"));
}

struct FaultCase {
    const char* program;
    const char* message;
};

TEST_F(T1ToTt, FaultsAreReportedAndTheGlyphGoesOn) {
    const FaultCase cases[] = {
        {"0 500 hsbw 99 callsubr 0 0 rmoveto endchar", "Illegal call of unexistant subroutine: 99"},
        {"0 500 hsbw 0 7 callothersubr 0 0 rmoveto endchar", "Illegal call of unexistant othersubr: 7"},
        {"0 500 hsbw 0 0 rmoveto 1 2 setcurrentpoint endchar", "Font-WARNING: Non-matched `setcurrentpoint' 1,2 != 0,0"},
        {"0 500 hsbw pop 0 0 rmoveto endchar", "Font-ERROR: Empty stack after OtherSubr"},
    };
    for (const FaultCase& c : cases) {
        pstest::MessageCapture messages;
        std::string program = c.program;
        Run(program);
        EXPECT_TRUE(messages.contains(c.message)) << c.program;
        // Each program holds one rmoveto, so a single point shows that the fault neither lost the
        // path nor added to it.
        EXPECT_EQ(TTConv.pointCount, 1) << c.program;
    }
    // Codes no command has, plain and escaped.
    pstest::MessageCapture messages;
    std::vector<uint8_t> unknown = Assemble("0 500 hsbw");
    // Byte 12 is the escape prefix, so 99 is read as the second byte of a two-byte command, while
    // 16 stands alone. They are appended as raw bytes before enciphering.
    for (uint8_t b : {16, 12, 99}) unknown.push_back(b);
    std::string bytes = Encipher(unknown);
    TTF_BeginGlyph();
    TTF_CharPath(reinterpret_cast<const uint8_t*>(bytes.data()), int32_t(bytes.size()));
    EXPECT_TRUE(messages.contains("WARNING: charpath unknown CS code: 16"));
    EXPECT_TRUE(messages.contains("WARNING: charpath unknown CS ESC code: 99"));
}

// OtherSubrs past 3 are PostScript procedures: the arguments reach them
// on the interpreter's stack and pop brings their results back.
TEST_F(T1ToTt, OtherSubrProcedureRunsInTheInterpreter) {
    otherSubrs = PS_newarray(6);
    for (int i = 0; i < 6; ++i) otherSubrs.value.array[i] = pstest::Proc({});
    // The procedure computes 50 - 20 = 30, which pop returns as the x of the move. With the
    // arguments in the other order the point would be at -30.
    otherSubrs.value.array[4] = pstest::Proc({pstest::X("sub")});
    // Called below with no arguments, so its first pop already finds the stack empty. The error is
    // reported and the glyph still gets its point.
    otherSubrs.value.array[5] = pstest::Proc({pstest::X("pop"), pstest::X("pop")});
    Begin(0, true);
    Run("0 500 hsbw 20 50 2 4 callothersubr pop 0 rmoveto endchar");  // the procedure sees 50 20
    EXPECT_EQ(Points(), (std::vector<Point>{{1, 30, 0}}));
    pstest::MessageCapture messages;
    Run("0 500 hsbw 0 5 callothersubr 0 0 rmoveto endchar");
    EXPECT_TRUE(messages.contains("Font-ERROR: OtherSubrs[5]: stackunderflow"));
    EXPECT_EQ(TTConv.pointCount, 1);
}

TEST_F(T1ToTt, SelfCallingSubroutineEndsTheGlyph) {
    subrs = PS_newarray(1);
    // Each level draws one line before it calls itself, so the number of points shows how deep the
    // calls went.
    subrs.value.array[0] = StringObject(Encipher(Assemble("0 10 rlineto 0 callsubr")));
    Begin(0, true);
    pstest::MessageCapture messages;
    Run("0 500 hsbw 0 0 rmoveto 0 callsubr endchar");
    EXPECT_TRUE(messages.contains("subroutines nested too deep"));
    // One point comes from the rmoveto and one from each subroutine level that ran, which is one
    // less than TT_MAX_NESTING.
    EXPECT_EQ(TTConv.pointCount, 1 + TT_MAX_NESTING - 1);
}

// Random bytes as charstrings (deciphered or not): every command and
// operand path runs on garbage without reading past the bytes.
TEST_F(T1ToTt, GarbageCharstringsNeverCrash) {
    // Three valid subroutines give a random callsubr something to run, besides the many numbers
    // that are out of range.
    subrs = PS_newarray(3);
    for (int i = 0; i < 3; ++i) subrs.value.array[i] = StringObject(Encipher(Assemble("0 10 rlineto return")));
    // The fixed seed repeats the same bytes in each run, so a failure can be reproduced.
    std::mt19937 random(7);
    pstest::MessageCapture quiet;
    for (int round = 0; round < 3000; ++round) {
        Begin(0, round % 2 == 0);
        // Set after Begin, which is handed 4. With -1 the bytes are taken as plain charstring
        // code. The periods 2 and 3 combine, so both settings meet hints on and off within six
        // rounds.
        TTConv.lenIV = round % 3 == 0 ? -1 : 4;
        // Lengths run from 0 to 63, so empty charstrings are tried too.
        std::vector<uint8_t> bytes(random() % 64);
        for (uint8_t& b : bytes) b = uint8_t(random());
        TTF_BeginGlyph();
        TTF_CharPath(bytes.data(), int32_t(bytes.size()));
        TTF_EndGlyph();
        MakeTTF_Glyph(font, TTConv.contourCount, TTConv.contourEnds, TTConv.points, int32_t(TTConv.advance));
        // Garbage can leave operands on the interpreter's stack. Without this they would pile up
        // from round to round.
        PS_ocount = 0;
    }
}

TEST_F(T1ToTt, PointTableFullDropsTheRestWithOneMessage) {
    std::string program = "0 500 hsbw 0 0 rmoveto";
    for (int i = 0; i < 3000; ++i) program += " 1 0 rlineto";
    pstest::MessageCapture messages;
    Run(program + " endchar");
    // The program asks for 3001 points, and the converter stops four short of the table size.
    EXPECT_EQ(TTConv.pointCount, TT_MAX_POINTS - 4);
    int count = 0;
    // Each matching line adds 1. Every dropped point could have brought a message of its own, and
    // just one is wanted.
    for (const std::string& line : messages.lines()) count += line.find("Too many path points") != std::string::npos;
    EXPECT_EQ(count, 1);
}

TEST_F(T1ToTt, ControlValuesAreSharedAndCapped) {
    // Indices are given out in order of first use, and asking for 430 again returns its old index
    // instead of a second entry.
    EXPECT_EQ(TTF_CVTIndex(430), 0);
    EXPECT_EQ(TTF_CVTIndex(-41), 1);
    EXPECT_EQ(TTF_CVTIndex(430), 0);
    // Each value from 1000 up is new, so every call adds an entry until the table is full.
    for (int v = 1000; TTConv.cvtCount < TT_MAX_CVT; ++v) TTF_CVTIndex(v);
    pstest::MessageCapture messages;
    // A full table can't take -5, so the call returns an existing entry: index 1 holds -41, the
    // closest value there is.
    EXPECT_EQ(TTF_CVTIndex(-5), 1);
    EXPECT_TRUE(messages.contains("TTEncode-ERROR CVT table overfull"));
}

TEST_F(T1ToTt, PushesUseWordsFrom256) {
    // No glyph has been written in this test, so the glyf table that the pushes go to has to be
    // created first.
    TTF_SlotTable(font, TTF_SLOT_GLYF, TTF_Tag("glyf"));
    TTF_PushValue(font, 255);
    TTF_PushValue(font, 256);
    TTFTable* glyf = font->slots[TTF_SLOT_GLYF];
    // 255 still fits the one-byte push. 256 needs the word form, with its high byte first.
    EXPECT_EQ(std::vector<uint8_t>(glyf->body, glyf->body + glyf->length),
              (std::vector<uint8_t>{0xB0, 0xFF, 0xB8, 0x01, 0x00}));
}

}  // namespace
