// Pens, brushes and paths on an owned image: what the output driver relies
// on when it strokes and fills PostScript paths.
#include <gtest/gtest.h>

#include <cmath>

#include "graphics/drivers/gdi/device_context.h"
#include "graphics/drivers/gdi/tests/surface_image.h"

namespace pellix::gdi {
namespace {

using image_compare::Image;
using testing::ink_count;
using testing::ink_run_in_column;
using testing::ink_run_in_row;
using testing::is_ink;
using testing::surface_image;

// Draws with selected pens and brushes on in-memory images, then reads the pixels back and checks
// runs, counts or single points of ink. The usual route is to create a context, select the tools,
// record a path between BeginPath and EndPath, stroke or fill it, and copy the surface with
// surface_image. Pens, mapping, fill mode and the recorded path are state of the context, so tests
// that need independent results create a new one. Stroking or filling uses up the path, which must
// be recorded again before the next such call.
const ColorRef kBlack = rgb(0, 0, 0);

// The result is dereferenced unchecked, so the arguments must be ones ExtCreatePen accepts: width
// 0 is fine, a negative width is not.
Pen geometric(int width, unsigned cap = PS_ENDCAP_ROUND, unsigned join = PS_JOIN_ROUND) {
    return *ExtCreatePen(PS_GEOMETRIC | cap | join | PS_SOLID, width, kBlack, 0, nullptr);
}

// Strokes one segment with whatever pen is selected. ASSERT_TRUE leaves this helper alone, so
// after a failed stroke the caller still goes on to read the image.
void stroke_line(DC& dc, double x0, double y0, double x1, double y1) {
    BeginPath(dc);
    MoveToEx(dc, x0, y0);
    LineTo(dc, x1, y1);
    EndPath(dc);
    ASSERT_TRUE(StrokePath(dc));
}

// The circle is recorded under the identity; the world transform set
// afterwards shapes only the pen, as the driver's elliptic pens need.
double circle_thickness_ratio(bool refuse_world_transform) {
    auto dc = DeviceContext::create_image(400, 400);
    dc->test_switches.refuse_world_transform = refuse_world_transform;
    // Radius 150 against a pen of 60 x 15: the circle bends slowly enough
    // that the pen's own extents are the stroke's thickness at its sides.
    SelectPen(*dc, geometric(30));
    BeginPath(*dc);
    Ellipse(*dc, 50, 50, 350, 350);
    EndPath(*dc);
    SetGraphicsMode(*dc, GM_ADVANCED);
    // Doubling x and halving y turns the round pen of 30 into one 60 wide and 15 high, a ratio of
    // 4. If the call is refused, the pen stays 30 by 30 and the ratio is 1.
    bool transformed = SetWorldTransform(*dc, XForm{2, 0, 0, 0.5, 0, 0});
    EXPECT_NE(transformed, refuse_world_transform);
    EXPECT_TRUE(StrokePath(*dc));
    Image image = surface_image(*dc);
    // The circle's leftmost point is (50, 200) and its top is (200, 50). The row run through the
    // first measures the pen's width, the column run through the second its height.
    int horizontal = ink_run_in_row(image, 50, 200);
    int vertical = ink_run_in_column(image, 200, 50);
    EXPECT_GT(vertical, 0);
    // A missing stroke gives 0 instead of a division by zero, and 0 is outside the tolerance of
    // both callers.
    return vertical ? static_cast<double>(horizontal) / vertical : 0;
}

TEST(Stroke, WorldTransformMakesTheCirclePenElliptic) {
    // The tolerance allows for one pixel on the short side: 60 / 16 = 3.75 and 60 / 14 = 4.29 both
    // pass.
    EXPECT_NEAR(circle_thickness_ratio(false), 4.0, 0.3);
}

TEST(Stroke, RefusedWorldTransformLeavesTheRoundPen) {
    EXPECT_NEAR(circle_thickness_ratio(true), 1.0, 0.1);
}

TEST(Stroke, GeometricWidthFollowsTheMapAndCosmeticStaysOnePixel) {
    auto dc = DeviceContext::create_image(200, 200);
    SetMapMode(*dc, MM_ANISOTROPIC);
    // One logical unit becomes ten pixels, so the lines at y = 5 and y = 15 land on rows 50 and
    // 150.
    SetWindowExtEx(*dc, 1, 1);
    SetViewportExtEx(*dc, 10, 10);
    SelectPen(*dc, geometric(2, PS_ENDCAP_FLAT));
    stroke_line(*dc, 2, 5, 18, 5);
    // A cosmetic pen's width counts device pixels, so the factor of ten does not reach it, while
    // the geometric width 2 becomes 20.
    SelectPen(*dc, *ExtCreatePen(PS_COSMETIC | PS_SOLID, 1, kBlack, 0, nullptr));
    stroke_line(*dc, 2, 15, 18, 15);
    Image image = surface_image(*dc);
    EXPECT_EQ(ink_run_in_column(image, 100, 50), 20);
    EXPECT_EQ(ink_run_in_column(image, 100, 150), 1);
}

// A width that truncates to 0, or maps to less than a pixel, must still
// leave a one-pixel line instead of nothing.
TEST(Stroke, ThinGeometricPensDrawOneDevicePixel) {
    struct Case {
        const char* name;
        int map_mode;
        int width;
    } cases[] = {{"width 0", MM_TEXT, 0}, {"width 1 in 1/1000 inch", MM_HIENGLISH, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The resolution matters for the second case: at 96 dpi, 1/1000 inch is 0.096 pixel.
        auto dc = DeviceContext::create_image(100, 100, 96);
        SetMapMode(*dc, c.map_mode);
        // In MM_HIENGLISH y points up, so the origin is moved to the bottom edge to bring positive
        // logical y onto the image.
        SetViewportOrgEx(*dc, 0, c.map_mode == MM_HIENGLISH ? 100 : 0);
        SelectPen(*dc, geometric(c.width));
        // The ends are chosen in device pixels and converted back, so both modes draw the same
        // line. Rounding to whole logical units shifts an end by at most 0.048 pixel in
        // MM_HIENGLISH.
        Point a{10, 50}, b{90, 50};
        DPtoLP(*dc, &a, 1);
        DPtoLP(*dc, &b, 1);
        stroke_line(*dc, a.x, a.y, b.x, b.y);
        Image image = surface_image(*dc);
        EXPECT_EQ(ink_run_in_column(image, 50, 50), 1);
        EXPECT_GE(ink_run_in_row(image, 50, 50), 78);
    }
}

TEST(Stroke, CapsExtendTheLineEnds) {
    // The half width is 5. A flat cap stops at column 99, since the centre of pixel 100 lies past
    // the end at x = 100; the other caps add 5 columns at both ends, giving 45 to 104.
    struct Case {
        unsigned cap;
        int first, last;  // ink columns of a width-10 line from x = 50 to x = 100
    } cases[] = {{PS_ENDCAP_FLAT, 50, 99}, {PS_ENDCAP_SQUARE, 45, 104}, {PS_ENDCAP_ROUND, 45, 104}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.cap);
        auto dc = DeviceContext::create_image(160, 40);
        SelectPen(*dc, geometric(10, c.cap));
        stroke_line(*dc, 50, 20, 100, 20);
        Image image = surface_image(*dc);
        EXPECT_TRUE(is_ink(image, c.first, 20));
        EXPECT_FALSE(is_ink(image, c.first - 1, 20));
        EXPECT_TRUE(is_ink(image, c.last, 20));
        EXPECT_FALSE(is_ink(image, c.last + 1, 20));
    }
    // Round caps are round: the corner of the square cap stays clear.
    for (unsigned cap : {PS_ENDCAP_ROUND, PS_ENDCAP_SQUARE}) {
        auto dc = DeviceContext::create_image(160, 40);
        SelectPen(*dc, geometric(10, cap));
        stroke_line(*dc, 50, 20, 100, 20);
        // The centre of pixel (45, 15) is 4.5 left of and 4.5 above the line end (50, 20). That is
        // 6.4 away, outside the round cap's radius of 5 but inside the square cap.
        EXPECT_EQ(is_ink(surface_image(*dc), 45, 15), cap == PS_ENDCAP_SQUARE);
    }
}

// A sharp wedge: its miter tip reaches far beyond the apex unless the
// miter limit turns the join into a bevel.
int wedge_tip_extent(unsigned join, double miter_limit) {
    auto dc = DeviceContext::create_image(300, 100);
    SetMiterLimit(*dc, miter_limit);
    SelectPen(*dc, geometric(8, PS_ENDCAP_FLAT, join));
    // Both edges leave the apex at about 6.3 degrees from the axis. The miter is then about 9
    // times the pen width, which a limit of 20 allows and 1.5 does not, and its tip reaches 4 /
    // sin(6.3 degrees), about 36 pixels, past the apex.
    BeginPath(*dc);
    MoveToEx(*dc, 20, 30);
    LineTo(*dc, 200, 50);
    LineTo(*dc, 20, 70);
    EndPath(*dc);
    StrokePath(*dc);
    Image image = surface_image(*dc);
    // A row without ink leaves this at 0, so the function returns -200.
    int last = 0;
    for (int x = 0; x < image.width; ++x)
        if (is_ink(image, x, 50)) last = x;
    // Counts from the apex at x = 200. A bevel ends less than half a pixel past it, a round join
    // about the half width of 4.
    return last - 200;
}

TEST(Stroke, MiterLimitAndJoins) {
    int miter = wedge_tip_extent(PS_JOIN_MITER, 20);
    int limited = wedge_tip_extent(PS_JOIN_MITER, 1.5);
    int bevel = wedge_tip_extent(PS_JOIN_BEVEL, 20);
    int round = wedge_tip_extent(PS_JOIN_ROUND, 20);
    EXPECT_GT(miter, 25);
    EXPECT_LE(limited, 1);
    EXPECT_LE(bevel, 1);
    EXPECT_NEAR(round, 4, 1);
}

// On and off runs of ink along row y from x0: the run lengths in order.
std::vector<int> runs_along_row(const Image& image, int x0, int x1, int y) {
    // Ink runs are stored as positive lengths and gaps as negative ones. Both end columns are
    // included, so the absolute lengths add up to x1 - x0 + 1.
    std::vector<int> runs;
    bool ink = is_ink(image, x0, y);
    int length = 0;
    for (int x = x0; x <= x1; ++x) {
        if (is_ink(image, x, y) == ink) {
            ++length;
        } else {
            runs.push_back(ink ? length : -length);
            ink = !ink;
            // The pixel that ended the old run is the first of the new one.
            length = 1;
        }
    }
    // The last run is cut off by x1 and not by a change of colour, so the loop has not stored it
    // yet.
    runs.push_back(ink ? length : -length);
    return runs;
}

TEST(Stroke, DashOffsetReachesTheExtendedPen) {
    // The pattern repeats every 9 pixels, so the line of 36 holds four periods and, at offset 0,
    // ends in a gap.
    int dashes[] = {6, 3};
    auto draw = [&](double offset) {
        auto dc = DeviceContext::create_image(120, 40);
        // Flat caps keep the dashes at their own length; square caps on a pen of width 2 would
        // turn 6 on, 3 off into 8 on, 1 off.
        SelectPen(*dc, *ExtCreatePen(PS_GEOMETRIC | PS_ENDCAP_FLAT | PS_USERSTYLE, 2, kBlack, 2,
                                     dashes, offset));
        stroke_line(*dc, 10, 20, 46, 20);
        return runs_along_row(surface_image(*dc), 10, 45, 20);
    };
    EXPECT_EQ(draw(0), (std::vector<int>{6, -3, 6, -3, 6, -3, 6, -3}));
    // An offset of 3 skips half of the first dash. The 3 pixels saved there show up at the end as
    // the start of a fifth dash.
    EXPECT_EQ(draw(3), (std::vector<int>{3, -3, 6, -3, 6, -3, 6, -3, 3}));
    EXPECT_EQ(draw(3 + 9 * 1000), draw(3)) << "offset taken modulo the pattern";
}

TEST(Pens, CreationRules) {
    int zero[] = {0, 0};
    int negative[] = {3, -1};
    // The entries add up to 1 and none is negative, so it is the count of 17 that gets this array
    // refused.
    int seventeen[17] = {1};
    EXPECT_FALSE(ExtCreatePen(PS_GEOMETRIC | PS_USERSTYLE, 2, kBlack, 2, zero).has_value());
    EXPECT_FALSE(ExtCreatePen(PS_GEOMETRIC | PS_USERSTYLE, 2, kBlack, 2, negative).has_value());
    EXPECT_FALSE(ExtCreatePen(PS_GEOMETRIC | PS_USERSTYLE, 2, kBlack, 17, seventeen).has_value());
    EXPECT_FALSE(ExtCreatePen(PS_GEOMETRIC | PS_USERSTYLE, 2, kBlack, 0, nullptr).has_value());
    EXPECT_FALSE(ExtCreatePen(PS_GEOMETRIC, -1, kBlack, 0, nullptr).has_value());
    // CreatePen derives the kind from the width: 0 gives a cosmetic pen, 5 a geometric one with
    // round caps.
    auto simple = CreatePen(PS_SOLID, 0, kBlack);
    ASSERT_TRUE(simple.has_value());
    EXPECT_EQ(simple->kind, PenKind::cosmetic);
    auto wide = CreatePen(PS_SOLID, 5, kBlack);
    ASSERT_TRUE(wide.has_value());
    EXPECT_EQ(wide->kind, PenKind::geometric);
    EXPECT_EQ(wide->end_cap, PS_ENDCAP_ROUND);
    // The hatch styles run from 0 to 5, so 6 is the first value outside them.
    EXPECT_FALSE(CreateHatchBrush(6, kBlack).has_value());
}

// Pentagram: its centre has winding number 2.
void fill_star(DC& dc, int rule) {
    SelectBrush(dc, CreateSolidBrush(kBlack));
    SetPolyFillMode(dc, rule);
    BeginPath(dc);
    for (int k = 0; k < 5; ++k) {
        // With y pointing down, -90 degrees is the top. Steps of 144 degrees skip a corner each
        // time, and five of them make 720 degrees: two turns round the centre.
        double angle = (-90 + 144 * k) * M_PI / 180;
        double x = 100 + 80 * std::cos(angle), y = 100 + 80 * std::sin(angle);
        if (k == 0)
            MoveToEx(dc, x, y);
        else
            LineTo(dc, x, y);
    }
    CloseFigure(dc);
    EndPath(dc);
    ASSERT_TRUE(FillPath(dc));
}

TEST(Fill, StarCentreByRule) {
    auto winding = DeviceContext::create_image(200, 200);
    fill_star(*winding, WINDING);
    auto alternate = DeviceContext::create_image(200, 200);
    fill_star(*alternate, ALTERNATE);
    Image w = surface_image(*winding), a = surface_image(*alternate);
    // Winding number 2 is nonzero, so WINDING fills the centre, but even, so ALTERNATE leaves it
    // open.
    EXPECT_TRUE(is_ink(w, 100, 100));
    EXPECT_FALSE(is_ink(a, 100, 100));
    for (const Image* image : {&w, &a}) {
        EXPECT_TRUE(is_ink(*image, 100, 30)) << "top point";
        EXPECT_FALSE(is_ink(*image, 5, 5));
    }
}

TEST(Fill, OutlineKeepsAZeroHeightRuleVisible) {
    auto dc = DeviceContext::create_image(60, 30);
    SelectBrush(*dc, CreateSolidBrush(kBlack));
    SelectPen(*dc, *CreatePen(PS_SOLID, 0, kBlack));
    // Kept as a lambda because the first fill uses up the path and the second one needs the same
    // path again.
    auto zero_height_rule = [&] {
        BeginPath(*dc);
        MoveToEx(*dc, 10, 15);
        LineTo(*dc, 50, 15);
        LineTo(*dc, 50, 15);
        LineTo(*dc, 10, 15);
        CloseFigure(*dc);
        EndPath(*dc);
    };
    zero_height_rule();
    FillPath(*dc);
    // A figure without height contains no pixel centre, so the plain fill paints nothing.
    EXPECT_EQ(ink_count(surface_image(*dc)), 0);
    zero_height_rule();
    StrokeAndFillPath(*dc);
    Image image = surface_image(*dc);
    EXPECT_EQ(ink_run_in_column(image, 30, 15), 1);
    EXPECT_GE(ink_run_in_row(image, 30, 15), 40);
}

TEST(Fill, RectangleCoversPixelsInsideItsEdges) {
    auto dc = DeviceContext::create_image(40, 40);
    SelectBrush(*dc, CreateSolidBrush(kBlack));
    PointF box[] = {{10, 10}, {30, 10}, {30, 20}, {10, 20}};
    BeginPath(*dc);
    Polyline(*dc, box, 4);
    CloseFigure(*dc);
    EndPath(*dc);
    FillPath(*dc);
    // Pixel centres from 10.5 to 29.5 across and 10.5 to 19.5 down are inside: 20 x 10 = 200.
    // Columns 30 and rows 20 stay clear.
    EXPECT_EQ(ink_count(surface_image(*dc)), 200);
}

TEST(Fill, HatchBrushRepeatsEveryEightDevicePixels) {
    auto dc = DeviceContext::create_image(32, 32);
    SelectBrush(*dc, *CreateHatchBrush(HS_HORIZONTAL, kBlack));
    SetBkMode(*dc, TRANSPARENT);
    PointF box[] = {{0, 0}, {32, 0}, {32, 32}, {0, 32}};
    // Polygon also draws an outline. A white pen keeps it from counting as ink, and the loop below
    // skips the border rows where it runs.
    SelectPen(*dc, *CreatePen(PS_SOLID, 0, rgb(255, 255, 255)));
    Polygon(*dc, box, 4);
    Image image = surface_image(*dc);
    // The hatch lines fall on rows 7, 15 and 23.
    for (int y = 1; y < 31; ++y) EXPECT_EQ(is_ink(image, 16, y), y % 8 == 7) << y;

    // In OPAQUE mode the gaps between hatch lines take the background colour, so (3, 3) turns
    // blue, while column 7 and row 15 carry the cross lines.
    SetBkMode(*dc, OPAQUE);
    SetBkColor(*dc, rgb(0, 0, 255));
    SelectBrush(*dc, *CreateHatchBrush(HS_CROSS, kBlack));
    Polygon(*dc, box, 4);
    image = surface_image(*dc);
    EXPECT_EQ(image.at(3, 3), (image_compare::Rgb{0, 0, 255}));
    EXPECT_TRUE(is_ink(image, 7, 3));
    EXPECT_TRUE(is_ink(image, 3, 15));
}

TEST(Draw, OutsideABracketLinesDrawAtOnce) {
    auto dc = DeviceContext::create_image(50, 50);
    SelectPen(*dc, *CreatePen(PS_SOLID, 0, kBlack));
    MoveToEx(*dc, 5, 10);
    LineTo(*dc, 40, 10);
    LineTo(*dc, 40, 45);  // from the current position the first call left
    // Polyline starts at its own first point, not at the current position.
    PointF zig[] = {{5, 30}, {20, 30}};
    Polyline(*dc, zig, 2);
    Image image = surface_image(*dc);
    EXPECT_TRUE(is_ink(image, 20, 10));
    EXPECT_TRUE(is_ink(image, 40, 30));
    EXPECT_TRUE(is_ink(image, 10, 30));
    EXPECT_FALSE(StrokePath(*dc)) << "no path was recorded";
}

TEST(Draw, BezierAndEllipseStayInsideTheirHull) {
    auto dc = DeviceContext::create_image(100, 100);
    SelectPen(*dc, *CreatePen(PS_SOLID, 0, kBlack));
    SelectBrush(*dc, CreateSolidBrush(kBlack));
    Ellipse(*dc, 10, 10, 50, 30);  // filled and outlined at once
    BeginPath(*dc);
    MoveToEx(*dc, 10, 90);
    PointF curve[] = {{10, 60}, {90, 60}, {90, 90}};
    ASSERT_TRUE(PolyBezierTo(*dc, curve, 3));
    // Points are taken in threes, two controls and an end, so 2 are refused. The curve recorded
    // just before stays in the path and is still stroked below.
    EXPECT_FALSE(PolyBezierTo(*dc, curve, 2));
    EXPECT_EQ(GetLastError(*dc), ERROR_INVALID_PARAMETER);
    EndPath(*dc);
    StrokePath(*dc);
    Image image = surface_image(*dc);
    EXPECT_TRUE(is_ink(image, 30, 20));
    EXPECT_FALSE(is_ink(image, 11, 11));
    // At the middle of the curve y = (90 + 3 * 60 + 3 * 60 + 90) / 8 = 67.5. Row 62 is inside the
    // control hull but above the curve.
    EXPECT_TRUE(is_ink(image, 50, 67)) << "curve top at y = 67.5";
    EXPECT_FALSE(is_ink(image, 50, 62));
}

TEST(Draw, SetPixelPaintsOnePixelInsideDeviceAndClip) {
    auto dc = DeviceContext::create_image(10, 10);
    EXPECT_TRUE(SetPixel(*dc, 3, 4, kBlack));
    // Column 10 is the first one outside an image 10 wide.
    EXPECT_FALSE(SetPixel(*dc, 10, 4, kBlack));
    Region corner({{0, 0, 2, 2}});
    SelectClipRgn(*dc, &corner);
    EXPECT_FALSE(SetPixel(*dc, 5, 5, kBlack));
    Image image = surface_image(*dc);
    // One pixel in all shows that neither refused call painted anything.
    EXPECT_EQ(ink_count(image), 1);
    EXPECT_TRUE(is_ink(image, 3, 4));
}

TEST(Draw, AliasedUnlessAskedOtherwise) {
    auto count_grey = [](bool antialias) {
        auto dc = DeviceContext::create_image(60, 60);
        SetAntialias(*dc, antialias);
        SelectBrush(*dc, CreateSolidBrush(kBlack));
        SelectPen(*dc, *CreatePen(PS_SOLID, 0, kBlack));
        // The fractional edges cut through pixels, so smoothing has partly covered ones to turn
        // grey.
        Ellipse(*dc, 5.3, 5.3, 50.7, 50.7);
        int grey = 0;
        for (const auto& p : surface_image(*dc).pixels) grey += p.r != 0 && p.r != 255;
        return grey;
    };
    EXPECT_EQ(count_grey(false), 0);
    EXPECT_GT(count_grey(true), 0);
}

}  // namespace
}  // namespace pellix::gdi
