// The wx graphics-context driver on a wxMemoryDC: the same PostScript
// drawn through it and through the Win32 driver gives the same picture up
// to antialiased edges; its log, its parameters, its DC checks and its
// image rows.
#include <gtest/gtest.h>

#include <cairo.h>

#include <wx/app.h>
#include <wx/bitmap.h>
#include <wx/dcclient.h>
#include <wx/dcmemory.h>
#include <wx/frame.h>
#include <wx/dcsvg.h>
#include <wx/image.h>
#include <wx/init.h>

#include <memory>
#include <string>

#include "graphics/drivers/driver_params.h"
#include "graphics/drivers/driver_table.h"
#include "graphics/drivers/gdi/device_context.h"
#include "graphics/drivers/win32_driver.h"
#include "graphics/drivers/wx/wxgc_driver.h"
#include "graphics/font_record.h"
#include "graphics/matrix.h"
#include "graphics/image.h"
#include "graphics/tests/graphics_kernel.h"
#include "lokadis/lokadis.h"
#include "tests/image_compare/compare.h"
#include "tests/wx_toolkit/wx_test_toolkit.h"

using namespace gtest_graphics;
namespace ic = pellix::image_compare;

namespace {

constexpr int SIZE = 200;             // pixels and points
// A point maps to 1000/72, about 13.89, device units, so the 200-point page is about 2777.8 units
// on each side. As SIZE also counts pixels, one point covers one pixel.
constexpr float K = 1000.0f / 72.0f;  // device units per point

// googletest takes ownership of the environment and runs it once around the whole program, so the
// toolkit is up before the first fixture creates a bitmap or a DC.
class WxApplication : public ::testing::Environment {
public:
    void SetUp() override { pellix::testing::Start_Wx_Toolkit("wxgc_driver_tests"); }
    void TearDown() override { wxEntryCleanup(); }
};
::testing::Environment* const wx_application = ::testing::AddGlobalTestEnvironment(new WxApplication);

// Whether the message ring holds a message with this text (and kind).
bool RingHas(const std::string& text, int kind = -1) {
    const char* texts[LKD_MESSAGE_CAPACITY];
    const int n = LKDGetMessages(texts, LKD_MESSAGE_CAPACITY);
    // The kind of a message sits in the byte just before its text, which is what texts[i][-1]
    // reads. A negative kind accepts a message of whatever kind.
    for (int i = 0; i < n; ++i)
        if (std::string(texts[i]).find(text) != std::string::npos && (kind < 0 || texts[i][-1] == kind)) return true;
    return false;
}

// Gives each test a fresh bitmap, a memory DC on it and a page where points equal pixels, all
// attached to the driver. No page is open after SetUp: tests that paint call UseWXGC first, and
// WXGCPicture closes the page again before it reads the pixels.
class WXGCDriver : public GraphicsKernel {
protected:
    void SetUp() override {
        GraphicsKernel::SetUp();
        LKDReady("wxgc");
        // The settings are global, so a value stored by one test through WXGC_SetParam would
        // otherwise carry over into the next.
        WXGC_Settings = WXGCSettings{};
        bitmap = wxBitmap(SIZE, SIZE, 24);
        dc = std::make_unique<wxMemoryDC>(bitmap);
        WXGC_SetPage(WXGCPage{SIZE, SIZE, SIZE, SIZE});
        WXGC_Attach(dc.get());
    }
    void TearDown() override {
        // The page ends while its DC is still attached, and the DC is detached before the fixture
        // destroys it. After a test that has already closed its page this call merely returns 0.
        WXGC_EndPage();
        WXGC_Attach(nullptr);
        PS_GState.driver = nullptr;
        GraphicsKernel::TearDown();
    }
    // Opens the page, then makes the driver current. It returns void because ASSERT_EQ needs that,
    // and a failure there leaves only this helper, not the test that called it.
    void UseWXGC() {
        ASSERT_EQ(WXGC_BeginPage(1, 1, nullptr), 1);
        PS_GState.driver = &WXGC_Driver;
        // Device y is 0 at the top of the page and negative below it. The point (20, 180) becomes
        // (277.8, -277.8), which is 20 pixels from the left and 20 from the top.
        PS_GState.CTM = Matrix{K, 0, 0, K, 0, -SIZE * K};
    }
    ic::Image WXGCPicture() {
        // Ending the page comes first so that the drawing is complete in the bitmap. The bitmap is
        // then taken out of the DC while it is converted, since wxWidgets does not support reading
        // a bitmap that is still selected, and is put back for TearDown. Painting again needs a
        // new UseWXGC.
        WXGC_EndPage();
        dc->SelectObject(wxNullBitmap);
        const wxImage image = bitmap.ConvertToImage();
        dc->SelectObject(bitmap);
        ic::Image out(SIZE, SIZE);
        for (int y = 0; y < SIZE; ++y)
            for (int x = 0; x < SIZE; ++x) out.at(x, y) = {image.GetRed(x, y), image.GetGreen(x, y), image.GetBlue(x, y)};
        return out;
    }
    // The same text drawn by the Win32 driver on a GDI-shaped image.
    ic::Image Win32Picture(const char* text) {
        auto gdi = pellix::gdi::DeviceContext::create_image(SIZE, SIZE, 72);
        // The driver that held the slot is kept and put back below, so the table is the same after
        // the picture as before it.
        DeviceDriver* previous = Driver_Install(DRIVER_SLOT_WIN32, &Win32_Driver);
        Win32_SetPage(Win32Page{SIZE, SIZE, SIZE, SIZE});
        Win32_Attach(gdi.get());
        EXPECT_EQ(Win32_BeginPage(1, 1, nullptr), 1);
        PS_GState.driver = &Win32_Driver;
        PS_GState.CTM = Matrix{K, 0, 0, K, 0, -SIZE * K};
        // A failed program is only recorded, not fatal, so the lines that end the page, detach the
        // image and restore the driver table still run.
        EXPECT_EQ(RunPS(text), 0) << LastErrorName();
        Win32_EndPage();
        Win32_Attach(nullptr);
        Driver_Install(DRIVER_SLOT_WIN32, previous);
        PS_GState.driver = nullptr;
        cairo_surface_t* s = gdi->image_surface();
        // Cairo requires a flush before the pixels are read directly, as drawing may still be
        // pending.
        cairo_surface_flush(s);
        ic::Image out(SIZE, SIZE);
        for (int y = 0; y < SIZE; ++y) {
            // Rows are found by the stride, counted in bytes, because cairo may pad a row. Each
            // pixel is one 32-bit word with red in bits 16 to 23, green in 8 to 15 and blue in 0
            // to 7: 0x00FF8000 reads as (255, 128, 0).
            const auto* row = reinterpret_cast<const uint32_t*>(cairo_image_surface_get_data(s) +
                                                                 y * cairo_image_surface_get_stride(s));
            for (int x = 0; x < SIZE; ++x)
                out.at(x, y) = {static_cast<uint8_t>(row[x] >> 16), static_cast<uint8_t>(row[x] >> 8),
                                static_cast<uint8_t>(row[x])};
        }
        return out;
    }
    wxBitmap bitmap;
    // Declared after the bitmap so that it is destroyed first and lets go of the bitmap while that
    // still exists.
    std::unique_ptr<wxMemoryDC> dc;
};

struct Drawing {
    // Becomes the last part of the test's name, so it must be unique in its list and hold only
    // letters, digits and underscores.
    const char* name;
    // A PostScript program in page points, run unchanged through both drivers.
    const char* text;
};

class SameAsWin32 : public WXGCDriver, public ::testing::WithParamInterface<Drawing> {};

TEST_P(SameAsWin32, UpToAntialiasedEdges) {
    const ic::Image reference = Win32Picture(GetParam().text);
    // The reference run leaves its changes in the shared graphics state; the "Clipped" program,
    // for one, ends with its clip still in force. The state is reset before UseWXGC, because
    // initgraphics also resets the matrix that UseWXGC sets.
    PS_initgraphics();
    PS_initclip();
    UseWXGC();
    ASSERT_EQ(RunPS(GetParam().text), 0) << LastErrorName();
    const ic::Image picture = WXGCPicture();
    // Two blank pages would match perfectly, so the reference must show ink before the comparison
    // means anything.
    ASSERT_GT(ic::ink_coverage(reference, 250), 0.02) << "the reference drew nothing";
    // A blended edge pixel lies within half the channel range of one of
    // its neighbours; paint of the wrong colour or in the wrong place
    // differs by the whole range.
    const ic::MatchResult result = ic::match_images(reference, picture, ic::MatchOptions{1, 130});
    EXPECT_LT(result.mismatch_fraction(), 0.002) << result.mismatched << " pixels differ";
}

// The two stars share one path and differ only in the fill rule: the pentagon in the middle has
// winding number 2, so eofill leaves it empty and fill paints it. The one-bit image is 10 samples
// wide, so each row takes two bytes whose last six bits are padding. In "ScaledStroke" the pen is
// scaled 4 by 2 and the line's width changes with its direction.
INSTANTIATE_TEST_SUITE_P(
    Drawings, SameAsWin32,
    ::testing::Values(
        Drawing{"Triangle", "0 0 1 setrgbcolor 20 20 moveto 180 20 lineto 100 180 lineto closepath fill"},
        Drawing{"EvenOddStar", "0 setgray 100 190 moveto 40 10 lineto 190 130 lineto 10 130 lineto 160 10 lineto "
                               "closepath eofill"},
        Drawing{"WindingStar", "0 setgray 100 190 moveto 40 10 lineto 190 130 lineto 10 130 lineto 160 10 lineto "
                               "closepath fill"},
        Drawing{"Circle", "1 0 0 setrgbcolor 100 100 60 0 360 arc fill"},
        Drawing{"WideStroke", "0 0.5 0 setrgbcolor 9 setlinewidth 1 setlinecap 1 setlinejoin "
                              "30 30 moveto 170 60 lineto 60 170 lineto stroke"},
        Drawing{"ScaledStroke", "gsave 4 2 scale 0 setgray 2 setlinewidth 1 setlinecap 1 setlinejoin "
                                "10 20 moveto 40 70 lineto stroke grestore"},
        Drawing{"GrayImage", "gsave 20 20 translate 160 160 scale 4 4 8 [4 0 0 4 0 0] "
                             "{<00ff00ff ff00ff00 00ff00ff ff00ff00>} image grestore"},
        Drawing{"OneBitImage", "gsave 20 20 translate 160 160 scale 10 2 1 [10 0 0 2 0 0] "
                               "{<a5c0 5a00>} image grestore"},
        Drawing{"ColourImage", "gsave 40 40 translate 120 120 scale 2 2 8 [2 0 0 2 0 0] "
                               "{<ff0000 00ff00 0000ff 000000>} false 3 colorimage grestore"},
        Drawing{"Clipped", "50 50 moveto 150 50 lineto 150 150 lineto 50 150 lineto closepath clip newpath "
                           "0 setgray 0 0 moveto 200 0 lineto 100 200 lineto closepath fill"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(WXGCDriver, DeviceNamesFindWin32First) {
    // Both drivers are installed so that the lookup has a real choice to make. They are put back
    // in reverse order at the end.
    DeviceDriver* previous_win32 = Driver_Install(DRIVER_SLOT_WIN32, &Win32_Driver);
    DeviceDriver* previous_wxgc = Driver_Install(DRIVER_SLOT_WXGC, &WXGC_Driver);
    int index = -1;
    EXPECT_EQ(Driver_Find("Display", &index), &Win32_Driver);
    EXPECT_EQ(Driver_Find("printer", &index), &Win32_Driver);
    EXPECT_STREQ(Driver_Name(&WXGC_Driver), "WXGC");
    Driver_Install(DRIVER_SLOT_WXGC, previous_wxgc);
    Driver_Install(DRIVER_SLOT_WIN32, previous_win32);
}

TEST_F(WXGCDriver, MemoryDCPageIsLogged) {
    UseWXGC();
    EXPECT_TRUE(RingHas("INFO: WXGC_BeginPage MemoryDC", LKD_KIND_RUN));
    EXPECT_EQ(WXGC_EndPage(), 1);
    EXPECT_TRUE(RingHas("INFO: WXGC_EndPage", LKD_KIND_RUN));
    EXPECT_EQ(WXGC_EndPage(), 0) << "no page is open any more";
}

TEST_F(WXGCDriver, WindowDCPageIsLogged) {
    auto* frame = new wxFrame(nullptr, wxID_ANY, "wxgc", wxDefaultPosition, wxSize(SIZE, SIZE));
    frame->Show();
    {
        wxClientDC window(frame);
        // Replaces the memory DC that SetUp attached. The inner block detaches this DC and
        // destroys it before the frame it draws on goes away.
        WXGC_Attach(&window);
        EXPECT_EQ(WXGC_BeginPage(1, 1, nullptr), 1);
        EXPECT_TRUE(RingHas("INFO: WXGC_BeginPage WindowDC", LKD_KIND_RUN));
        EXPECT_EQ(WXGC_EndPage(), 1);
        WXGC_Attach(nullptr);
    }
    // wxWidgets deletes top-level windows itself, possibly later, so the frame is given to Destroy
    // and not deleted here.
    frame->Destroy();
}

struct LoggedCall {
    const char* name;
    // A plain function pointer, which works because the lambdas in the list capture nothing.
    int (*call)();
    const char* logged;
};

class LoggedCalls : public WXGCDriver, public ::testing::WithParamInterface<LoggedCall> {};

// No page is opened here: these calls must succeed and log with just a DC attached.
TEST_P(LoggedCalls, PostTheirInfoLine) {
    EXPECT_EQ(GetParam().call(), 1);
    EXPECT_TRUE(RingHas(GetParam().logged, LKD_KIND_RUN));
}

INSTANTIATE_TEST_SUITE_P(
    Calls, LoggedCalls,
    ::testing::Values(LoggedCall{"StartDoc", [] { return WXGC_StartDoc("page.ps", 3); }, "INFO: WXGC_StartDoc page.ps"},
                      LoggedCall{"EndDoc", [] { return WXGC_EndDoc(); }, "INFO: WXGC_EndDoc"},
                      LoggedCall{"InitGraphics", [] { return WXGC_InitGraphics(); }, "INFO: WXGC_InitGraphics"},
                      LoggedCall{"Emphasize", [] { return WXGC_Emphasize(0); }, "INFO: WXGC_Emphasize"},
                      LoggedCall{"SetIcon",
                                 [] {
                                     DriverIcon icon{nullptr, "BOOKMARK"};
                                     return WXGC_SetIcon(0, 0, &icon, 0, 0);
                                 },
                                 "INFO: WXGC_SetIcon BOOKMARK"}),
    [](const auto& info) { return std::string(info.param.name); });

// An SVG DC is neither a memory nor a window DC. The page is refused with two errors, and each
// painting call after it must return 0 for want of a graphics context.
TEST_F(WXGCDriver, OtherDCTypeGivesNoContextAndNoPainting) {
    wxSVGFileDC svg(wxString::FromUTF8((std::string(std::getenv("HOME")) + "/page.svg").c_str()), SIZE, SIZE);
    WXGC_Attach(&svg);
    EXPECT_EQ(WXGC_BeginPage(1, 1, nullptr), 0);
    EXPECT_TRUE(RingHas("ERROR: WXGC_BeginPage Unknown DC Type", LKD_KIND_ERROR));
    EXPECT_TRUE(RingHas("ERROR: WXGC_BeginPage Graphics Context was not created.", LKD_KIND_ERROR));
    // A square of 100 device units, about 7 pixels, inside the page: y runs to -100 because the
    // page lies below zero.
    const PathElement square[] = {{PATH_MOVETO, 0, 0}, {PATH_LINETO, 100, 0}, {PATH_LINETO, 100, -100},
                                  {PATH_CLOSEPATH, 0, 0}};
    EXPECT_EQ(WXGC_Fill(square, 4, PATH_CLIP_NONZERO), 0);
    EXPECT_EQ(WXGC_Stroke(square, 4), 0);
    EXPECT_EQ(WXGC_Clip(square, 4, PATH_CLIP_NONZERO), 0);
    EXPECT_EQ(WXGC_TextOut(0, 0, "x", 1, 0, 0), 0);
    // The SVG DC is a local that dies before TearDown runs, so the driver must let go of it here.
    WXGC_Attach(nullptr);
}

TEST_F(WXGCDriver, ParametersByNameWithoutRegardToCase) {
    int value = -1;
    EXPECT_EQ(WXGC_GetParam("antialiasing", &value), 1);
    // The 1 is the default that SetUp restored through WXGCSettings.
    EXPECT_EQ(value, 1);
    EXPECT_EQ(WXGC_SetParam("ANTIALIASING", 0), 1);
    EXPECT_EQ(WXGC_GetParam("Antialiasing", &value), 1);
    EXPECT_EQ(value, 0);
    EXPECT_EQ(WXGC_SetParam("Clip", 1), 0);
    EXPECT_TRUE(RingHas("ERROR: WXGC_SetParam - no parameter name - Clip", LKD_KIND_ERROR));
    EXPECT_EQ(WXGC_GetParam("Clip", &value), 0);
    EXPECT_TRUE(RingHas("ERROR: WXGC_GetParam - no parameter name - Clip", LKD_KIND_ERROR));
}

TEST_F(WXGCDriver, PointsToPixelsTruncate) {
    WXGC_SetPage(WXGCPage{72, 144, 100, 300});  // 1000 x -2000 device units
    // The scale is 100 pixels per 1000 units across and 300 per 2000 down. So 999 gives 99.9, cut
    // to 99, and -1 gives 0.15, cut to 0. For -1000000000 the product with 100 is -100000000000,
    // which needs more than 32 bits before the division brings it back into range.
    int points[3][2] = {{1000, -2000}, {999, -1}, {-1000000000, 0}};
    ASSERT_EQ(WXGC_LPtoDP(points, 3), 1);
    EXPECT_EQ(points[0][0], 100);
    EXPECT_EQ(points[0][1], 300);
    EXPECT_EQ(points[1][0], 99);
    EXPECT_EQ(points[1][1], 0);
    EXPECT_EQ(points[2][0], -100000000) << "no 32-bit overflow";
    WXGC_SetPage(WXGCPage{0, 0, 100, 100});
    EXPECT_EQ(WXGC_LPtoDP(points, 1), 0) << "an empty page has no pixels to map to";
}

TEST_F(WXGCDriver, OneBitRowsFillExactlyTheImageWidth) {
    UseWXGC();
    // One image unit is ten pixels, row 0 at the top.
    PS_GState.CTM = Matrix{10 * K, 0, 0, -10 * K, 0, 0};
    ImageRecord image;
    Image_InitRecord(&image);
    image.Width = 10;
    image.Height = 1;
    image.BitsPerComponent = 1;
    // With an identity image matrix a sample is one user unit, so the matrix set above alone
    // decides its size on the page.
    image.ImageMatrix = Matrix{1, 0, 0, 1, 0, 0};
    uint8_t palette[256 * 4] = {};
    palette[4] = palette[6] = 255;  // sample 0 black, sample 1 magenta
    // Success is 0 for this call, unlike the 1 that the data and end calls return.
    ASSERT_EQ(WXGC_Image_Begin(&image, 0, nullptr, palette), 0);
    EXPECT_EQ(image.conversion_flags, IMAGE_CONVERT_DECODE | IMAGE_CONVERT_CMYK);
    // Only the top two bits of 0xbf, 1 and 0, are samples 8 and 9. The six ones after them would
    // show as magenta past the image if the driver painted whole bytes.
    const uint8_t row[2] = {0xaa, 0xbf};  // 1010101010, then padding ones
    ASSERT_EQ(WXGC_Image_Data(&image, row, 2), 1);
    EXPECT_EQ(WXGC_Image_Data(&image, row, 2), 0) << "a row beyond the height is refused";
    EXPECT_TRUE(RingHas("INFO: WXGC_Image_Begin 10x1", LKD_KIND_RUN));
    EXPECT_EQ(WXGC_Image_End(&image, nullptr, 1, 0, 0), 1);
    EXPECT_TRUE(RingHas("INFO: CAIRO_Image_End", LKD_KIND_RUN));
    EXPECT_EQ(WXGC_Image_Data(&image, row, 2), 0) << "no image after its end";
    const ic::Image picture = WXGCPicture();
    for (int x = 0; x < 10; ++x) {
        // Bits are read from the highest down, so even samples are ones. Pixel 10 * x + 5 is the
        // middle of a sample, away from blended edges.
        const ic::Rgb expected = x % 2 == 0 ? ic::Rgb{255, 0, 255} : ic::Rgb{0, 0, 0};
        EXPECT_EQ(picture.at(10 * x + 5, 5), expected) << "sample " << x;
    }
    // Pixel 105 is the middle of where an eleventh sample, the first padding bit, would land.
    EXPECT_EQ(picture.at(105, 5), (ic::Rgb{255, 255, 255})) << "nothing beyond the tenth sample";
}

struct FaceCase {
    const char* name;
    const char* face;
    const char* logged;
};

class FaceNames : public WXGCDriver, public ::testing::WithParamInterface<FaceCase> {};

// Text sits on its baseline, upright, at the font's size: 20-point text at
// (20, 100) inks the band above pixel row 100 only.
TEST_P(FaceNames, SelectedFontDrawsUprightText) {
    UseWXGC();
    FontRecord record{};
    // The record only points at the name, so this copy has to live as long as the record is in
    // use.
    std::string face = GetParam().face;
    record.face_name = face.data();
    PS_GState.font = &record;
    // On an em of 1000 units the factor 0.02 gives 20 points, which is 20 pixels here.
    PS_GState.font_matrix = Matrix{0.02f, 0, 0, 0.02f, 0, 0};
    ASSERT_EQ(WXGC_SelectFont(), 1);
    EXPECT_TRUE(RingHas(GetParam().logged));
    EXPECT_TRUE(RingHas("INFO: Selected font: "));
    float x = 20, y = 100;
    Matrix_Transform(&PS_GState.CTM, &x, &y);
    ASSERT_EQ(WXGC_TextOut(x, y, "HHHH", 4, 0, 0), 1);
    // The record is a local, so the global state must not keep pointing at it once the test ends.
    PS_GState.font = nullptr;
    const ic::Image picture = WXGCPicture();
    // Counts dark pixels in a box whose right and bottom bounds are excluded, so the box ending at
    // 101 includes row 100.
    auto ink = [&](int x0, int y0, int x1, int y1) {
        int n = 0;
        for (int py = y0; py < y1; ++py)
            for (int px = x0; px < x1; ++px) n += picture.at(px, py).r < 128;
        return n;
    };
    EXPECT_GT(ink(18, 84, 100, 101), 100) << "no text above the baseline";
    // The letter H has no descender, so nothing may appear here. Row 101 is left out of both boxes
    // as room for a blended edge.
    EXPECT_EQ(ink(0, 102, SIZE, SIZE), 0) << "ink below the baseline";
    EXPECT_EQ(ink(0, 0, SIZE, 78), 0) << "ink far above a 20-point capital";
}

// The known face carries a prefix that is gone from the logged family name. The unknown one is
// logged as an error, yet must pass the same ink checks, so a substitute font has to be drawn.
INSTANTIATE_TEST_SUITE_P(
    Faces, FaceNames,
    ::testing::Values(FaceCase{"KnownFace", "_Pellix_DejaVu Sans", "WARNING: Valid family name: DejaVu Sans"},
                      FaceCase{"UnknownFace", "No Such Face", "ERROR: Invalid family name: No Such Face"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(WXGCDriver, ShadingIsLeftToTheInterpreter) {
    UseWXGC();
    // The fixture's address serves merely as a non-null pointer. It is no shading record, so the
    // test relies on the driver not reading through it; 0 is expected for this and for null alike.
    EXPECT_EQ(WXGC_Shading(reinterpret_cast<ShadingRecord*>(this)), 0);
    EXPECT_EQ(WXGC_Shading(nullptr), 0);
    EXPECT_TRUE(RingHas("INFO: WXGC_Shading", LKD_KIND_RUN));
}

}  // namespace
