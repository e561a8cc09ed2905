/*
 * Drives the graphics state operators with PostScript text and checks the operand stack, the
 * interpreter's own state structures and the recording driver's log. Many tests run several texts
 * in a row, as interpreter state carries over from one RunPS to the next within a test. Driver
 * calls appear only after UseRecorder, since the fixture starts each test without a driver. Tests
 * that change state the fixture does not reset put it back themselves.
 */
#include <gtest/gtest.h>

#include "graphics/bbox_tracker.h"
#include "graphics/tests/graphics_kernel.h"
#include "ps/errors.h"
#include "ps/opstack.h"
#include "ps/vm.h"

using namespace gtest_graphics;

namespace {

class GStateOps : public GraphicsKernel {};

TEST_F(GStateOps, ThirtyTwoGsavesThenLimitcheck) {
    for (int i = 0; i < 32; ++i) ASSERT_EQ(RunPS("gsave"), 0) << i;
    // The 33rd gsave fails without changing the depth, so the 32 saved states stay usable.
    EXPECT_EQ(RunPS("gsave"), PSE_limitcheck);
    EXPECT_EQ(PS_Graphics.depth, 32);
    ASSERT_EQ(RunPS("grestoreall"), 0);
    EXPECT_EQ(PS_Graphics.depth, 0);
    EXPECT_EQ(RunPS("grestore"), 0);  // refused silently
}

TEST_F(GStateOps, GrestoreBringsTheSavedStateBack) {
    ASSERT_EQ(RunPS("3 setlinewidth 1 setlinecap [2 1] 0.5 setdash gsave 7 setlinewidth 0 setlinecap [] 0 setdash "
                  "grestore currentlinewidth currentlinecap currentdash"),
              0);
    EXPECT_EQ(Stack(), "3 1 [array] 0.5");
    // Stack() prints any literal array as [array], so the count is what shows that the two-element
    // dash came back instead of the empty one.
    EXPECT_EQ(PS_GState.dash_count, 2);
}

TEST_F(GStateOps, MovetoInsideGsaveDoesNotLeakOut) {
    ASSERT_EQ(RunPS("10 20 moveto gsave 30 40 moveto grestore currentpoint"), 0);
    EXPECT_EQ(Stack(), "10 20");
    ASSERT_EQ(PS_GState.path.count, 1);
    // Path elements are stored in device space, where y runs the other way: user 20 is kept as
    // -20.
    EXPECT_EQ(PS_GState.path.elements[0].y, -20);
}

TEST_F(GStateOps, SaveGsaveGrestoreKeepsTheSaveLevelRecord) {
    ASSERT_EQ(RunPS("2 setlinewidth save grestore"), 0);  // directly after save: nothing
    EXPECT_EQ(PS_Graphics.depth, 1);
    // The grestore brings back line width 2 yet leaves the record on the stack, hence a depth of 2
    // and not 1.
    ASSERT_EQ(RunPS("gsave 5 setlinewidth grestore currentlinewidth"), 0);
    EXPECT_EQ(Stack(), "-savetype- 2");
    EXPECT_EQ(PS_Graphics.depth, 2);
    EXPECT_TRUE(MessagesContain("WARNING: keep on stack top level gsave made with 'save' ... "));
    // restore closes the streams opened after the save, this run's text
    // among them: what follows runs separately.
    ASSERT_EQ(RunPS("pop 7 setlinewidth restore"), 0);
    EXPECT_EQ(PS_Graphics.depth, 0);
    ASSERT_EQ(RunPS("currentlinewidth"), 0);
    EXPECT_EQ(Stack(), "2");
}

TEST_F(GStateOps, RestoreBringsBackTheStateOfTheSave) {
    UseRecorder();
    ASSERT_EQ(RunPS("0 0 moveto save 1 0 0 setrgbcolor 9 setlinewidth 5 5 lineto restore"), 0);
    ASSERT_EQ(RunPS("currentlinewidth"), 0);
    EXPECT_EQ(Stack(), "1");
    EXPECT_EQ(PS_GState.path.count, 1);
    // The restore has to tell the driver about the old colour too, so black is the last call after
    // the red set inside the save.
    EXPECT_EQ(RecordingDriver_Log().back(), "SetColor 0x000000");
}

TEST_F(GStateOps, RestoreAfterGrestoreallReportsUnderflow) {
    ASSERT_EQ(RunPS("gsave"), 0);
    PSGraph_SaveHook(0);
    ASSERT_EQ(VM_Save(&PS_LocalVM), 0);
    ASSERT_EQ(VM_Restore(&PS_LocalVM, 0), 1);
    // Empties the gsave stack by hand between the two hooks, so that the restore hook finds no
    // record to go back to.
    PS_Graphics.depth = 0;
    PSGraph_RestoreHook(0);
    EXPECT_TRUE(MessagesContain("WARNING: PS_restore, PS_grestore is ignored, because gsave stack underflow"));
}

TEST_F(GStateOps, WithoutADriverNothingIsCalled) {
    // A driver that is made but never made current; the log must stay empty in spite of the
    // painting.
    DeviceDriver idle = RecordingDriver_Make();
    (void)idle;
    RecordingDriver_Clear();
    ASSERT_EQ(RunPS("gsave 1 0 0 setrgbcolor 0 0 moveto 10 0 lineto 10 10 lineto clip stroke grestore"), 0);
    EXPECT_EQ(RecordingDriver_Text(), "");
    EXPECT_EQ(PS_GState.rgb[0], 0);
}

TEST_F(GStateOps, WithADriverTheCallsAreLogged) {
    UseRecorder();
    ASSERT_EQ(RunPS("gsave 1 0.5 0 setrgbcolor 0 0 moveto 10 0 lineto 10 10 lineto clip 2 setlinewidth stroke "
                  "grestore"),
              0);
    // Red sits in the low byte of a colour: 1 0.5 0 gives ff, 80 and 00, logged as 0x0080ff. The
    // clip call carries a closing mark as its fourth element, while the path lives on unmarked for
    // the stroke. The last two lines come from grestore, which sends the saved colour and the
    // empty clip again.
    EXPECT_EQ(RecordingDriver_Text(),
              "SetColor 0x0080ff\n"
              "Clip 4 rule 5: m 0 0 l 10 0 l 10 -10 clip5\n"
              "Stroke 3: m 0 0 l 10 0 l 10 -10\n"
              "SetColor 0x000000\n"
              "Clip 0 rule 0");
}

// The operator means what PostScript's does: the state goes back to its
// defaults and the gsave stack stays, so the grestore after it (pgf's
// patterns run "gsave initgraphics ... grestore" mid-page) brings the
// page's state back. Emptying the stack is for the start of a page.
TEST_F(GStateOps, InitgraphicsResetsTheStateAndKeepsTheGsaveStack) {
    UseRecorder();
    ASSERT_EQ(RunPS("1 0 0 setrgbcolor 5 setlinewidth 2 2 scale gsave gsave 7 setlinewidth initgraphics "
                    "currentlinewidth currentrgbcolor grestore currentlinewidth 1 0 dtransform pop"),
              0);
    // Reading from the left: width 1 and black after initgraphics, then width 5 after the
    // grestore, then 2 from the restored scale. Two gsaves and one grestore leave a depth of 1.
    EXPECT_EQ(Stack(), "1 0 0 0 5 2");
    EXPECT_EQ(PS_Graphics.depth, 1);
    EXPECT_NE(RecordingDriver_Text().find("SetColor 0x000000"), std::string::npos);
    // The C++ function, unlike the operator, does empty the gsave stack.
    PS_initgraphics();
    EXPECT_EQ(PS_Graphics.depth, 0);
}

TEST_F(GStateOps, GstateObjectsCarryTheStateAndItsPath) {
    ASSERT_EQ(RunPS("/g gstate def 4 setlinewidth 1 2 moveto 3 4 lineto g currentgstate pop "
                  "initgraphics g setgstate currentlinewidth currentpoint"),
              0);
    EXPECT_EQ(Stack(), "4 3 4");
    EXPECT_EQ(PS_GState.path.count, 2);
    // A refused operand stays on the stack, as the trailing 5 shows.
    EXPECT_EQ(RunPS("5 setgstate"), PSE_typecheck);
    EXPECT_EQ(Stack(), "4 3 4 5");
}

TEST_F(GStateOps, SetgstateRefusesAPathLargerThanTheFreeRoom) {
    ASSERT_EQ(RunPS("/g gstate def 0 0 moveto 1 1 lineto 2 2 lineto g currentgstate pop newpath"), 0);
    // The saved path has three elements, one more than this leaves room for, and the refusal must
    // leave the current path empty.
    PS_GState.path.base_capacity = 2;  // as deep inside a nearly full buffer
    EXPECT_EQ(RunPS("g setgstate"), PSE_limitcheck);
    EXPECT_EQ(PS_GState.path.count, 0);
}

TEST_F(GStateOps, GstateInGlobalModeIsRefused) {
    EXPECT_EQ(RunPS("true setglobal gstate"), PSE_invalidaccess);
    PS_AllocMode = 0;
}

TEST_F(GStateOps, InsideCharpathThePathSurvivesGrestoreAndPaintingWaits) {
    UseRecorder();
    PS_Graphics.charpath_depth = 1;
    ASSERT_EQ(RunPS("0 0 moveto gsave 5 0 lineto 5 5 lineto grestore 1 1 lineto fill stroke clip newpath initclip"), 0);
    PS_Graphics.charpath_depth = 0;
    // The moveto, both lines drawn inside the gsave and the final lineto: neither grestore nor
    // newpath removed anything.
    EXPECT_EQ(PS_GState.path.count, 4);
    EXPECT_EQ(RecordingDriver_Text(), "SetColor 0x000000");  // grestore's colour only
}

TEST_F(GStateOps, ResetGraphicsMakesTheDriverCurrentWithItsColours) {
    UseRecorder();
    DeviceDriver other = RecordingDriver_Make("Other");
    ASSERT_EQ(RunPS("1 2 3 gsave"), 0);
    // The first colour becomes the current one, red in the low byte and so rgb[0] of 1; the second
    // becomes the background. The operands 1 2 3 and the gsave are discarded.
    PS_ResetGraphics(&other, 0x0000ff, 0x00ff00);
    EXPECT_EQ(PS_GState.driver, &other);
    EXPECT_EQ(PS_ocount, 0);
    EXPECT_EQ(PS_Graphics.depth, 0);
    EXPECT_EQ(PS_GState.background, 0x00ff00u);
    EXPECT_EQ(PS_GState.rgb[0], 1.0f);
    EXPECT_EQ(RecordingDriver_Text(), "SetColor 0x0000ff\nInitGraphics\nSetColor 0x0000ff");
    PS_Graphics.default_color = 0;
}

TEST_F(GStateOps, CurrentgstateGrowsTheObjectsPathArrays) {
    ASSERT_EQ(RunPS("/g gstate def 0 0 moveto 1 1 lineto 2 2 lineto 3 3 lineto g currentgstate"), 0);
    EXPECT_TRUE(MessagesContain("PS_currentgstate: Reallocate Current Path"));
    const GState* g = GState_Of(PS_ostack[0]);
    ASSERT_NE(g, nullptr);
    EXPECT_EQ(g->path.count, 4);
    EXPECT_EQ(g->path.elements[3].x, 3);
    // The object owns a separate copy of the elements, so later changes to the current path can't
    // reach it.
    EXPECT_NE(g->path.elements, PS_GState.path.elements);
}

struct LineCase {
    const char* program;
    // Compared with LastErrorName() only when the run fails; a run that returns 0 counts as "".
    const char* error;  // "" for none
    const char* stack;
};

class LineParameters : public GStateOps, public ::testing::WithParamInterface<LineCase> {};

TEST_P(LineParameters, CheckOperands) {
    const LineCase& c = GetParam();
    const int32_t result = RunPS(c.program);
    EXPECT_EQ(result == 0 ? "" : LastErrorName(), std::string(c.error)) << c.program;
    EXPECT_EQ(Stack(), c.stack) << c.program;
}

// Operands of a failed operator stay on the stack, so the error rows expect them there. Flatness
// is held between 0.2 and 100, and a hatch type keeps its low 16 bits: 70000 - 65536 = 4464.
INSTANTIATE_TEST_SUITE_P(
    Table, LineParameters,
    ::testing::Values(LineCase{"3 setlinecap", "rangecheck", "3"},
                      LineCase{"1.0 setlinejoin", "typecheck", "1"},
                      LineCase{"0.5 setmiterlimit", "rangecheck", "0.5"},
                      LineCase{"[] 0 setdash currentdash", "", "[array] 0"},
                      LineCase{"[0 0] 0 setdash", "rangecheck", "[array] 0"},
                      LineCase{"[1 2 3 4 5 6 7 8 9 10 11 12] 0 setdash", "limitcheck", "[array] 0"},
                      LineCase{"[1 -2] 0 setdash", "rangecheck", "[array] 0"},
                      LineCase{"0 setflat currentflat", "", "0.2"},
                      LineCase{"-5 setflat currentflat", "", "0.2"},
                      LineCase{"500 setflat currentflat", "", "100"},
                      LineCase{"70000 sethatchtype currenthatchtype", "", "4464"},
                      LineCase{"612 792 setpagesize currentpagesize", "", "612 792"},
                      LineCase{"15 .getbbox", "rangecheck", "15"},
                      LineCase{"/x setlinewidth", "typecheck", "/x"},
                      LineCase{"setlinewidth", "stackunderflow", ""},
                      LineCase{"showpage", "unregistered", ""}),
    [](const auto& info) { return std::to_string(info.index); });

TEST_F(GStateOps, BoundingBoxOperatorsTrackPainting) {
    // The box starts inside out, with huge minimums and hugely negative maximums, so the first
    // point painted replaces all four. The result is in device space, hence -50 for user 50, and
    // makes no allowance for line width.
    ASSERT_EQ(RunPS("1e32 1e32 -1e32 -1e32 true 3 .setbbox 0 0 moveto 100 50 lineto stroke 3 .getbbox"), 0);
    EXPECT_EQ(Stack(), "0 -50 100 0 true");
    // Switches box 3 off again, because the fixture's SetUp does not reset it.
    BBox_Enable(3, 0);
}

TEST_F(GStateOps, DeviceFlagOperatorsReachTheDriver) {
    UseRecorder();
    ASSERT_EQ(RunPS("4 2 settextoutmode true setclipstate svgstatus"), 0);
    EXPECT_EQ(Stack(), "false");
    EXPECT_EQ(RecordingDriver_Text(), "SetParam TextOutMode 2\nSetParam MaxChars 4\nSetParam Clip 1");
    // Without a driver the operator must still take its two operands, so count gives 0.
    PS_GState.driver = nullptr;
    ASSERT_EQ(RunPS("clear 4 2 settextoutmode count"), 0);
    EXPECT_EQ(Stack(), "0");
}

}  // namespace
