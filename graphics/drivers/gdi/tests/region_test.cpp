// Regions from paths, their combinations, and clipping with them.
#include <gtest/gtest.h>

#include <cmath>

#include "graphics/drivers/gdi/device_context.h"
#include "graphics/drivers/gdi/tests/surface_image.h"

namespace pellix::gdi {
namespace {

using image_compare::Image;
using testing::ink_count;
using testing::is_ink;
using testing::surface_image;

// Turns paths and point lists into pixel regions, combines and shifts them, and clips or fills
// with them, checking both contains and the painted image. PathToRegion needs a closed bracket,
// applies the fill mode set at that moment and uses up the path, so a second region needs a second
// recording. A region made from a path is in device pixels, whereas FillRgn reads its region in
// logical units, which the last test has to bridge.
const ColorRef kBlackColor = rgb(0, 0, 0);

// Opens and closes its own bracket, leaving a finished path for PathToRegion. The corner order
// makes the lines circle the centre twice.
void star_path(DC& dc, double cx, double cy, double r) {
    BeginPath(dc);
    for (int k = 0; k < 5; ++k) {
        double angle = (-90 + 144 * k) * M_PI / 180;
        double x = cx + r * std::cos(angle), y = cy + r * std::sin(angle);
        if (k == 0)
            MoveToEx(dc, x, y);
        else
            LineTo(dc, x, y);
    }
    CloseFigure(dc);
    EndPath(dc);
}

// Adds one closed figure to a bracket the caller has opened, so several boxes can share a path.
// With x0 < x1 and y0 < y1 they all run in the same direction.
void box_figure(DC& dc, double x0, double y0, double x1, double y1) {
    MoveToEx(dc, x0, y0);
    LineTo(dc, x1, y0);
    LineTo(dc, x1, y1);
    LineTo(dc, x0, y1);
    CloseFigure(dc);
}

// The box reaches 10 units past the image on all sides, so under a one-to-one mapping the clip
// alone decides which pixels get ink.
void fill_everything(DC& dc) {
    SelectBrush(dc, CreateSolidBrush(kBlackColor));
    BeginPath(dc);
    box_figure(dc, -10, -10, dc.width() + 10, dc.height() + 10);
    EndPath(dc);
    FillPath(dc);
}

// The star taken even-odd (hollow centre) and two overlapping boxes taken
// nonzero (their overlap kept): each path keeps its own rule, and the clip
// is what both cover.
TEST(Clip, TwoPathsWithTheirOwnRulesClipToTheIntersection) {
    auto dc = DeviceContext::create_image(200, 200);
    SetPolyFillMode(*dc, ALTERNATE);
    star_path(*dc, 100, 100, 90);
    std::optional<Region> star = PathToRegion(*dc);
    ASSERT_TRUE(star.has_value());

    SetPolyFillMode(*dc, WINDING);
    BeginPath(*dc);
    // The boxes overlap in the square from 60 to 140, where the winding number is 2: WINDING keeps
    // it and ALTERNATE would cut it out.
    box_figure(*dc, 60, 0, 140, 200);
    box_figure(*dc, 0, 60, 200, 140);
    EndPath(*dc);
    std::optional<Region> cross = PathToRegion(*dc);
    ASSERT_TRUE(cross.has_value());

    Region clip;
    ASSERT_NE(CombineRgn(clip, *star, &*cross, RGN_AND), REGION_ERROR);
    SelectClipRgn(*dc, &clip);
    fill_everything(*dc);
    Image image = surface_image(*dc);

    EXPECT_TRUE(is_ink(image, 100, 20)) << "star tip inside the vertical bar";
    EXPECT_FALSE(is_ink(image, 100, 100)) << "star centre is outside under even-odd";
    EXPECT_TRUE(is_ink(image, 70, 100)) << "in a star arm and the overlap of the boxes";
    EXPECT_FALSE(is_ink(image, 30, 30)) << "outside both";
    EXPECT_FALSE(is_ink(image, 150, 150)) << "in neither box";
    EXPECT_FALSE(is_ink(image, 100, 5)) << "in the box, above the star";
    // Beyond the sampled points, the whole image must match the two regions pixel by pixel, which
    // ties clipping and contains to the same rule.
    for (int y = 0; y < image.height; ++y)
        for (int x = 0; x < image.width; ++x)
            ASSERT_EQ(is_ink(image, x, y), star->contains(x, y) && cross->contains(x, y))
                << x << "," << y;
}

TEST(Region, PixelCentreRuleAndRules) {
    auto dc = DeviceContext::create_image(100, 100);
    BeginPath(*dc);
    box_figure(*dc, 10, 10, 20, 20);
    box_figure(*dc, 12, 12, 18, 18);  // same direction: a hole only under even-odd
    EndPath(*dc);
    // Setting the mode after recording still works, because the rule is read when the region is
    // made.
    SetPolyFillMode(*dc, ALTERNATE);
    Region even_odd = *PathToRegion(*dc);
    long count = 0;
    for (const auto& r : even_odd.rectangles()) count += static_cast<long>(r.width) * r.height;
    // The outer box has 10 x 10 pixels and the hole 6 x 6, which leaves 64.
    EXPECT_EQ(count, 100 - 36);
    EXPECT_FALSE(even_odd.contains(15, 15));
    EXPECT_TRUE(even_odd.contains(10, 10));
    // The centre of pixel 20 is at 20.5, past the edge at 20, while that of pixel 10 is at 10.5
    // and inside.
    EXPECT_FALSE(even_odd.contains(20, 20));

    Point pts[] = {{10, 10}, {20, 10}, {20, 20}, {10, 20}, {12, 12}, {18, 12}, {18, 18}, {12, 18}};
    // Splits the eight points into two polygons of four.
    int counts[] = {4, 4};
    auto winding = CreatePolyPolygonRgn(pts, counts, 2, WINDING);
    ASSERT_TRUE(winding.has_value());
    EXPECT_TRUE(winding->contains(15, 15));
    // With the inner box filled, the area is one plain rectangle.
    EXPECT_EQ(winding->kind(), SIMPLEREGION);
    auto alternate = CreatePolyPolygonRgn(pts, counts, 2, ALTERNATE);
    EXPECT_FALSE(alternate->contains(15, 15));
    // A polygon of one point makes the whole call fail, although the first polygon is valid.
    int bad_counts[] = {4, 1};
    EXPECT_FALSE(CreatePolyPolygonRgn(pts, bad_counts, 2, WINDING).has_value());
}

TEST(Region, PathToRegionNeedsAFinishedPathAndConsumesIt) {
    auto dc = DeviceContext::create_image(50, 50);
    EXPECT_FALSE(PathToRegion(*dc).has_value());
    EXPECT_EQ(GetLastError(*dc), ERROR_CAN_NOT_COMPLETE);
    // There is no open bracket to end yet.
    EXPECT_FALSE(EndPath(*dc));
    BeginPath(*dc);
    box_figure(*dc, 1, 1, 5, 5);
    EXPECT_FALSE(PathToRegion(*dc).has_value()) << "bracket still open";
    EndPath(*dc);
    EXPECT_TRUE(PathToRegion(*dc).has_value());
    EXPECT_FALSE(PathToRegion(*dc).has_value()) << "the path is gone";
    EXPECT_FALSE(FillPath(*dc));
}

TEST(Region, CombineAndOffset) {
    Region a({{0, 0, 10, 10}});
    // Rectangles are given as x, y, width and height, so this one covers 5 to 14 and contains (13,
    // 13).
    Region b({{5, 5, 10, 10}});
    Region both;
    EXPECT_EQ(CombineRgn(both, a, &b, RGN_AND), SIMPLEREGION);
    EXPECT_TRUE(both.contains(7, 7));
    EXPECT_FALSE(both.contains(2, 2));
    Region either;
    EXPECT_EQ(CombineRgn(either, a, &b, RGN_OR), COMPLEXREGION);
    EXPECT_TRUE(either.contains(2, 2));
    EXPECT_TRUE(either.contains(13, 13));
    Region copy;
    EXPECT_EQ(CombineRgn(copy, a, nullptr, RGN_COPY), SIMPLEREGION);
    // The region a shrinks to its overlap with b, while the copy taken before keeps the full
    // square.
    EXPECT_EQ(CombineRgn(a, a, &b, RGN_AND), SIMPLEREGION) << "destination may be a source";
    EXPECT_TRUE(copy.contains(2, 2));
    EXPECT_FALSE(a.contains(2, 2));
    Region apart({{50, 50, 1, 1}});
    // Regions that do not touch give an empty result, which is a success and distinct from
    // REGION_ERROR.
    EXPECT_EQ(CombineRgn(both, copy, &apart, RGN_AND), NULLREGION);
    // The second source may be null for RGN_COPY, but not for RGN_AND.
    EXPECT_EQ(CombineRgn(both, copy, nullptr, RGN_AND), REGION_ERROR);
    OffsetRgn(copy, 100, -3);
    // This is the old pixel (1, 3), moved by 100 and -3.
    EXPECT_TRUE(copy.contains(101, 0));
    EXPECT_FALSE(copy.contains(1, 5));
}

// The output driver fills a region made on the page mapping by switching
// to MM_TEXT and shifting the region by minus the viewport origin.
TEST(Region, FillRgnTakesLogicalUnits) {
    auto dc = DeviceContext::create_image(120, 120, 96);
    SetMapMode(*dc, MM_ANISOTROPIC);
    // The negative height makes y point up, and 1000 units map to 96 pixels.
    SetWindowExtEx(*dc, 1000, -1000);
    SetViewportExtEx(*dc, 96, 96);
    SetViewportOrgEx(*dc, 10, 110);
    BeginPath(*dc);
    // 500 units are 48 pixels. From the origin (10, 110) the box covers columns 10 to 57 and rows
    // 62 to 109.
    box_figure(*dc, 0, 0, 500, 500);  // half an inch up from the origin
    EndPath(*dc);
    Region region = *PathToRegion(*dc);
    EXPECT_TRUE(region.contains(10, 109));
    EXPECT_TRUE(region.contains(57, 62));
    EXPECT_FALSE(region.contains(58, 61));

    Point origin;
    GetViewportOrgEx(*dc, &origin);
    // Saves the page mapping, which the RestoreDC below brings back; the -1 there means the most
    // recently saved state.
    SaveDC(*dc);
    SetMapMode(*dc, MM_TEXT);
    // In MM_TEXT a unit is a pixel, but the viewport origin is still added. Without this shift it
    // would count twice: column 10 must become 0 so that 0 + 10 lands on 10 again.
    OffsetRgn(region, -origin.x, -origin.y);
    ASSERT_TRUE(FillRgn(*dc, region, CreateSolidBrush(kBlackColor)));
    RestoreDC(*dc, -1);
    Image image = surface_image(*dc);
    EXPECT_EQ(ink_count(image), 48 * 48);
    EXPECT_TRUE(is_ink(image, 10, 109));
    EXPECT_TRUE(is_ink(image, 57, 62));
    EXPECT_FALSE(is_ink(image, 9, 109));
}

}  // namespace
}  // namespace pellix::gdi
