// Bitmaps on the context: orientation of bottom-up rows, palettes, the
// two-pass transparent mask, rotation through the world transform, and
// smoothing only where asked.
#include <gtest/gtest.h>

#include <climits>
#include <vector>

#include "graphics/drivers/gdi/dib.h"
#include "graphics/drivers/gdi/tests/surface_image.h"

namespace pellix::gdi {
namespace {

using image_compare::Image;
using image_compare::Rgb;
using testing::surface_image;

const Rgb kRed{255, 0, 0}, kGreen{0, 255, 0}, kBlue{0, 0, 255}, kWhite{255, 255, 255},
    kBlackPixel{0, 0, 0};

// 2 x 2, 24 bits, bottom-up: stored bottom row first (blue, white), then
// the top row (red, green).
struct Quad24 {
    BitmapInfo info;
    std::vector<std::uint8_t> bits;
    Quad24() : bits(2 * static_cast<std::size_t>(dib_row_stride(2, 24))) {
        info.width = 2;
        info.height = 2;
        info.bit_count = 24;
        int stride = dib_row_stride(2, 24);
        auto put = [&](int row, int x, Rgb c) {
            std::uint8_t* p = bits.data() + row * stride + 3 * x;
            p[0] = c.b;
            p[1] = c.g;
            p[2] = c.r;
        };
        put(0, 0, kBlue);
        put(0, 1, kWhite);
        put(1, 0, kRed);
        put(1, 1, kGreen);
    }
};

TEST(Dib, BottomUpRowsLandTopRowFirst) {
    Quad24 q;
    auto dc = DeviceContext::create_image(40, 40);
    EXPECT_EQ(StretchDIBits(*dc, 10, 10, 20, 20, 0, 0, 2, 2, q.bits.data(), q.info, SRCCOPY), 2);
    Image image = surface_image(*dc);
    EXPECT_EQ(image.at(10, 10), kRed);
    EXPECT_EQ(image.at(29, 10), kGreen);
    EXPECT_EQ(image.at(10, 29), kBlue);
    EXPECT_EQ(image.at(29, 29), kWhite);
    EXPECT_EQ(image.at(9, 10), kWhite) << "nothing outside the destination";
    EXPECT_EQ(image.at(15, 30), kWhite);

    // A negative destination height flips, as the driver places images on
    // a page whose y axis points up.
    auto flipped = DeviceContext::create_image(40, 40);
    StretchDIBits(*flipped, 10, 30, 20, -20, 0, 0, 2, 2, q.bits.data(), q.info, SRCCOPY);
    image = surface_image(*flipped);
    EXPECT_EQ(image.at(10, 10), kBlue);
    EXPECT_EQ(image.at(29, 29), kGreen);

    // A source rectangle with its origin at the lower left: the bottom row.
    auto bottom = DeviceContext::create_image(40, 40);
    EXPECT_EQ(StretchDIBits(*bottom, 0, 0, 20, 10, 0, 0, 2, 1, q.bits.data(), q.info, SRCCOPY), 1);
    image = surface_image(*bottom);
    EXPECT_EQ(image.at(0, 0), kBlue);
    EXPECT_EQ(image.at(19, 9), kWhite);
}

TEST(Dib, PaletteDepths) {
    struct Case {
        int bit_count;
        std::vector<std::uint8_t> row;  // one row of 4 pixels: indices 0, 1, 2, 3
    } cases[] = {
        {8, {0, 1, 2, 3}},
        {4, {0x01, 0x23, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bit_count);
        BitmapInfo info;
        info.width = 4;
        info.height = -1;  // top-down
        info.bit_count = c.bit_count;
        info.colors[0] = {0, 0, 255, 0};  // red (blue, green, red order)
        info.colors[1] = {0, 255, 0, 0};
        info.colors[2] = {255, 0, 0, 0};
        info.colors[3] = {0, 0, 0, 0};
        std::vector<std::uint8_t> bits = c.row;
        bits.resize(static_cast<std::size_t>(dib_row_stride(4, c.bit_count)));
        auto dc = DeviceContext::create_image(8, 2);
        ASSERT_EQ(StretchDIBits(*dc, 0, 0, 8, 2, 0, 0, 4, 1, bits.data(), info, SRCCOPY), 1);
        Image image = surface_image(*dc);
        EXPECT_EQ(image.at(0, 0), kRed);
        EXPECT_EQ(image.at(3, 1), kGreen);
        EXPECT_EQ(image.at(4, 0), kBlue);
        EXPECT_EQ(image.at(7, 1), kBlackPixel);
    }
}

// The driver's transparent mask: a first SRCPAINT pass with the unmarked
// entry black, a second SRCAND pass with it white. Marked samples take the
// colour, unmarked ones keep whatever was on the page.
TEST(Dib, TwoPassMaskLeavesUnmarkedSamplesAlone) {
    auto dc = DeviceContext::create_image(16, 4);
    SelectBrush(*dc, CreateSolidBrush(rgb(255, 0, 0)));
    SelectPen(*dc, *CreatePen(PS_SOLID, 0, rgb(255, 0, 0)));
    PointF band[] = {{0, 0}, {8, 0}, {8, 4}, {0, 4}};
    Polygon(*dc, band, 4);  // left half red, right half white

    BitmapInfo mask;
    mask.width = 8;
    mask.height = 1;
    mask.bit_count = 1;
    std::uint8_t bits[4] = {0x55, 0, 0, 0};  // 0 1 0 1 ...: entry 1 unmarked
    mask.colors[0] = {255, 0, 0, 0};          // marked: blue
    mask.colors[1] = {0, 0, 0, 0};            // unmarked: black for the OR pass
    StretchDIBits(*dc, 0, 0, 16, 4, 0, 0, 8, 1, bits, mask, SRCPAINT);
    mask.colors[1] = {255, 255, 255, 0};  // white for the AND pass
    StretchDIBits(*dc, 0, 0, 16, 4, 0, 0, 8, 1, bits, mask, SRCAND);

    Image image = surface_image(*dc);
    EXPECT_EQ(image.at(0, 1), kBlue);   // sample 0 marked, on red
    EXPECT_EQ(image.at(2, 1), kRed);    // sample 1 unmarked, red kept
    EXPECT_EQ(image.at(8, 1), kBlue);   // sample 4 marked, on white
    EXPECT_EQ(image.at(10, 1), kWhite); // sample 5 unmarked, white kept
}

TEST(Dib, WorldTransformRotatesTheUnitSquare) {
    Quad24 q;
    auto dc = DeviceContext::create_image(60, 60);
    SetGraphicsMode(*dc, GM_ADVANCED);
    // A quarter turn: image x runs down the page, image y runs left.
    ASSERT_TRUE(SetWorldTransform(*dc, XForm{0, 40, -40, 0, 50, 10}));
    EXPECT_EQ(StretchDIBits(*dc, 0, 0, 1, 1, 0, 0, 2, 2, q.bits.data(), q.info, SRCCOPY), 2);
    Image image = surface_image(*dc);
    EXPECT_EQ(image.at(45, 15), kRed);    // image top left
    EXPECT_EQ(image.at(45, 45), kGreen);  // image top right
    EXPECT_EQ(image.at(15, 15), kBlue);   // image bottom left
    EXPECT_EQ(image.at(55, 30), kWhite);  // right of the image: page
}

TEST(Dib, OnlyHalftoneAveragesWhenShrinking) {
    BitmapInfo info;
    info.width = 8;
    info.height = 8;
    info.bit_count = 1;
    info.colors[0] = {0, 0, 0, 0};
    info.colors[1] = {255, 255, 255, 0};
    std::vector<std::uint8_t> bits(8 * 4);
    for (int y = 0; y < 8; ++y) bits[static_cast<std::size_t>(y) * 4] = (y % 2) ? 0x55 : 0xaa;
    auto grey_pixels = [&](int mode, int size) {
        auto dc = DeviceContext::create_image(size, size);
        SetStretchBltMode(*dc, mode);
        StretchDIBits(*dc, 0, 0, size, size, 0, 0, 8, 8, bits.data(), info, SRCCOPY);
        int grey = 0;
        for (const Rgb& p : surface_image(*dc).pixels) grey += p.r > 40 && p.r < 215;
        return grey;
    };
    EXPECT_GT(grey_pixels(HALFTONE, 4), 8);
    EXPECT_EQ(grey_pixels(BLACKONWHITE, 4), 0);
    EXPECT_EQ(grey_pixels(HALFTONE, 32), 0) << "enlarging replicates";
    EXPECT_EQ(SetStretchBltMode(*DeviceContext::create_image(1, 1), 9), 0);
}

TEST(Dib, RefusesWhatItCannotDraw) {
    Quad24 q;
    auto dc = DeviceContext::create_image(16, 16);
    BitmapInfo odd = q.info;
    odd.bit_count = 16;
    EXPECT_EQ(StretchDIBits(*dc, 0, 0, 4, 4, 0, 0, 2, 2, q.bits.data(), odd, SRCCOPY), 0);
    EXPECT_EQ(StretchDIBits(*dc, 0, 0, 4, 4, 0, 0, 2, 2, q.bits.data(), q.info, 99), 0);
    EXPECT_EQ(StretchDIBits(*dc, 0, 0, 4, 4, 5, 5, 2, 2, q.bits.data(), q.info, SRCCOPY), 0);
    EXPECT_EQ(StretchDIBits(*dc, 0, 0, INT_MAX, INT_MAX, 0, 0, 2, 2, q.bits.data(), q.info, SRCCOPY), 0);
    EXPECT_EQ(StretchDIBits(*dc, 0, 0, 4, 4, 0, 0, 2, 2, nullptr, q.info, SRCCOPY), 0);
    // A source rectangle reaching past the bitmap is cut to it.
    EXPECT_EQ(StretchDIBits(*dc, 0, 0, 8, 8, 1, 0, 4, 2, q.bits.data(), q.info, SRCCOPY), 2);
    EXPECT_EQ(surface_image(*dc).at(0, 0), kGreen);
    EXPECT_EQ(cairo_status(dc->cairo()), CAIRO_STATUS_SUCCESS);
}

}  // namespace
}  // namespace pellix::gdi

namespace pellix::gdi {
namespace {

TEST(DrawIcon, PaintsAtDevicePixelSizeWithItsAlpha) {
    cairo_surface_t* icon = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 4, 4);
    cairo_t* cr = cairo_create(icon);
    cairo_set_source_rgb(cr, 0, 0, 1);
    cairo_rectangle(cr, 0, 0, 2, 4);  // left half blue, right half transparent
    cairo_fill(cr);
    cairo_destroy(cr);

    auto dc = DeviceContext::create_image(20, 20, 96);
    SetMapMode(*dc, MM_HIENGLISH);  // the icon keeps its pixel size anyway
    SetViewportOrgEx(*dc, 0, 20);
    Point anchor{10, 10};
    DPtoLP(*dc, &anchor, 1);
    ASSERT_TRUE(DrawIcon(*dc, anchor.x, anchor.y, icon));
    Image image = surface_image(*dc);
    EXPECT_EQ(image.at(10, 10), kBlue);
    EXPECT_EQ(image.at(11, 13), kBlue);
    EXPECT_EQ(image.at(12, 10), kWhite) << "transparent part";
    EXPECT_EQ(image.at(10, 14), kWhite);
    EXPECT_FALSE(DrawIcon(*dc, 0, 0, nullptr));
    cairo_surface_destroy(icon);
}

// A page drawn in a memory context and copied to the printer's: straight,
// inverted, and mirrored left to right by an isotropic map.
TEST(BitBlt, CopiesInvertsAndMirrors) {
    auto page = DeviceContext::create_image(20, 10);
    SelectBrush(*page, CreateSolidBrush(rgb(255, 0, 0)));
    SelectPen(*page, *CreatePen(PS_SOLID, 0, rgb(255, 0, 0)));
    PointF left[] = {{0, 0}, {4, 0}, {4, 9}, {0, 9}};
    Polygon(*page, left, 4);  // columns 0..4 red

    auto straight = DeviceContext::create_image(20, 10);
    ASSERT_TRUE(BitBlt(*straight, 0, 0, 20, 10, *page, 0, 0, SRCCOPY));
    Image image = surface_image(*straight);
    EXPECT_EQ(image.at(2, 5), kRed);
    EXPECT_EQ(image.at(15, 5), kWhite);

    auto negative = DeviceContext::create_image(20, 10);
    ASSERT_TRUE(BitBlt(*negative, 0, 0, 20, 10, *page, 0, 0, NOTSRCCOPY));
    image = surface_image(*negative);
    EXPECT_EQ(image.at(2, 5), (Rgb{0, 255, 255}));
    EXPECT_EQ(image.at(15, 5), kBlackPixel);

    auto mirrored = DeviceContext::create_image(20, 10);
    SetMapMode(*mirrored, MM_ISOTROPIC);
    SetWindowExtEx(*mirrored, 1, 1);
    SetWindowOrgEx(*mirrored, 0, 0);
    SetViewportExtEx(*mirrored, -1, 1);
    SetViewportOrgEx(*mirrored, 20, 0);
    ASSERT_TRUE(BitBlt(*mirrored, 0, 0, 20, 10, *page, 0, 0, SRCCOPY));
    image = surface_image(*mirrored);
    EXPECT_EQ(image.at(17, 5), kRed);
    EXPECT_EQ(image.at(2, 5), kWhite);

    EXPECT_FALSE(BitBlt(*straight, 0, 0, 5, 5, *straight, 0, 0, SRCPAINT));
    EXPECT_FALSE(BitBlt(*straight, INT_MAX, INT_MIN, INT_MAX, INT_MAX, *page, INT_MAX, 0, SRCCOPY));
    BitBlt(*straight, INT_MIN, INT_MIN, INT_MAX, INT_MAX, *page, INT_MIN, INT_MIN, SRCCOPY);
    EXPECT_EQ(cairo_status(straight->cairo()), CAIRO_STATUS_SUCCESS);
    auto borrowed_surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, 4, 4);
    cairo_t* cr = cairo_create(borrowed_surface);
    {
        auto borrowed = DeviceContext::attach(cr, 4, 4);
        EXPECT_FALSE(BitBlt(*straight, 0, 0, 4, 4, *borrowed, 0, 0, SRCCOPY))
            << "a borrowed context has no bitmap of its own";
    }
    cairo_destroy(cr);
    cairo_surface_destroy(borrowed_surface);
}

}  // namespace
}  // namespace pellix::gdi
