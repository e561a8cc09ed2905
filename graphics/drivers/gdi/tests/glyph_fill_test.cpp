// Glyph outlines against plain and outlined fills: pixel centres decide,
// and a stroke thinner than a pixel keeps one pixel instead of vanishing.
#include <gtest/gtest.h>

#include <vector>

#include "graphics/drivers/gdi/device_context.h"
#include "graphics/drivers/gdi/tests/surface_image.h"

namespace pellix::gdi {
namespace {

using image_compare::Image;
using testing::ink_count;
using testing::ink_run_in_column;
using testing::ink_run_in_row;
using testing::surface_image;

enum class Fill { plain, outlined, glyph };

void bracket_rectangle(DC& dc, double x0, double y0, double x1, double y1) {
    MoveToEx(dc, x0, y0);
    LineTo(dc, x1, y0);
    LineTo(dc, x1, y1);
    LineTo(dc, x0, y1);
    CloseFigure(dc);
}

// Fills the rectangles as one path the given way on a fresh 100 x 100
// page in black.
Image fill_rectangles(Fill how, const std::vector<std::vector<double>>& boxes, PolyFillMode rule = WINDING) {
    auto dc = DeviceContext::create_image(100, 100);
    SelectBrush(*dc, CreateSolidBrush(rgb(0, 0, 0)));
    SelectPen(*dc, *CreatePen(PS_SOLID, 0, rgb(0, 0, 0)));
    SetPolyFillMode(*dc, rule);
    BeginPath(*dc);
    for (const auto& b : boxes) bracket_rectangle(*dc, b[0], b[1], b[2], b[3]);
    EndPath(*dc);
    const bool done = how == Fill::plain      ? FillPath(*dc)
                      : how == Fill::outlined ? StrokeAndFillPath(*dc)
                                              : FillGlyphPath(*dc);
    EXPECT_TRUE(done);
    return surface_image(*dc);
}

struct StemCase {
    const char* name;
    std::vector<double> box;  // x0 y0 x1 y1; measured across at row 50 from x 10 / down at column 50 from y 10
    bool vertical;
    int plain, outlined, glyph;  // pixels across the stem
};

// A wide stem covers the pixel centres inside it; a stem that misses
// every centre is lost by the plain fill, kept one pixel wide as a glyph
// and grown by the outline pen.
const StemCase kStems[] = {
    {"wide_vertical", {10.2, 20, 20.2, 80}, true, 10, 11, 10},
    {"thin_vertical", {10.6, 20, 10.9, 80}, true, 0, 1, 1},
    {"thin_horizontal", {20, 10.6, 80, 10.9}, false, 0, 1, 1},
    {"wide_horizontal", {20, 10.2, 80, 14.2}, false, 4, 5, 4},
};

void PrintTo(const StemCase& c, std::ostream* os) { *os << c.name; }

class GlyphStems : public ::testing::TestWithParam<StemCase> {};

TEST_P(GlyphStems, WidthAcrossTheStem) {
    const StemCase& c = GetParam();
    const struct {
        Fill how;
        int expected;
    } ways[] = {{Fill::plain, c.plain}, {Fill::outlined, c.outlined}, {Fill::glyph, c.glyph}};
    for (const auto& way : ways) {
        const Image image = fill_rectangles(way.how, {c.box});
        long across = 0;
        for (int i = 0; i < 100; ++i)
            across += c.vertical ? testing::is_ink(image, i, 50) : testing::is_ink(image, 50, i);
        EXPECT_EQ(across, way.expected) << "fill way " << static_cast<int>(way.how);
    }
}

INSTANTIATE_TEST_SUITE_P(Stems, GlyphStems, ::testing::ValuesIn(kStems),
                         [](const auto& info) { return std::string(info.param.name); });

// A counter (an inner contour) stays open under the even-odd rule and under
// the winding rule when it runs the other way round, as in a letter o;
// overlapping contours of one direction (an accent over its letter) fill.
TEST(GlyphFill, CountersFollowTheFillRule) {
    const std::vector<std::vector<double>> same_way = {{20, 20, 80, 80}, {40, 40, 60, 60}};
    EXPECT_FALSE(testing::is_ink(fill_rectangles(Fill::glyph, same_way, ALTERNATE), 50, 50));
    EXPECT_TRUE(testing::is_ink(fill_rectangles(Fill::glyph, same_way, WINDING), 50, 50));
    const std::vector<std::vector<double>> reversed = {{20, 20, 80, 80}, {60, 40, 40, 60}};
    const Image o = fill_rectangles(Fill::glyph, reversed, WINDING);
    EXPECT_FALSE(testing::is_ink(o, 50, 50));
    EXPECT_EQ(ink_run_in_row(o, 30, 50), 20);
}

// Glyphs partly or wholly off the page, larger than the rasteriser takes,
// or with no area; and a fill without a closed bracket fails as FillPath does.
TEST(GlyphFill, EdgeCasesOfPlaceAndSize) {
    EXPECT_EQ(ink_count(fill_rectangles(Fill::glyph, {{-50, -50, 10, 10}})), 100);
    EXPECT_EQ(ink_count(fill_rectangles(Fill::glyph, {{500, 500, 600, 600}})), 0);
    EXPECT_EQ(ink_count(fill_rectangles(Fill::glyph, {{-9000, 50, 9000, 60}})), 1000);
    EXPECT_EQ(ink_count(fill_rectangles(Fill::glyph, {{30, 30, 30, 30}})), 0);
    // Past what an int holds (a font's own coordinates at a large size):
    // too large for the glyph rasteriser, left to the plain fill.
    GlyphCoverage coverage;
    DevicePath far;
    for (const PointF& p : {PointF{-3e9, 0}, PointF{3e9, 0}, PointF{3e9, 5}})
        far.elements.push_back({far.elements.empty() ? PathOp::move : PathOp::line, {p}});
    far.elements.push_back({PathOp::close, {}});
    EXPECT_FALSE(RasteriseGlyph(far, &coverage));
    far.elements[0].p[0] = PointF{2.1e9, 0};
    EXPECT_FALSE(RasteriseGlyph(far, &coverage));
    auto dc = DeviceContext::create_image(10, 10);
    EXPECT_FALSE(FillGlyphPath(*dc));
    BeginPath(*dc);
    MoveToEx(*dc, 2, 2);
    EXPECT_FALSE(FillGlyphPath(*dc));
}

}  // namespace
}  // namespace pellix::gdi
