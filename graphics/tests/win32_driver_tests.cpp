// The Windows-style driver on an image, driven through the interpreter:
// the page mapping, pens from the graphics state (hairlines, elliptic pens
// and their red fallback), fills with their outline, clips of several
// marked parts, the driver's own dashing, parameters and emphasis.
#include <gtest/gtest.h>

#include <cairo.h>

#include <cstdlib>
#include <memory>
#include <string>

#include "graphics/drivers/driver_params.h"
#include "graphics/drivers/driver_table.h"
#include "graphics/drivers/gdi/device_context.h"
#include "graphics/drivers/win32_driver.h"
#include "graphics/drivers/win32_internal.h"
#include "graphics/tests/graphics_kernel.h"

using namespace gtest_graphics;
namespace gdi = pellix::gdi;

namespace {

constexpr int SIZE = 200;                   // pixels and points: one point per pixel
constexpr float K = 1000.0f / 72.0f;        // device units per point

class Win32Driver : public GraphicsKernel {
protected:
    void SetUp() override {
        GraphicsKernel::SetUp();
        dc = gdi::DeviceContext::create_image(SIZE, SIZE, 72);
        ASSERT_TRUE(dc);
        previous = Driver_Install(DRIVER_SLOT_WIN32, &Win32_Driver);
        Win32_Settings = Win32Settings{};
        Win32_SetPage(Win32Page{SIZE, SIZE, SIZE, SIZE});
        ASSERT_EQ(Driver_SelectDisplay(dc.get()), &Win32_Driver);
        ASSERT_EQ(Win32_BeginPage(1, 1, nullptr), 1);
        PS_GState.driver = &Win32_Driver;
        // PostScript's default user space: points, origin at the bottom left.
        PS_GState.CTM = Matrix{K, 0, 0, K, 0, -SIZE * K};
    }
    void TearDown() override {
        Win32_EndPage();
        Win32_Attach(nullptr);
        Win32_SetPaintingScreen(false);
        Win32_Settings = Win32Settings{};
        Driver_Install(DRIVER_SLOT_WIN32, previous);
        GraphicsKernel::TearDown();
    }
    // The pixel at column x, row y (row 0 at the top).
    gdi::ColorRef Pixel(int x, int y) {
        cairo_surface_t* s = dc->image_surface();
        cairo_surface_flush(s);
        const auto* row = reinterpret_cast<const uint32_t*>(cairo_image_surface_get_data(s) +
                                                             y * cairo_image_surface_get_stride(s));
        const uint32_t p = row[x];
        return gdi::rgb(p >> 16 & 0xff, p >> 8 & 0xff, p & 0xff);
    }
    bool Ink(int x, int y) {
        const gdi::ColorRef c = Pixel(x, y);
        return gdi::red_of(c) + gdi::green_of(c) + gdi::blue_of(c) < 3 * 128;
    }
    // Pixels of ink along a row or column through a point.
    int RunInRow(int x, int y) {
        int n = 0;
        for (int i = x; i < SIZE && Ink(i, y); ++i) ++n;
        for (int i = x - 1; i >= 0 && Ink(i, y); --i) ++n;
        return n;
    }
    int RunInColumn(int x, int y) {
        int n = 0;
        for (int i = y; i < SIZE && Ink(x, i); ++i) ++n;
        for (int i = y - 1; i >= 0 && Ink(x, i); --i) ++n;
        return n;
    }
    std::unique_ptr<gdi::DeviceContext> dc;
    DeviceDriver* previous = nullptr;
};

TEST_F(Win32Driver, RecordAndParameters) {
    int index = -1;
    EXPECT_EQ(Driver_Find("printer", &index), &Win32_Driver);
    EXPECT_EQ(index, 1);
    EXPECT_STREQ(Driver_Name(&Win32_Driver), "Win32");
    int value = 0;
    EXPECT_EQ(getdevparam("Display", "graph_warn", &value), 1);
    EXPECT_EQ(value, 1);
    EXPECT_EQ(setdevparam("Display", "CLIP", 0), 1);
    EXPECT_EQ(Win32_Settings.Clip, 0);
    EXPECT_EQ(Win32_SetParam("NoSuchParameter", 1), 0);
    EXPECT_TRUE(MessagesContain("ERROR: Win32_SetParam - no parameter name - NoSuchParameter"));
    EXPECT_EQ(Win32_GetParam("NoSuchParameter", &value), 0);
    EXPECT_TRUE(MessagesContain("ERROR: Win32_GetParam - no parameter name - NoSuchParameter"));
}

TEST_F(Win32Driver, PageCornersMapToThePixelCornersAndEndPageRestores) {
    int corners[2][2] = {{0, 0}, {static_cast<int>(SIZE * K), static_cast<int>(-SIZE * K)}};
    ASSERT_EQ(Win32_LPtoDP(corners, 2), 1);
    EXPECT_EQ(corners[0][0], 0);
    EXPECT_EQ(corners[0][1], 0);
    EXPECT_EQ(corners[1][0], SIZE);
    EXPECT_EQ(corners[1][1], SIZE);
    EXPECT_EQ(gdi::GetMapMode(*dc), gdi::MM_ANISOTROPIC);
    Win32_EndPage();
    EXPECT_EQ(gdi::GetMapMode(*dc), gdi::MM_TEXT);
    // An origin moves the page's top-left corner.
    int origin[2] = {30, 40};
    ASSERT_EQ(Win32_BeginPage(1, 1, origin), 1);
    int point[1][2] = {{0, 0}};
    Win32_LPtoDP(point, 1);
    EXPECT_EQ(point[0][0], 30);
    EXPECT_EQ(point[0][1], 40);
}

TEST_F(Win32Driver, PagesOfOtherDevicesAreRefused) {
    Win32_EndPage();
    Win32_Driver.current_device = "Plotter";
    EXPECT_EQ(Win32_BeginPage(1, 1, nullptr), 0);
    EXPECT_TRUE(MessagesContain("ERROR: Win32_BeginPage - incoorect device - Plotter"));
    Win32_Driver.current_device = "Display";
    ASSERT_EQ(Win32_BeginPage(1, 1, nullptr), 1);
}

TEST_F(Win32Driver, ZeroWidthLineIsOneDevicePixel) {
    ASSERT_EQ(RunPS("0 setlinewidth 20 100.5 moveto 180 100.5 lineto stroke"), 0);
    EXPECT_TRUE(Ink(100, 99) || Ink(100, 100));
    EXPECT_EQ(RunInColumn(100, Ink(100, 99) ? 99 : 100), 1);
}

TEST_F(Win32Driver, PenWidthAndCapsFollowTheGraphicsState) {
    ASSERT_EQ(RunPS("10 setlinewidth 2 setlinecap 50 100 moveto 150 100 lineto stroke"), 0);
    EXPECT_NEAR(RunInColumn(100, 100), 10, 1);
    // Square caps reach half the width beyond the ends.
    EXPECT_NEAR(RunInRow(100, 100), 110, 2);
}

TEST_F(Win32Driver, UnevenScaleStrokesWithAnEllipticPen) {
    // A circle of radius 60 under [2 0 0 0.5]: the pen is 4 times wider
    // across the sides than across the top and bottom.
    ASSERT_EQ(RunPS("gsave 100 100 translate 2 0.5 scale 8 setlinewidth 0 0 40 0 360 arc closepath stroke grestore"), 0);
    const int side = RunInRow(180, 100);
    const int top = RunInColumn(100, 80);
    EXPECT_NEAR(side, 16, 2);
    EXPECT_NEAR(top, 4, 1);
    EXPECT_EQ(Win32_Settings.Graph_NT, 1);
}

TEST_F(Win32Driver, RefusedWorldTransformMarksThePreviewStrokeRed) {
    dc->test_switches.refuse_world_transform = true;
    Win32_SetPaintingScreen(true);
    ASSERT_EQ(RunPS("gsave 100 100 translate 2 0.5 scale 8 setlinewidth 0 0 40 0 360 arc closepath stroke grestore"), 0);
    EXPECT_EQ(Win32_Settings.Graph_NT, -1);
    EXPECT_TRUE(MessagesContain("unsupported World Transform -- pen ellipcity ignored."));
    EXPECT_EQ(Pixel(180, 100), gdi::rgb(255, 0, 0));
    // Off screen the round pen draws in the true colour.
    Win32_SetPaintingScreen(false);
    ASSERT_EQ(RunPS("gsave 100 100 translate 2 0.5 scale 8 setlinewidth 0 0 40 0 360 arc closepath stroke grestore"), 0);
    EXPECT_EQ(Pixel(180, 100), gdi::rgb(0, 0, 0));
}

TEST_F(Win32Driver, FillIsOutlinedSoAFlatShapeStillShows) {
    ASSERT_EQ(RunPS("20 100 moveto 180 100 lineto 180 100 lineto 20 100 lineto closepath fill"), 0);
    EXPECT_TRUE(Ink(100, 100) || Ink(100, 99));
}

TEST_F(Win32Driver, FillRulesOfAStar) {
    const char* star = "100 180 moveto 147 35 lineto 24 125 lineto 176 125 lineto 53 35 lineto closepath ";
    ASSERT_EQ(RunPS((std::string(star) + "fill").c_str()), 0);
    EXPECT_TRUE(Ink(100, 100));
    ASSERT_EQ(RunPS("1 setgray 0 0 moveto 200 0 lineto 200 200 lineto 0 200 lineto closepath fill 0 setgray"), 0);
    ASSERT_EQ(RunPS((std::string(star) + "eofill").c_str()), 0);
    EXPECT_FALSE(Ink(100, 100));
    EXPECT_TRUE(Ink(100, 50));
}

// Aliased fills light, as PostScript devices do, every pixel the shape
// covers any part of and none that its edge only borders: an edge on a
// pixel boundary keeps to its pixels, an edge inside a pixel takes that
// pixel, however little of it the shape covers (a pixel-centre fill with a
// one-pixel outline took a row beyond the edge at y = 150 and missed the
// row at 148.9). Each box is filled as a rectangle and as an octagon with a
// corner in the middle of each side. Rows count from the top: a point's row
// is 200 - y.
TEST_F(Win32Driver, AliasedFillLightsThePixelsItTouchesAndNoneItOnlyBorders) {
    struct Case {
        const char* box;  // x0 y0 x1 y1, points (pixels)
        int left, right, top, bottom;  // the lit pixels, inclusive
    };
    const Case cases[] = {
        {"20 50 40 60", 20, 39, 140, 149},
        {"20.3 50.22 40.7 60.78", 20, 40, 139, 149},
        {"20 50.9 40 51.1", 20, 39, 148, 149},
        {"20 50.4 40 50.6", 20, 39, 149, 149},
        {"20.45 50 20.55 60", 20, 20, 140, 149},
    };
    const char* const shapes[] = {
        "x0 y0 moveto x1 y0 lineto x1 y1 lineto x0 y1 lineto closepath fill",
        "x0 y0 moveto xm y0 lineto x1 y0 lineto x1 ym lineto x1 y1 lineto xm y1 lineto x0 y1 lineto x0 ym lineto "
        "closepath fill",
    };
    for (const Case& c : cases)
        for (const char* shape : shapes) {
            ASSERT_EQ(RunPS("1 setgray 0 0 moveto 200 0 lineto 200 200 lineto 0 200 lineto closepath fill 0 setgray"), 0);
            const std::string fill = std::string(c.box) +
                                     " /y1 exch def /x1 exch def /y0 exch def /x0 exch def /xm x0 x1 add 2 div def "
                                     "/ym y0 y1 add 2 div def " + shape;
            ASSERT_EQ(RunPS(fill.c_str()), 0) << c.box;
            int left = SIZE, right = -1, top = SIZE, bottom = -1, lit = 0;
            for (int y = 0; y < SIZE; ++y)
                for (int x = 0; x < SIZE; ++x) {
                    if (!Ink(x, y)) continue;
                    ++lit;
                    left = std::min(left, x);
                    right = std::max(right, x);
                    top = std::min(top, y);
                    bottom = std::max(bottom, y);
                }
            EXPECT_EQ(left, c.left) << c.box << ": " << shape;
            EXPECT_EQ(right, c.right) << c.box << ": " << shape;
            EXPECT_EQ(top, c.top) << c.box << ": " << shape;
            EXPECT_EQ(bottom, c.bottom) << c.box << ": " << shape;
            EXPECT_EQ(lit, (c.right - c.left + 1) * (c.bottom - c.top + 1)) << c.box << ": " << shape;
        }
}

TEST_F(Win32Driver, HatchTypeFillsWithAHatchBrush) {
    // Horizontal hatch lines every 8 device pixels; the outline stays solid.
    ASSERT_EQ(RunPS("0 sethatchtype 20 20 moveto 180 20 lineto 180 180 lineto 20 180 lineto closepath fill"), 0);
    int rows = 0, line = -1;
    for (int y = 40; y < 160; ++y) {
        if (!Ink(100, y)) continue;
        ++rows;
        line = y;
    }
    EXPECT_NEAR(rows, 120 / 8, 2);
    ASSERT_GE(line, 0);
    EXPECT_GE(RunInRow(100, line), 158);  // a hatch line crosses the whole shape
    EXPECT_TRUE(Ink(20, 100) || Ink(21, 100));
}

TEST_F(Win32Driver, ClipOfTwoRulesPaintsOnlyTheIntersection) {
    // A square clipped nonzero, then a ring (two squares of the same
    // direction) clipped even-odd: only the ring's part inside the square.
    ASSERT_EQ(RunPS("20 20 moveto 120 20 lineto 120 120 lineto 20 120 lineto closepath clip newpath "
                    "80 80 moveto 180 80 lineto 180 180 lineto 80 180 lineto closepath "
                    "100 100 moveto 160 100 lineto 160 160 lineto 100 160 lineto closepath eoclip newpath "
                    "0 0 moveto 200 0 lineto 200 200 lineto 0 200 lineto closepath fill"),
              0);
    EXPECT_FALSE(Ink(50, 150));   // in the square only
    EXPECT_TRUE(Ink(90, 110));    // in both (row 110 is y 90)
    EXPECT_FALSE(Ink(110, 90));   // in the square and the ring's hole
    EXPECT_FALSE(Ink(170, 30));   // in the ring only
}

TEST_F(Win32Driver, ClipParameterZeroLeavesOutputUnclipped) {
    Win32_Settings.Clip = 0;
    ASSERT_EQ(RunPS("20 20 moveto 60 20 lineto 60 60 lineto 20 60 lineto closepath clip newpath "
                    "0 0 moveto 200 0 lineto 200 200 lineto 0 200 lineto closepath fill"),
              0);
    EXPECT_TRUE(Ink(150, 50));
}

TEST_F(Win32Driver, InitclipRemovesTheClip) {
    ASSERT_EQ(RunPS("20 20 moveto 60 20 lineto 60 60 lineto 20 60 lineto closepath clip newpath initclip "
                    "0 0 moveto 200 0 lineto 200 200 lineto 0 200 lineto closepath fill"),
              0);
    EXPECT_TRUE(Ink(150, 50));
}

TEST_F(Win32Driver, EmphasisSetsAnOpaqueBackground) {
    Win32_Emphasize(gdi::rgb(255, 255, 0));
    EXPECT_EQ(gdi::GetBkMode(*dc), gdi::OPAQUE);
    EXPECT_EQ(gdi::GetBkColor(*dc), gdi::rgb(255, 255, 0));
    Win32_Emphasize(0);
    EXPECT_EQ(gdi::GetBkMode(*dc), gdi::TRANSPARENT);
}

TEST_F(Win32Driver, DashesFinerThanAPixelComeOutSolid) {
    // Under this scale every dash is below one device unit.
    ASSERT_EQ(RunPS("gsave 0.05 0.05 scale 0 setlinewidth [0.3 0.3] 0 setdash "
                    "400 2000 moveto 3600 2000 lineto stroke grestore"),
              0);
    EXPECT_GT(RunInRow(100, 100) + RunInRow(100, 99), 100);
}

// The test's icons: PNG files in the home folder.
std::string home_icon(const char* resource) {
    const std::string folder = std::getenv("HOME") ? std::getenv("HOME") : "/tmp";
    return folder + "/" + resource + ".png";
}

TEST_F(Win32Driver, IconsAreDrawnAtTheirPixelSizeBesideTheirPoint) {
    cairo_surface_t* green = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 8, 6);
    cairo_t* cr = cairo_create(green);
    cairo_set_source_rgb(cr, 0, 1, 0);
    cairo_paint(cr);
    cairo_destroy(cr);
    ASSERT_EQ(cairo_surface_write_to_png(green, home_icon("note").c_str()), CAIRO_STATUS_SUCCESS);
    cairo_surface_destroy(green);
    Win32_SetIconFinder(home_icon);

    // The point (100, 100) in points is pixel (100, 100); the icon's top
    // left corner goes (dx, dy) = (2, 3) pixels up and left of it.
    DriverIcon icon{nullptr, "note"};
    EXPECT_EQ(Win32_SetIcon(100 * K, -100 * K, &icon, 2, 3), 1);
    EXPECT_EQ(Pixel(98, 97), gdi::rgb(0, 255, 0));
    EXPECT_EQ(Pixel(105, 102), gdi::rgb(0, 255, 0));
    EXPECT_EQ(Pixel(106, 97), gdi::rgb(255, 255, 255));
    EXPECT_EQ(Pixel(100, 100), gdi::rgb(255, 0, 0));
    ASSERT_NE(icon.handle, nullptr);
    cairo_surface_destroy(static_cast<cairo_surface_t*>(icon.handle));

    DriverIcon missing{nullptr, "nosuchicon"};
    EXPECT_EQ(Win32_SetIcon(50 * K, -50 * K, &missing, 0, 0), 0);
    EXPECT_TRUE(MessagesContain("ERROR: Can't load icon: nosuchicon"));
    Win32_SetIconFinder(nullptr);
}

// The driver's own dashing on a context whose logical units are pixels.
class OwnDashing : public Win32Driver {
protected:
    void SetUp() override {
        Win32Driver::SetUp();
        Win32_EndPage();
        gdi::SelectPen(*dc, *gdi::CreatePen(gdi::PS_SOLID, 0, gdi::rgb(0, 0, 0)));
    }
    // Dashes a line along row 50 from x0 to x1 with the current dash.
    void Dash(float x0, float x1) {
        const PathElement line[2] = {{PATH_MOVETO, x0, 50}, {PATH_LINETO, x1, 50}};
        win32_driver::OwnDashing(*dc, line, 2, 1.0f);
    }
    std::string Row() {
        std::string row;
        for (int x = 0; x < 60; ++x) row += Ink(x, 50) ? '#' : '.';
        return row;
    }
    void Clear() {
        cairo_t* cr = cairo_create(dc->image_surface());
        cairo_set_source_rgb(cr, 1, 1, 1);
        cairo_paint(cr);
        cairo_destroy(cr);
    }
};

TEST_F(OwnDashing, OffsetStartsInsideTheFirstDash) {
    ASSERT_EQ(RunPS("[6 3] 3 setdash"), 0);
    Dash(0, 59);
    const std::string row = Row();
    // On 0..3, off 3..6, on 6..12, off 12..15, on 15..21: a pixel of slack
    // at each end of a dash.
    for (int x : {1, 2, 7, 8, 9, 10, 16, 17, 18, 19}) EXPECT_EQ(row[x], '#') << x << " " << row;
    for (int x : {4, 13, 22}) EXPECT_EQ(row[x], '.') << x << " " << row;
}

TEST_F(OwnDashing, HugeOffsetIsReducedToItsPlaceInThePattern) {
    ASSERT_EQ(RunPS("[6 3] 3 setdash"), 0);
    Dash(0, 59);
    const std::string small = Row();
    Clear();
    // 9 * 2^20 + 3: the same place in the cycle, exactly representable.
    ASSERT_EQ(RunPS("[6 3] 9437187 setdash"), 0);
    Dash(0, 59);
    EXPECT_EQ(Row(), small);
    Clear();
    ASSERT_EQ(RunPS("[6 3] 1e30 setdash"), 0);
    Dash(0, 59);
    EXPECT_NE(Row().find('#'), std::string::npos);
}

TEST_F(OwnDashing, ZeroLengthDashesAreDotsAndShortSegmentsDoNotAdvance) {
    ASSERT_EQ(RunPS("[0 10] 0 setdash"), 0);
    Dash(5, 50);
    const std::string row = Row();
    for (int x : {5, 15, 25, 35, 45}) EXPECT_EQ(row[x], '#') << x << " " << row;
    for (int x : {10, 20, 30, 40}) EXPECT_EQ(row[x], '.') << x << " " << row;
    Clear();
    // Many segments of one unit: none of them moves the pattern on.
    ASSERT_EQ(RunPS("[2 2] 0 setdash"), 0);
    PathElement steps[41];
    steps[0] = {PATH_MOVETO, 0, 50};
    for (int i = 1; i <= 40; ++i) steps[i] = {PATH_LINETO, static_cast<float>(i), 50};
    win32_driver::OwnDashing(*dc, steps, 41, 1.0f);
    EXPECT_EQ(Row().substr(0, 40), std::string(40, '#'));
}

}  // namespace
