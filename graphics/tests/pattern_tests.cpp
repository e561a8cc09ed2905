// Tiling patterns in fill: which cells PaintProc runs for, the colour of
// uncoloured patterns, and the pattern dictionaries a fill refuses.
#include <gtest/gtest.h>

#include <string>

#include "graphics/tests/graphics_kernel.h"
#include "ps/errors.h"
#include "ps/opstack.h"

using namespace gtest_graphics;

namespace {

// makepattern as a prolog defines it: the pattern keeps the graphics
// state of its making, under its matrix, as its Implementation. The
// default matrix makes user space and device space the same here.
const char* const STAND_INS =
    "/makepattern { gsave concat dup length 1 add dict copy dup /Implementation gstate put grestore } def "
    "/box { /y1 exch def /x1 exch def /y0 exch def /x0 exch def "
    "  newpath x0 y0 moveto x1 y0 lineto x1 y1 lineto x0 y1 lineto closepath } def "
    "/runs 0 def ";

// A pattern P of 10 by 10 cells, made current; `change` runs on P after
// the colour is set (the colour operators check the dictionary then).
std::string tiling(const std::string& change, const std::string& steps = "/XStep 10 /YStep 10") {
    // PaintProc finds the pattern dictionary on the stack and pops it. It then adds one to runs,
    // which counts the cells painted, and fills a small triangle that shows in the driver's log
    // where the cell lies.
    return "<< /PatternType 1 /PaintType 1 /TilingType 1 /BBox [0 0 10 10] " + steps +
           " /PaintProc { pop /runs runs 1 add def 0 0 moveto 1 0 lineto 0 1 lineto closepath fill } "
           " >> matrix makepattern /P exch def [/Pattern] setcolorspace P setcolor " + change + " ";
}

class TilingPattern : public GraphicsKernel {
protected:
    // The base class comes first because the definitions need a running interpreter; they are made
    // anew for each test.
    void SetUp() override {
        GraphicsKernel::SetUp();
        ASSERT_EQ(RunPS(STAND_INS), 0);
    }
    // The operands are cleared before and after, so neither what a test left behind nor this
    // reading mixes with the next check. An empty stack gives -1, which no count can equal.
    int Runs() {
        PS_ocount = 0;
        EXPECT_EQ(RunPS("runs"), 0);
        const std::vector<double> n = StackNumbers();
        PS_ocount = 0;
        return n.empty() ? -1 : static_cast<int>(n.back());
    }
};

// Steps vary while the cell's BBox stays 10 by 10, so a step of 20 leaves gaps between the cells.
struct CellCase {
    const char* box;  // x0 y0 x1 y1 of the filled path
    const char* steps;
    int runs;
};

class TilingCells : public TilingPattern, public ::testing::WithParamInterface<CellCase> {};

// The count is set to zero after the pattern is made and chosen, so only cells painted by this
// fill are counted.
TEST_P(TilingCells, PaintProcRunsForEveryCellTheBoxReaches) {
    const CellCase& c = GetParam();
    ASSERT_EQ(RunPS((tiling("", c.steps) + "/runs 0 def " + c.box + " box fill").c_str()), 0) << LastErrorName();
    EXPECT_EQ(Runs(), c.runs);
}

// A box from 1 to 12 touches cells 0 and 1 on an axis: two runs when only x is that wide, 2 * 2 =
// 4 when both are. With an x step of 20 the columns start at 0, 20 and 40, and a box to 41 just
// reaches the third.
INSTANTIATE_TEST_SUITE_P(Boxes, TilingCells,
                         ::testing::Values(CellCase{"1 1 9 9", "/XStep 10 /YStep 10", 1},
                                           CellCase{"1 1 12 9", "/XStep 10 /YStep 10", 2},
                                           CellCase{"1 1 12 12", "/XStep 10 /YStep 10", 4},
                                           CellCase{"25 35 29 39", "/XStep 10 /YStep 10", 1},
                                           CellCase{"-9 -9 -1 -1", "/XStep 10 /YStep 10", 1},
                                           // A negative step tiles the same cells.
                                           CellCase{"1 1 12 12", "/XStep -10 /YStep -10", 4},
                                           CellCase{"1 1 41 9", "/XStep 20 /YStep 10", 3}));

TEST_F(TilingPattern, CellsAreDrawnInPatternSpaceWithinThePath) {
    UseRecorder();
    ASSERT_EQ(RunPS((tiling("") + "1 1 12 9 box fill").c_str()), 0) << LastErrorName();
    const std::string log = RecordingDriver_Text();
    // The path becomes the clip, then one small triangle per cell, the
    // second one cell to the right.
    EXPECT_NE(log.find("Clip"), std::string::npos) << log;
    // Device y points down, so the triangle's corner 0 1 is logged as 0 -1.
    EXPECT_NE(log.find("m 0 0 l 1 0 l 0 -1 z"), std::string::npos) << log;
    EXPECT_NE(log.find("m 10 0 l 11 0 l 10 -1 z"), std::string::npos) << log;
}

// PaintType 2 means that PaintProc sets no colour of its own: the three numbers given to setcolor
// before the pattern are the green it must paint with.
TEST_F(TilingPattern, UncolouredPatternPaintsInTheColourGivenWithIt) {
    UseRecorder();
    ASSERT_EQ(RunPS("<< /PatternType 1 /PaintType 2 /TilingType 1 /BBox [0 0 10 10] /XStep 10 /YStep 10 "
                    "   /PaintProc { pop 0 0 moveto 1 0 lineto 0 1 lineto closepath fill } >> "
                    "matrix makepattern /U exch def "
                    "[/Pattern /DeviceRGB] setcolorspace 0 1 0 U setcolor "
                    "1 1 9 9 box fill"),
              0)
        << LastErrorName();
    const std::vector<std::string>& log = RecordingDriver_Log();
    std::string colour_at_fill;
    // The last SetColor before the first Fill is the colour in force when the cell was painted;
    // later ones may only restore the old colour. Here rfind with position 0 tests whether the
    // line starts with the word.
    for (const std::string& line : log) {
        if (line.rfind("SetColor ", 0) == 0) colour_at_fill = line;
        if (line.rfind("Fill ", 0) == 0) break;
    }
    EXPECT_EQ(colour_at_fill, "SetColor 0x00ff00") << RecordingDriver_Text();
}

// XStep is absent, which setcolor accepts, so the error appears only at the fill. The two gsaves
// make the depth differ from its starting value, so an unwinding that goes too far would show.
TEST_F(TilingPattern, MissingStepFailsAndKeepsTheGsaveDepth) {
    ASSERT_EQ(RunPS("<< /PatternType 1 /PaintType 1 /TilingType 1 /BBox [0 0 10 10] /YStep 10 "
                    "   /PaintProc { pop } >> matrix makepattern /P exch def [/Pattern] setcolorspace P setcolor "
                    "gsave gsave"),
              0);
    const int depth = PS_Graphics.depth;
    EXPECT_EQ(RunPS("1 1 9 9 box fill"), PSE_undefinedresult);
    EXPECT_EQ(PS_Graphics.depth, depth);
    EXPECT_TRUE(MessagesContain("fill ERROR: Missing required keyword in pattern dictionary"));
}

// A pattern can be spoiled in two ways: steps are part of it from its making, while change alters
// P after setcolor has accepted it, so that the fill is the one to find the fault.
struct RefusalCase {
    const char* change;  // spoils the good pattern P
    const char* steps;
    const char* error;
    const char* message;  // or ""
};

// Each refusal must happen before the first cell: no run of PaintProc and no gsave left open.
class TilingRefusals : public TilingPattern, public ::testing::WithParamInterface<RefusalCase> {};

TEST_P(TilingRefusals, FillFailsWithoutPainting) {
    const RefusalCase& c = GetParam();
    ASSERT_EQ(RunPS((tiling(c.change, c.steps) + "/runs 0 def").c_str()), 0) << LastErrorName();
    const int depth = PS_Graphics.depth;
    // The box spans many cells, so painting before the refusal would show in the count. The result
    // is not compared here; the error name is, and it is read before Runs() starts another
    // program.
    RunPS("1 1 500 500 box fill");
    EXPECT_EQ(LastErrorName(), c.error);
    EXPECT_EQ(Runs(), 0);
    EXPECT_EQ(PS_Graphics.depth, depth);
    if (*c.message) {
        EXPECT_TRUE(MessagesContain(c.message)) << c.message;
    }
}

// With steps of 0.0001 the 499 units of the box hold about 5 million cells on each axis, some
// 2.5e13 in all, so the number has to be judged before the loop starts. The other cases have a
// zero step, a string for a step, a number for Implementation and a BBox of three numbers.
INSTANTIATE_TEST_SUITE_P(
    Dictionaries, TilingRefusals,
    ::testing::Values(RefusalCase{"", "/XStep 0 /YStep 10", "rangecheck", ""},
                      RefusalCase{"", "/XStep 10 /YStep 0", "rangecheck", ""},
                      // A step of a hair's breadth would run PaintProc for ever.
                      RefusalCase{"", "/XStep 0.0001 /YStep 0.0001", "limitcheck", "fill ERROR: Too many tiles"},
                      RefusalCase{"", "/XStep (10) /YStep 10", "undefinedresult", "Bad object type in pattern dictionary"},
                      RefusalCase{"P /Implementation 5 put", "/XStep 10 /YStep 10", "undefinedresult",
                                  "Bad object type in pattern dictionary"},
                      RefusalCase{"P /BBox [0 0 10] put", "/XStep 10 /YStep 10", "undefinedresult",
                                  "Bad object type in pattern dictionary"}));

// PaintProc fails with two gsaves open, and the box covers several cells. The fill still returns
// 0, and the depth must come back to what it was, or each failed cell would leave two levels
// behind.
TEST_F(TilingPattern, ErrorInPaintProcIsReportedAndTheFillStands) {
    ASSERT_EQ(RunPS("<< /PatternType 1 /PaintType 1 /TilingType 1 /BBox [0 0 10 10] /XStep 10 /YStep 10 "
                    "   /PaintProc { pop gsave gsave nosuchname } >> matrix makepattern /P exch def "
                    "[/Pattern] setcolorspace P setcolor"),
              0);
    const int depth = PS_Graphics.depth;
    EXPECT_EQ(RunPS("1 1 30 30 box fill"), 0);
    EXPECT_EQ(PS_Graphics.depth, depth);
}

// The type is changed after setcolor, so the fill meets it first. A type it does not know is
// logged and the path is painted as an ordinary fill, with success as the result.
TEST_F(TilingPattern, UnknownPatternTypeFillsPlainly) {
    UseRecorder();
    ASSERT_EQ(RunPS((tiling("P /PatternType 3 put") + "1 1 9 9 box fill").c_str()), 0) << LastErrorName();
    EXPECT_TRUE(MessagesContain("fill ERROR: Unknown Dictionary instead of Pattern"));
    EXPECT_NE(RecordingDriver_Text().find("Fill "), std::string::npos);
}

// Unlike an unknown type, an absent one is an error: there is no plain fill to fall back on.
TEST_F(TilingPattern, PatternWithoutTypeIsRefused) {
    ASSERT_EQ(RunPS(tiling("P /PatternType undef").c_str()), 0);
    EXPECT_EQ(RunPS("1 1 9 9 box fill"), PSE_undefinedresult);
}

}  // namespace
