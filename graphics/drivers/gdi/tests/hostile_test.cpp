// Values no sane page produces must neither crash nor put the cairo
// context into its error state (which would end all later drawing).
#include <gtest/gtest.h>

#include <climits>
#include <limits>

#include "graphics/drivers/gdi/device_context.h"
#include "graphics/drivers/gdi/tests/surface_image.h"

namespace pellix::gdi {
namespace {

// Sends NaN, infinite and huge values through the drawing calls and then asks cairo whether its
// context still works. draw_everything_at is the shared sequence of strokes, fills, regions, clips
// and pixels. A cairo error stays set once it occurs, so one status check at the end covers the
// calls before it.
const double kNaN = std::numeric_limits<double>::quiet_NaN();
const double kInf = std::numeric_limits<double>::infinity();

// Results are ignored because a call may refuse such values; the callers judge the state of the
// context afterwards.
void draw_everything_at(DC& dc, double x, double y) {
    int dashes[] = {1, 1};
    // The dash offset of 1e300 is beyond the range of the integer types, so reducing it to the
    // pattern length is tested along with the coordinates.
    SelectPen(dc, *ExtCreatePen(PS_GEOMETRIC | PS_USERSTYLE | PS_JOIN_MITER, 3, rgb(0, 0, 0), 2,
                                dashes, 1e300));
    BeginPath(dc);
    MoveToEx(dc, x, y);
    LineTo(dc, -x, y);
    PointF curve[] = {{x, -y}, {y, x}, {0, 0}};
    PolyBezierTo(dc, curve, 3);
    Ellipse(dc, -x, -y, x, y);
    CloseFigure(dc);
    EndPath(dc);
    StrokePath(dc);
    BeginPath(dc);
    MoveToEx(dc, 1, 1);
    LineTo(dc, x, y);
    LineTo(dc, y, x);
    EndPath(dc);
    StrokeAndFillPath(dc);
    BeginPath(dc);
    MoveToEx(dc, x, 1);
    LineTo(dc, 1, y);
    LineTo(dc, x, y);
    EndPath(dc);
    std::optional<Region> region = PathToRegion(dc);
    // Without a region the earlier clip stays as it is.
    if (region) SelectClipRgn(dc, &*region);
    SetPixel(dc, x, y, rgb(0, 0, 0));
    Ellipse(dc, x, x, y, y);
    // A null region removes the clip, which could otherwise block the SetPixel the caller uses as
    // its check.
    SelectClipRgn(dc, nullptr);
}

TEST(Hostile, CoordinatesDoNotBreakTheContext) {
    const double values[][2] = {{1e30, 1e30}, {-1e30, 5}, {kNaN, 10}, {10, kNaN},
                                {kInf, -kInf}, {1e300, 1e-300}, {4e6, -4e6}};
    for (const auto& v : values) {
        SCOPED_TRACE(v[0]);
        // A new context per pair keeps an error caused by one pair from failing the next.
        auto dc = DeviceContext::create_image(64, 64);
        draw_everything_at(*dc, v[0], v[1]);
        ASSERT_EQ(cairo_status(dc->cairo()), CAIRO_STATUS_SUCCESS);
        // And it still draws afterwards.
        EXPECT_TRUE(SetPixel(*dc, 3, 3, rgb(0, 0, 0)));
        EXPECT_TRUE(testing::is_ink(testing::surface_image(*dc), 3, 3));
    }
}

TEST(Hostile, ExtremeMappingsAndPens) {
    auto dc = DeviceContext::create_image(64, 64);
    SetMapMode(*dc, MM_ANISOTROPIC);
    SetWindowExtEx(*dc, 1, 1);
    // INT_MIN has no positive counterpart in an int, so negating this extent as an int would
    // overflow.
    SetViewportExtEx(*dc, INT_MAX, INT_MIN);
    SetWindowOrgEx(*dc, INT_MIN, INT_MAX);
    draw_everything_at(*dc, 12, 34);
    SelectPen(*dc, *ExtCreatePen(PS_GEOMETRIC, INT_MAX, rgb(0, 0, 0), 0, nullptr));
    draw_everything_at(*dc, 1, 2);
    Point p{INT_MAX, INT_MIN};
    // Success is required although the exact results may not fit an int; the values themselves are
    // not checked.
    EXPECT_TRUE(LPtoDP(*dc, &p, 1));
    EXPECT_TRUE(DPtoLP(*dc, &p, 1));

    SetWindowExtEx(*dc, INT_MAX, INT_MAX);
    SetViewportExtEx(*dc, 1, 1);
    SetGraphicsMode(*dc, GM_ADVANCED);
    // The two scales multiply to 1, so the matrix is not singular by its determinant although both
    // axes are extreme.
    SetWorldTransform(*dc, XForm{1e-200, 0, 0, 1e200, 0, 0});
    draw_everything_at(*dc, 5, 5);
    SelectPen(*dc, *ExtCreatePen(PS_GEOMETRIC, 5, rgb(0, 0, 0), 0, nullptr));
    draw_everything_at(*dc, 1e9, 5);
    EXPECT_EQ(cairo_status(dc->cairo()), CAIRO_STATUS_SUCCESS);
}

// A dash pattern far finer than a pixel along a line millions of pixels
// long must not keep cairo busy for minutes.
TEST(Hostile, MicroscopicDashesOnAHugeLine) {
    auto dc = DeviceContext::create_image(64, 64);
    // One unit on and one off along 2e12 units would make 1e12 dashes if all of them were
    // generated.
    int dashes[] = {1, 1};
    SelectPen(*dc, *ExtCreatePen(PS_GEOMETRIC | PS_USERSTYLE, 2, rgb(0, 0, 0), 2, dashes));
    BeginPath(*dc);
    MoveToEx(*dc, -1e12, 32);
    LineTo(*dc, 1e12, 32);
    EndPath(*dc);
    StrokePath(*dc);
    EXPECT_EQ(cairo_status(dc->cairo()), CAIRO_STATUS_SUCCESS);
}

TEST(Hostile, ImagesCairoCannotHoldAreRefused) {
    // Cairo's image surfaces end at 32767 pixels a side.
    EXPECT_EQ(DeviceContext::create_image(40000, 10), nullptr);
    EXPECT_EQ(DeviceContext::create_image(INT_MAX, INT_MAX), nullptr);
    auto tiny = DeviceContext::create_image(0, -5);
    ASSERT_NE(tiny, nullptr);
    // A width below 1 is raised to 1 and not refused.
    EXPECT_EQ(tiny->width(), 1);
}

}  // namespace
}  // namespace pellix::gdi
