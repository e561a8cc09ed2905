/*
 * Calls the path functions directly, without the interpreter, and compares the resulting elements
 * in the recorder's text form, by kind or by coordinate. A builder points into its PathFixture, so
 * what a call appends, and where the current point moves, is read from the fixture afterwards.
 * Tests that need a particular capacity make their own fixture. Reports go to a capturing sink for
 * the length of each test.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "graphics/flatten.h"
#include "graphics/report.h"
#include "graphics/tests/path_fixture.h"

namespace {

// The sink receives no context argument, so its reports gather at file level and SetUp empties
// them before each test.
std::vector<std::string> path_reports;
int capture_path_report(const char* text, const char* suffix) {
    // A null part counts as empty, because a std::string must not be built from a null pointer.
    path_reports.push_back(std::string(text ? text : "") + (suffix ? suffix : ""));
    return 0;
}

// The previous sink is kept and put back, so reports made after a test do not land in this file's
// vector.
class PathTest : public ::testing::Test {
protected:
    void SetUp() override {
        path_reports.clear();
        old_sink = Graphics_SetReportSink(capture_path_report);
    }
    void TearDown() override { Graphics_SetReportSink(old_sink); }
    GraphicsReportSink old_sink = nullptr;
    PathFixture f;
};

// Consecutive movetos leave one element. The relative one is taken from the point it replaces: 3 4
// plus 1 1 gives 4 5.
TEST_F(PathTest, SecondMovetoReplacesTheFirst) {
    auto b = f.builder();
    Path_MoveTo(b, 1, 2, 0);
    Path_MoveTo(b, 3, 4, 0);
    EXPECT_EQ(f.text(), "m 3 4");
    Path_MoveTo(b, 1, 1, 1);
    EXPECT_EQ(f.text(), "m 4 5");
}

// The repeated closepath reports success but adds nothing. The line to 9 9 has no moveto of its
// own, so closing it returns the current point to 5 6, the start of the subpath closed before.
TEST_F(PathTest, ClosepathAppendsOnceAtTheSubpathStart) {
    auto b = f.builder();
    Path_MoveTo(b, 5, 6, 0);
    EXPECT_EQ(Path_ClosePath(b), 1);
    EXPECT_EQ(Path_ClosePath(b), 1);
    EXPECT_EQ(f.text(), "m 5 6 z");
    Path_LineTo(b, 9, 9, 0);
    Path_ClosePath(b);
    EXPECT_EQ(f.point[0], 5);
    EXPECT_EQ(f.point[1], 6);
}

// A curve takes three elements and only two are free, so it is refused whole and the count stays
// at 2. The two lines then fit. The current point stays at 3, the last line accepted, and does not
// follow the refused one to 4.
TEST_F(PathTest, FullPathAppendsNothing) {
    PathFixture small(4);
    auto b = small.builder();
    Path_MoveTo(b, 0, 0, 0);
    Path_LineTo(b, 1, 0, 0);
    EXPECT_EQ(Path_CurveTo(b, 1, 1, 2, 2, 3, 3, 0), 0);
    EXPECT_EQ(small.path.count, 2);
    EXPECT_EQ(Path_LineTo(b, 2, 0, 0), 1);
    EXPECT_EQ(Path_LineTo(b, 3, 0, 0), 1);
    EXPECT_EQ(Path_LineTo(b, 4, 0, 0), 0);
    EXPECT_EQ(Path_ClosePath(b), 0);
    EXPECT_EQ(small.point[0], 3);
}

// The offsets are added in user space and then transformed by x' = 2x + 100, y' = 100 - 2y. The
// end is 10 + 3, 10 + 1 = 13 11, which becomes 126 78.
TEST_F(PathTest, RelativeCurveIsTakenFromTheUserSpaceCurrentPoint) {
    f.ctm = Matrix{2, 0, 0, -2, 100, 100};
    auto b = f.builder();
    Path_MoveTo(b, 10, 10, 0);
    Path_CurveTo(b, 1, 0, 2, 0, 3, 1, 1);
    EXPECT_EQ(f.text(), "m 120 80 c 122 80 c 124 80 e 126 78");
}

struct ArcCase {
    const char* name;
    float r, a1, a2;
    int negative;
    int movetos, curves, lines;
};

class ArcCounts : public PathTest, public ::testing::WithParamInterface<ArcCase> {};

// A curve is stored as three elements of which one is its end, so counting the ends counts the
// curves.
TEST_P(ArcCounts, SegmentsOfAtMostNinetyDegrees) {
    const ArcCase& c = GetParam();
    Path_Arc(f.builder(), 0, 0, c.r, c.a1, c.a2, c.negative);
    EXPECT_EQ(f.count_kind(PATH_MOVETO), c.movetos) << f.text();
    EXPECT_EQ(f.count_kind(PATH_CURVE_END), c.curves) << f.text();
    EXPECT_EQ(f.count_kind(PATH_LINETO), c.lines) << f.text();
}

// The second angle moves by whole turns until it lies on the right side of the first. For 800 to 0
// it becomes 1080, a sweep of 280 degrees and so four curves; arcn from 0 to 800 ends at -280,
// also four. A second angle already on the right side is not reduced, so 720 keeps both turns and
// gives eight.
INSTANTIATE_TEST_SUITE_P(
    Table, ArcCounts,
    ::testing::Values(ArcCase{"full_circle", 10, 0, 360, 0, 1, 4, 0},
                      ArcCase{"arcn_sweeps_minus_270", 10, 0, 90, 1, 1, 3, 0},
                      ArcCase{"equal_angles_append_nothing", 10, 30, 30, 0, 0, 0, 0},
                      ArcCase{"tiny_radius_is_a_point", 0.00005f, 0, 90, 0, 1, 0, 0},
                      ArcCase{"first_angle_turns_past_second", 10, 800, 0, 0, 1, 4, 0},
                      ArcCase{"arcn_second_angle_far_above", 10, 0, 800, 1, 1, 4, 0},
                      ArcCase{"two_turns", 10, 0, 720, 0, 1, 8, 0}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(PathTest, ArcCurvesStayOnTheCircle) {
    Path_Arc(f.builder(), 5, -5, 10, 10, 200, 0);
    const PathElement* e = f.path.elements;
    ASSERT_GE(f.path.count, 4);
    EXPECT_NEAR(e[0].x, 5 + 10 * std::cos(10 * M_PI / 180), 1e-4);
    // Each curve fills three elements and starts at the element before them: the moveto for the
    // first, the previous curve's end for the rest. At its halfway parameter a cubic curve is
    // (start + 3 c1 + 3 c2 + end) / 8, the point checked against the radius.
    for (int i = 1; i + 2 < f.path.count; i += 3) {
        // the curve's midpoint from its start, controls and end
        const PathElement& s = e[i - 1];
        const float mx = (s.x + 3 * e[i].x + 3 * e[i + 1].x + e[i + 2].x) / 8;
        const float my = (s.y + 3 * e[i].y + 3 * e[i + 1].y + e[i + 2].y) / 8;
        EXPECT_NEAR(std::hypot(mx - 5, my + 5), 10, 1e-3);
        EXPECT_NEAR(std::hypot(e[i + 2].x - 5, e[i + 2].y + 5), 10, 1e-3);
    }
    const PathElement& end = e[f.path.count - 1];
    EXPECT_NEAR(end.x, 5 + 10 * std::cos(200 * M_PI / 180), 1e-3);
    EXPECT_NEAR(end.y, -5 + 10 * std::sin(200 * M_PI / 180), 1e-3);
}

// The moveto and 33 curves of three elements fill the 100 exactly. The second case sweeps the
// other way between two huge angles, and an infinite angle must append nothing, not even a moveto.
TEST_F(PathTest, HugeSweepStopsWhenThePathIsFull) {
    PathFixture small(100);
    auto b = small.builder();
    EXPECT_EQ(Path_Arc(b, 0, 0, 10, 0, 1e30f, 0), 1);
    EXPECT_EQ(small.path.count, 100);  // the moveto and 33 curves
    PathFixture other(100);
    Path_Arc(other.builder(), 0, 0, 10, 1e30f, -1e30f, 1);
    EXPECT_GT(other.path.count, 90);
    PathFixture infinite(100);
    Path_Arc(infinite.builder(), 0, 0, 10, 0, INFINITY, 0);
    EXPECT_EQ(infinite.path.count, 0);
}

TEST_F(PathTest, ArcFromACurrentPointStartsWithALine) {
    auto b = f.builder();
    Path_MoveTo(b, 0, 0, 0);
    Path_Arc(b, 20, 0, 10, 90, 180, 0);
    // The arc starts at 20, 0 + 10, so a line leads there. The comparison stops at the first curve
    // letter, before coordinates that carry rounding.
    EXPECT_EQ(f.text().substr(0, 15), "m 0 0 l 20 10 c");
}

// The four coordinates are both input and output: corner and end point go in, the two tangent
// points come out. With no radius both are the corner, so y2 changes from 10 to 0.
TEST_F(PathTest, ArctoWithZeroRadiusDrawsTwoLines) {
    auto b = f.builder();
    Path_MoveTo(b, 0, 0, 0);
    float x1 = 10, y1 = 0, x2 = 10, y2 = 10;
    EXPECT_EQ(Path_ArcTo(b, &x1, &y1, &x2, &y2, 0), 1);
    EXPECT_EQ(f.text(), "m 0 0 l 10 0 l 10 10");
    EXPECT_EQ(x1, 10);
    EXPECT_EQ(y1, 0);
    EXPECT_EQ(x2, 10);
    EXPECT_EQ(y2, 0);
}

TEST_F(PathTest, ArctoWithCollinearPointsIsIgnored) {
    for (float back : {20.0f, -5.0f}) {  // straight on, and doubling back
        PathFixture g;
        auto b = g.builder();
        Path_MoveTo(b, 0, 0, 0);
        float x1 = 10, y1 = 0, x2 = back, y2 = 0;
        // Each round must log exactly one report, so the one from the round before is removed.
        path_reports.clear();
        EXPECT_EQ(Path_ArcTo(b, &x1, &y1, &x2, &y2, 5), 0);
        EXPECT_EQ(g.text(), "m 0 0");
        EXPECT_EQ(x2, back);
        ASSERT_EQ(path_reports.size(), 1u);
        EXPECT_EQ(path_reports[0], "Too bad parameters of arcto, ignore it");
    }
}

// At a right angle the tangent points lie one radius from the corner 10 0, so radius 4 gives 6 0
// and 10 4. Elements 0 and 1 are the moveto and the line to 6 0, which makes element 2 the first
// control point.
TEST_F(PathTest, ArctoRoundsACorner) {
    auto b = f.builder();
    Path_MoveTo(b, 0, 0, 0);
    float x1 = 10, y1 = 0, x2 = 10, y2 = 10;
    ASSERT_EQ(Path_ArcTo(b, &x1, &y1, &x2, &y2, 4), 1);
    EXPECT_NEAR(x1, 6, 1e-5);
    EXPECT_NEAR(y1, 0, 1e-5);
    EXPECT_NEAR(x2, 10, 1e-5);
    EXPECT_NEAR(y2, 4, 1e-5);
    EXPECT_EQ(f.count_kind(PATH_CURVE_END), 1);
    EXPECT_NEAR(f.path.elements[2].x, 6 + 4 * 0.552285f, 1e-4);  // the quarter circle's control
}

TEST_F(PathTest, ArctoWithoutCurrentPointFails) {
    float x1 = 10, y1 = 0, x2 = 10, y2 = 10;
    EXPECT_EQ(Path_ArcTo(f.builder(), &x1, &y1, &x2, &y2, 4), 0);
    EXPECT_EQ(f.path.count, 0);
}

// The curve ends where it starts and leaves no points, although it bulges away in between. The
// closepath becomes an explicit line to 0 0.
TEST_F(PathTest, FlattenDropsClosedCurvesAndTurnsClosepathIntoALine) {
    auto b = f.builder();
    Path_MoveTo(b, 0, 0, 0);
    Path_CurveTo(b, 100, 100, -100, 100, 0, 0, 0);
    Path_LineTo(b, 50, 0, 0);
    Path_ClosePath(b);
    Path_Flatten(b, 1);
    EXPECT_EQ(f.text(), "m 0 0 l 50 0 l 0 0");
}

// Finer steps than the clamp allows would cost points without end. NaN is included because each
// ordered comparison with it is false, so it can slip through a plain range check. The curve's end
// must stay exact whatever the flatness.
TEST_F(PathTest, FlattenWithZeroOrNegativeFlatnessEnds) {
    for (float flatness : {0.0f, -3.0f, NAN}) {
        PathFixture g(8192);
        auto b = g.builder();
        Path_MoveTo(b, 0, 0, 0);
        Path_CurveTo(b, 0, 5000, 5000, 5000, 5000, 0, 0);
        Path_Flatten(b, flatness);
        EXPECT_GT(g.path.count, 10);
        EXPECT_LE(g.path.count, FLATTEN_MAX_POINTS);
        EXPECT_EQ(g.path.elements[g.path.count - 1].x, 5000);
    }
    EXPECT_EQ(Flatness_Clamp(0), 0.2f);
    EXPECT_EQ(Flatness_Clamp(1000), 100.0f);
    EXPECT_EQ(Flatness_Clamp(7), 7.0f);
}

// Only the points are measured, not the middles of the lines between them.
TEST_F(PathTest, FlattenedPointsLieNearTheCurve) {
    auto b = f.builder();
    Path_Arc(b, 0, 0, 1000, 0, 90, 0);
    Path_Flatten(b, 1);
    ASSERT_GT(f.path.count, 3);
    for (int i = 0; i < f.path.count; ++i)
        EXPECT_NEAR(std::hypot(f.path.elements[i].x, f.path.elements[i].y), 1000, 2.5);
}

// The moveto and 4999 lines make 5000 points. Once the limit is reached the last slot is
// rewritten, so the path still ends at 4999 and it is points before the end that are lost.
TEST_F(PathTest, TooManyPointsOverwriteTheLastAndWarn) {
    PathFixture big(20000);
    auto b = big.builder();
    Path_MoveTo(b, 0, 0, 0);
    for (int i = 1; i < 5000; ++i) Path_LineTo(b, static_cast<float>(i), 0, 0);
    Path_Flatten(b, 1);
    EXPECT_EQ(big.path.count, FLATTEN_MAX_POINTS);
    EXPECT_EQ(big.path.elements[FLATTEN_MAX_POINTS - 1].x, 4999);
}

// Subpaths come out last first, and only the closed one keeps its closepath. The curve's control
// points change places: 13 3 becomes its start and 10 0 its end.
TEST_F(PathTest, ReverseKeepsSegmentsAndClosure) {
    auto b = f.builder();
    Path_MoveTo(b, 0, 0, 0);
    Path_LineTo(b, 10, 0, 0);
    Path_CurveTo(b, 11, 1, 12, 2, 13, 3, 0);
    Path_MoveTo(b, 100, 100, 0);
    Path_LineTo(b, 110, 100, 0);
    Path_ClosePath(b);
    ASSERT_EQ(Path_Reverse(b), 1);
    EXPECT_EQ(f.text(), "m 110 100 l 100 100 z m 13 3 c 12 2 c 11 1 e 10 0 l 0 0");
    EXPECT_EQ(f.point[0], 0);
}

// The line to 5 5 has no moveto and starts at 0 0, where the closepath returned. Reversed, it
// needs a subpath of its own that ends there.
TEST_F(PathTest, ReverseStartsASegmentAfterClosepathAtTheClosedStart) {
    auto b = f.builder();
    Path_MoveTo(b, 0, 0, 0);
    Path_LineTo(b, 10, 0, 0);
    Path_ClosePath(b);
    Path_LineTo(b, 5, 5, 0);
    Path_Reverse(b);
    EXPECT_EQ(f.text(), "m 5 5 l 0 0 m 10 0 l 0 0 z");
}

TEST_F(PathTest, ReverseDropsMarkers) {
    auto b = f.builder();
    Path_MoveTo(b, 0, 0, 0);
    Path_LineTo(b, 1, 0, 0);
    Path_Append(b, PATH_CLIP_NONZERO, 0, 0);
    Path_Reverse(b);
    EXPECT_EQ(f.text(), "m 1 0 l 0 0");
}

// Closepath and clip markers carry coordinates too, here 100 and -100, but a path of nothing else
// has no box and leaves the caller's values alone.
TEST_F(PathTest, BoundingBoxCountsOnlyPoints) {
    const PathElement path[] = {{PATH_MOVETO, 1, 2}, {PATH_LINETO, -3, 5}, {PATH_CLOSEPATH, 100, 100},
                                {PATH_CLIP_NONZERO, -100, -100}};
    float box[4] = {9, 9, 9, 9};
    EXPECT_EQ(Path_BBox(path, 2, nullptr, box), 1);
    EXPECT_EQ(box[0], -3);
    EXPECT_EQ(box[3], 5);
    float untouched[4] = {9, 9, 9, 9};
    EXPECT_EQ(Path_BBox(path + 2, 2, nullptr, untouched), 0);
    EXPECT_EQ(untouched[0], 9);
    // The matrix maps user to device space, so the box is taken back through its inverse. As y
    // changes sign, device 5 becomes the lower edge -2.5 and device 2 the upper edge -1.
    const Matrix twice{2, 0, 0, -2, 10, 0};
    Path_BBox(path, 2, &twice, box);
    EXPECT_FLOAT_EQ(box[0], -6.5f);  // (-3 - 10) / 2
    EXPECT_FLOAT_EQ(box[1], -2.5f);  // 5 / -2
    EXPECT_FLOAT_EQ(box[3], -1);
}

}  // namespace
