/*
 * Runs PostScript path and clip operators through the interpreter and checks the traces they
 * leave: operands, error names, logged messages, the element counts in PS_GState and the calls the
 * recording driver saw. Most path checks append DUMP to the program, which turns the current path
 * into operands that can be compared as text. The driver sees nothing until a test calls
 * UseRecorder, so that call comes before the painting or clipping whose log is read. A test that
 * runs several programs carries operands, path and clip from one to the next unless it clears
 * them.
 */
#include <gtest/gtest.h>

#include <string>

#include "graphics/tests/graphics_kernel.h"
#include "ps/errors.h"
#include "ps/opstack.h"

using namespace gtest_graphics;

namespace {

class PathOps : public GraphicsKernel {};

// pathforall pushes an element's coordinates before it runs the matching procedure, and each
// procedure here only pushes a literal name. A moveto to 10 20 therefore reads as "10 20 /m". The
// leading space keeps the first brace apart from the program's last word.
constexpr const char* DUMP = " {/m} {/l} {/c} {/z} pathforall";

// The expected stack begins with what the program itself leaves, so the arcto cases show four
// tangent coordinates before the first element.
struct DumpCase {
    const char* name;
    const char* program;
    const char* stack;
};

class PathDumps : public PathOps, public ::testing::WithParamInterface<DumpCase> {};

TEST_P(PathDumps, MatchTheElements) {
    const DumpCase& c = GetParam();
    ASSERT_EQ(RunPS((std::string(c.program) + DUMP).c_str()), 0) << LastErrorName();
    EXPECT_EQ(Stack(), c.stack);
}

// In "relative", all three pairs of rcurveto are offsets from the same current point: from 3 6
// they give 4 7, 5 8 and 6 9, not a running sum. With a zero radius both tangent points of arcto
// fall on the corner, hence 10 0 twice.
INSTANTIATE_TEST_SUITE_P(
    Table, PathDumps,
    ::testing::Values(
        DumpCase{"moveto_twice", "0 0 moveto 10 20 moveto", "10 20 /m"},
        DumpCase{"closepath_twice", "5 6 moveto closepath closepath", "5 6 /m /z"},
        DumpCase{"relative", "1 2 moveto 3 4 rlineto -1 0 rmoveto 1 1 2 2 3 3 rcurveto",
                 "1 2 /m 4 6 /l 3 6 /m 4 7 5 8 6 9 /c"},
        DumpCase{"arc_equal_angles", "0 0 10 45 45 arc", ""},
        DumpCase{"arc_tiny_radius", "3 4 0.00005 0 90 arc", "3 4 /m"},
        DumpCase{"arcto_zero_radius", "0 0 moveto 10 0 10 10 0 arcto", "10 0 10 0 0 0 /m 10 0 /l 10 10 /l"},
        DumpCase{"arcto_collinear", "0 0 moveto 10 0 20 0 5 arcto", "10 0 20 0 0 0 /m"},
        DumpCase{"arct_pushes_nothing", "0 0 moveto 10 0 10 10 0 arct", "0 0 /m 10 0 /l 10 10 /l"},
        DumpCase{"flatten_closepath_becomes_line", "0 0 moveto 10 0 lineto 10 10 lineto closepath flattenpath",
                 "0 0 /m 10 0 /l 10 10 /l 0 0 /l"},
        DumpCase{"reverse", "0 0 moveto 10 0 lineto 10 10 lineto reversepath", "10 10 /m 10 0 /l 0 0 /l"}),
    [](const auto& info) { return std::string(info.param.name); });

int count_of(const std::string& stack, const std::string& word) {
    int n = 0;
    for (size_t at = stack.find(word); at != std::string::npos; at = stack.find(word, at + 1)) ++n;
    return n;
}

// An arc is cut into pieces of at most 90 degrees, so 360 gives four curves. The arcn from 0 to 90
// runs clockwise to -270, which gives three.
TEST_F(PathOps, FullCircleIsAMovetoAndFourCurves) {
    ASSERT_EQ(RunPS((std::string("0 0 10 0 360 arc") + DUMP).c_str()), 0);
    EXPECT_EQ(count_of(Stack(), "/m"), 1);
    EXPECT_EQ(count_of(Stack(), "/c"), 4);
    // Both the first dump and the circle are still there: the operands are dropped here and the
    // path by newpath, or they would be counted again.
    PS_ocount = 0;
    ASSERT_EQ(RunPS((std::string("newpath 0 0 10 0 90 arcn") + DUMP).c_str()), 0);
    EXPECT_EQ(count_of(Stack(), "/c"), 3);
}

TEST_F(PathOps, ArctoCollinearLogsItsMessage) {
    ASSERT_EQ(RunPS("0 0 moveto 10 0 20 0 5 arcto"), 0);
    EXPECT_TRUE(MessagesContain("Too bad parameters of arcto, ignore it"));
}

// The stack is what must remain after the failure: an operator that fails puts back, or never
// takes, its operands.
struct PathOpErrorCase {
    const char* program;
    const char* error;
    const char* stack;
};

class PathErrors : public PathOps, public ::testing::WithParamInterface<PathOpErrorCase> {};

TEST_P(PathErrors, LeaveTheOperands) {
    const PathOpErrorCase& c = GetParam();
    EXPECT_NE(RunPS(c.program), 0) << c.program;
    EXPECT_EQ(LastErrorName(), c.error) << c.program;
    EXPECT_EQ(Stack(), c.stack) << c.program;
}

// Cases are named by index because the programs contain spaces, which a test name may not.
INSTANTIATE_TEST_SUITE_P(Table, PathErrors,
                         ::testing::Values(PathOpErrorCase{"currentpoint", "nocurrentpoint", ""},
                                           PathOpErrorCase{"pathbbox", "nocurrentpoint", ""},
                                           PathOpErrorCase{"1 2 lineto", "nocurrentpoint", "1 2"},
                                           PathOpErrorCase{"1 2 rmoveto", "nocurrentpoint", "1 2"},
                                           PathOpErrorCase{"1 2 3 4 5 6 curveto", "nocurrentpoint", "1 2 3 4 5 6"},
                                           PathOpErrorCase{"1 2 3 4 5 arcto", "nocurrentpoint", "1 2 3 4 5"},
                                           PathOpErrorCase{"1 /a moveto", "typecheck", "1 /a"},
                                           PathOpErrorCase{"1 moveto", "stackunderflow", "1"},
                                           PathOpErrorCase{"1 2 3 4 pathforall", "typecheck", "1 2 3 4"}),
                         [](const auto& info) { return std::to_string(info.index); });

// With room for two elements, the moveto and the first line fill the path. The refused lineto
// leaves 2 2 behind, which is why the next program starts with clear.
TEST_F(PathOps, FullPathRaisesLimitcheck) {
    PS_GState.path.capacity = PS_GState.path.base_capacity = 2;
    ASSERT_EQ(RunPS("0 0 moveto 1 1 lineto"), 0);
    EXPECT_EQ(RunPS("2 2 lineto"), PSE_limitcheck);
    EXPECT_EQ(Stack(), "2 2");
    EXPECT_EQ(RunPS("clear 1 1 2 2 3 3 curveto"), PSE_limitcheck);
    PS_initgraphics();
}

// The box comes back in the units the points were given in; in device units the scale would have
// doubled each number.
TEST_F(PathOps, PathbboxIsInUserSpace) {
    ASSERT_EQ(RunPS("2 2 scale 1 1 moveto 5 3 lineto 2 -4 lineto pathbbox"), 0);
    EXPECT_EQ(Stack(), "1 -4 5 3");
}

// The moveto's pair is popped and the line's pair 1 1 is pushed before its procedure fails. The
// absence of 2 2 shows that the third element was not visited.
TEST_F(PathOps, PathforallStopsAtTheFirstError) {
    EXPECT_EQ(RunPS("0 0 moveto 1 1 lineto 2 2 lineto {pop pop} {nosuchname} {} {} pathforall"), PSE_undefined);
    EXPECT_EQ(Stack(), "1 1");
}

TEST_F(PathOps, ExitEndsPathforall) {
    ASSERT_EQ(RunPS("0 0 moveto 1 1 lineto 2 2 lineto {pop pop} {exit} {} {} pathforall 7"), 0);
    EXPECT_EQ(Stack(), "1 1 7");
}

// Clipping to an empty path is not the same as having no clip: the count is 1 and nothing reaches
// the driver, while initclip brings it back to 0 and the stroke appears.
TEST_F(PathOps, ClipWithEmptyPathSuppressesPainting) {
    UseRecorder();
    ASSERT_EQ(RunPS("newpath clip 0 0 moveto 10 10 lineto stroke 0 0 moveto 1 0 lineto 1 1 lineto fill"), 0);
    EXPECT_EQ(RecordingDriver_Text(), "");
    EXPECT_EQ(PS_GState.clip.count, 1);
    ASSERT_EQ(RunPS("initclip 0 0 moveto 10 10 lineto stroke"), 0);
    EXPECT_EQ(RecordingDriver_Text(), "Clip 0 rule 0\nStroke 2: m 0 0 l 10 -10");
}

// A page of 72 by 144 points is 1 by 2 inches, so at 1000 device units to the inch the path is
// 1000 by 2000.
TEST_F(PathOps, ClippathGivesThePageOrTheClipPath) {
    ASSERT_EQ(RunPS((std::string("72 144 setpagesize clippath") + DUMP).c_str()), 0);
    EXPECT_EQ(Stack(), "0 0 /m 1000 0 /l 1000 2000 /l 0 2000 /l /z");
    PS_ocount = 0;
    UseRecorder();
    ASSERT_EQ(RunPS("newpath 0 0 moveto 10 0 lineto 10 10 lineto eoclip clippath clip"), 0);
    EXPECT_EQ(PS_GState.clip.count, 8);  // the copy ends in its marker and is appended as it is
    EXPECT_EQ(RecordingDriver_Text(),
              "Clip 4 rule 6: m 0 0 l 10 0 l 10 -10 clip6\n"
              "Clip 8 rule 5: m 0 0 l 10 0 l 10 -10 clip6 m 0 0 l 10 0 l 10 -10 clip6");
    // The clip holds eight elements and clippath copies them; with the added line and a closing
    // marker that makes 8 + 8 + 1 + 1 = 18.
    ASSERT_EQ(RunPS("clippath 20 20 lineto clip"), 0);
    EXPECT_TRUE(MessagesContain("PS_clip: concatenating clippath with a <path>"));
    EXPECT_TRUE(MessagesContain("PS_clip WARNING: inconsistent concatenating clippath with a <path>"));
    EXPECT_EQ(PS_GState.clip.count, 18);  // the line joins both parts
    RunPS("595 595 setpagesize");
}

// The refused 32nd clipsave must leave the state usable, so the grestore after it has to succeed.
TEST_F(PathOps, ClipsaveNestsThirtyOneLevelsAfterGsave) {
    ASSERT_EQ(RunPS("gsave"), 0);
    for (int i = 0; i < 31; ++i) ASSERT_EQ(RunPS("clipsave"), 0) << i;
    EXPECT_EQ(RunPS("clipsave"), PSE_limitcheck);
    EXPECT_TRUE(MessagesContain("WARNING: there is use of not well tested Level 3 operator clipsave"));
    ASSERT_EQ(RunPS("grestore"), 0);
}

// Resetting the count in the graphics state is not enough: the driver keeps a clip of its own and
// must be told, so the last logged call is checked too.
TEST_F(PathOps, CliprestoreBringsTheSavedClipBack) {
    UseRecorder();
    ASSERT_EQ(RunPS("clipsave 0 0 moveto 10 0 lineto 10 10 lineto clip cliprestore"), 0);
    EXPECT_EQ(PS_GState.clip.count, 0);
    EXPECT_EQ(RecordingDriver_Log().back(), "Clip 0 rule 0");
}

TEST_F(PathOps, StrokepathIsIgnoredWithAWarning) {
    ASSERT_EQ(RunPS("0 0 moveto 1 1 lineto strokepath"), 0);
    EXPECT_TRUE(MessagesContain("WARNING: Ignored operator: strokepath"));
    EXPECT_EQ(PS_GState.path.count, 2);
}

// A sweep of 1e30 degrees would need about 1e28 curves. The full buffer is what ends it, and the
// operator still succeeds.
TEST_F(PathOps, ArcWithHugeSweepEnds) {
    ASSERT_EQ(RunPS("0 0 10 0 1e30 arc"), 0);
    EXPECT_EQ(PS_GState.path.count, PS_GState.path.capacity);
}

}  // namespace
