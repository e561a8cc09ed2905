// SaveDC / RestoreDC bring back the whole state, nest, and put the clip
// back on the cairo context.
#include <gtest/gtest.h>

#include "graphics/drivers/gdi/device_context.h"
#include "graphics/drivers/gdi/tests/surface_image.h"

namespace pellix::gdi {
namespace {

using testing::surface_image;

// One box of the given size; the default-built Region further down holds no box at all.
Region rect_region(int x, int y, int w, int h) { return Region({{x, y, w, h}}); }

// The rectangle reaches 1000 units past the page on every side, so in the default mapping the
// current clip alone decides which pixels change.
void fill_device(DC& dc, int width, int height, ColorRef color) {
    SelectBrush(dc, CreateSolidBrush(color));
    BeginPath(dc);
    MoveToEx(dc, -1000, -1000);
    LineTo(dc, width + 1000, -1000);
    LineTo(dc, width + 1000, height + 1000);
    LineTo(dc, -1000, height + 1000);
    CloseFigure(dc);
    EndPath(dc);
    FillPath(dc);
}

TEST(SaveRestore, NestedLevelsComeBackInOrder) {
    auto dc = DeviceContext::create_image(20, 20, 96);
    SetTextColor(*dc, rgb(255, 0, 0));
    EXPECT_EQ(SaveDC(*dc), 1);

    SetTextColor(*dc, rgb(0, 0, 255));
    SetMapMode(*dc, MM_HIENGLISH);
    SetBkMode(*dc, TRANSPARENT);
    SetPolyFillMode(*dc, WINDING);
    SetMiterLimit(*dc, 3);
    SelectPen(*dc, *ExtCreatePen(PS_GEOMETRIC | PS_ENDCAP_FLAT, 7, rgb(1, 2, 3), 0, nullptr));
    EXPECT_EQ(SaveDC(*dc), 2);

    SetTextColor(*dc, rgb(0, 255, 0));
    SetMapMode(*dc, MM_ANISOTROPIC);
    SetViewportOrgEx(*dc, 5, 6);
    // GDI accepts a world transform only in advanced graphics mode, so the mode is switched first.
    SetGraphicsMode(*dc, GM_ADVANCED);
    SetWorldTransform(*dc, XForm{2, 0, 0, 2, 0, 0});
    EXPECT_EQ(SaveDC(*dc), 3);
    SetTextColor(*dc, rgb(9, 9, 9));

    // A negative level counts back from the newest save: -1 takes level 3 and undoes only the last
    // text colour.
    ASSERT_TRUE(RestoreDC(*dc, -1));
    EXPECT_EQ(GetTextColor(*dc), rgb(0, 255, 0));
    EXPECT_EQ(GetGraphicsMode(*dc), GM_ADVANCED);
    XForm w;
    GetWorldTransform(*dc, &w);
    EXPECT_EQ(w.eM11, 2);

    // Levels 1 and 2 are left. The positive number 2 names the second save and removes it, so the
    // -1 further down reaches level 1.
    ASSERT_TRUE(RestoreDC(*dc, 2)) << "absolute level";
    EXPECT_EQ(GetTextColor(*dc), rgb(0, 0, 255));
    EXPECT_EQ(GetMapMode(*dc), MM_HIENGLISH);
    // Advanced mode, the viewport origin and the world transform were set after the second save,
    // so the defaults must show again.
    EXPECT_EQ(GetGraphicsMode(*dc), GM_COMPATIBLE);
    Point org;
    GetViewportOrgEx(*dc, &org);
    EXPECT_EQ(org.x, 0);
    EXPECT_EQ(GetBkMode(*dc), TRANSPARENT);
    EXPECT_EQ(GetPolyFillMode(*dc), WINDING);
    EXPECT_EQ(dc->state.miter_limit, 3);
    EXPECT_EQ(dc->state.pen.width, 7);

    ASSERT_TRUE(RestoreDC(*dc, -1));
    EXPECT_EQ(GetTextColor(*dc), rgb(255, 0, 0));
    EXPECT_EQ(GetMapMode(*dc), MM_TEXT);
    EXPECT_EQ(GetBkMode(*dc), OPAQUE);
    EXPECT_EQ(dc->state.pen.kind, PenKind::cosmetic);
    EXPECT_TRUE(dc->saved.empty());
}

TEST(SaveRestore, LevelsThatDoNotExistAreRefused) {
    auto dc = DeviceContext::create_image(4, 4);
    EXPECT_FALSE(RestoreDC(*dc, -1));
    EXPECT_FALSE(RestoreDC(*dc, 1));
    SaveDC(*dc);
    SaveDC(*dc);
    // Two saves make 1, 2, -1 and -2 valid; 0, 3 and -3 lie just outside. A refused call must
    // leave the stack as it was.
    EXPECT_FALSE(RestoreDC(*dc, 0));
    EXPECT_FALSE(RestoreDC(*dc, 3));
    EXPECT_FALSE(RestoreDC(*dc, -3));
    EXPECT_EQ(dc->saved.size(), 2u);
    // Two levels back is the first save, and the newer one is dropped with it.
    EXPECT_TRUE(RestoreDC(*dc, -2));
    EXPECT_TRUE(dc->saved.empty());
}

TEST(SaveRestore, ClipComesBackOnTheCanvas) {
    auto dc = DeviceContext::create_image(20, 10);
    Region left = rect_region(0, 0, 10, 10);
    Region right = rect_region(10, 0, 10, 10);
    SelectClipRgn(*dc, &left);
    SaveDC(*dc);
    SelectClipRgn(*dc, &right);
    // Black reaches only columns 10 to 19. If RestoreDC brought back the state but not cairo's
    // clip, the red fill would land there too.
    fill_device(*dc, 20, 10, rgb(0, 0, 0));
    RestoreDC(*dc, -1);
    fill_device(*dc, 20, 10, rgb(255, 0, 0));
    auto image = surface_image(*dc);
    EXPECT_EQ(image.at(5, 5), (image_compare::Rgb{255, 0, 0})) << "left clip is back";
    EXPECT_EQ(image.at(15, 5), (image_compare::Rgb{0, 0, 0})) << "right half kept";

    SaveDC(*dc);
    // An empty region clips everything away, whereas the null pointer used later removes the clip.
    Region none;
    SelectClipRgn(*dc, &none);
    fill_device(*dc, 20, 10, rgb(0, 0, 255));
    image = surface_image(*dc);
    EXPECT_EQ(image.at(5, 5), (image_compare::Rgb{255, 0, 0})) << "an empty clip paints nothing";
    RestoreDC(*dc, -1);
    SelectClipRgn(*dc, nullptr);
    fill_device(*dc, 20, 10, rgb(0, 0, 255));
    image = surface_image(*dc);
    EXPECT_EQ(image.at(15, 5), (image_compare::Rgb{0, 0, 255})) << "no clip paints all";
}

}  // namespace
}  // namespace pellix::gdi
