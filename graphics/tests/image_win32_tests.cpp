// The Windows-style driver's image code on its own: the bitmap it builds
// from the rows, its header, and what it does when it cannot draw.
#include <gtest/gtest.h>

#include <cairo.h>

#include <cstdio>
#include <string>

#include "graphics/tests/win32_image_page.h"
#include "ps/names.h"
#include "ps/safe_mode.h"

using namespace gtest_graphics;

namespace {

constexpr int kWin32Page = kImagePage;

uint8_t header[IMAGE_HEADER_BYTES];

int end_and_keep_header(ImageRecord* image, uint8_t* block, int components, int a, int b) {
    const int result = Win32_Image_End(image, block, components, a, b);
    std::copy(block, block + IMAGE_HEADER_BYTES, header);
    return result;
}

uint32_t le32(const uint8_t* p) { return p[0] | p[1] << 8 | p[2] << 16 | static_cast<uint32_t>(p[3]) << 24; }

class Win32Images : public Win32ImagePage {
protected:
    void SetUp() override {
        Win32ImagePage::SetUp();
        std::fill(std::begin(header), std::end(header), 0);
        Open_Page("Win32Images", end_and_keep_header);
    }
    // The page pixel at (x, y) from the top left as 0xRRGGBB.
    uint32_t pixel(int x, int y) const {
        cairo_surface_t* s = dc->image_surface();
        cairo_surface_flush(s);
        const uint8_t* data = cairo_image_surface_get_data(s);
        return reinterpret_cast<const uint32_t*>(data + y * cairo_image_surface_get_stride(s))[x] & 0xffffff;
    }
    int red_pixels() const {
        int n = 0;
        for (int y = 0; y < kWin32Page; ++y)
            for (int x = 0; x < kWin32Page; ++x) n += pixel(x, y) == 0xff0000;
        return n;
    }
};

TEST_F(Win32Images, TwoBitGrayBecomesAFourBitBitmapWithFourColours) {
    ASSERT_EQ(RunPS("0 0 translate 100 100 scale 4 1 2 [4 0 0 1 0 0] <1b> image"), 0) << LastErrorName();
    EXPECT_EQ(le32(header), 40u);
    EXPECT_EQ(le32(header + 4), 4u);   // width
    EXPECT_EQ(le32(header + 8), 1u);   // height: positive, bottom-up rows
    EXPECT_EQ(header[12], 1);          // planes
    EXPECT_EQ(header[14], 4);          // bits per pixel
    EXPECT_EQ(le32(header + 20), 4u);  // one row of 4 bytes
    EXPECT_EQ(le32(header + 32), 4u);  // colours used
    EXPECT_EQ(pixel(12, 50), 0x000000u);
    EXPECT_EQ(pixel(37, 50), 0x555555u);
    EXPECT_EQ(pixel(62, 50), 0xaaaaaau);
    EXPECT_EQ(pixel(87, 50), 0xffffffu);
}

TEST_F(Win32Images, ColourRowsAreStoredBlueGreenRed) {
    ASSERT_EQ(RunPS("100 100 scale 2 2 8 [2 0 0 -2 0 2] <ff0000 0000ff 00ff00 ffffff> false 3 colorimage"), 0)
        << LastErrorName();
    EXPECT_EQ(header[14], 24);
    EXPECT_EQ(le32(header + 32), 0u);
    EXPECT_EQ(pixel(25, 25), 0xff0000u);  // first row is the top
    EXPECT_EQ(pixel(75, 25), 0x0000ffu);
    EXPECT_EQ(pixel(25, 75), 0x00ff00u);
}

TEST_F(Win32Images, AMaskLeavesItsUnmarkedSamplesAlone) {
    ASSERT_EQ(RunPS("100 100 scale 1 1 8 [1 0 0 1 0 0] <80> image"
                    " 1 0 0 setrgbcolor 2 1 false [2 0 0 1 0 0] <40> imagemask"),
              0)
        << LastErrorName();
    EXPECT_EQ(pixel(25, 50), 0xff0000u);  // sample 0 paints
    EXPECT_EQ(pixel(75, 50), 0x808080u);  // sample 1 shows the gray below
}

// A mask shrunk to a third, each pixel over one painting and two clear
// samples, painted as gs paints it. On the page a pixel paints when a
// painting sample covers its centre: none does where the mask starts on a
// pixel's edge, every one where it starts 0.4 pixel in (every pixel a
// painting sample fell in painted, a third more ink than gs, before). A
// glyph procedure's mask is set with the glyph's origin on the nearest
// pixel corner, and in a glyph a cache may keep (setcachedevice, as
// printer drivers' bitmap glyphs are) each painting sample reaches a
// quarter of a pixel further on every side, so that every stroke shows.
TEST_F(Win32Images, AShrunkMaskPaintsAsGhostscriptOnThePageAndInAGlyph) {
    const std::string mask = " 48 1 false [48 0 0 1 0 0] <6DB6DB6DB6DB> imagemask";
    auto glyph = [&mask](const std::string& metrics, const std::string& at) {
        return "/E 256 array def 0 1 255 { E exch /g put } for /G << /FontType 3 /FontMatrix [1 0 0 1 0 0] "
               "/Encoding E /BuildChar { pop pop " +
               metrics + " 16 16 scale" + mask + " } >> def /x 3 G makefontID G exch /FID exch put G setfont " + at +
               " moveto (a) show";
    };
    const struct {
        std::string program;
        bool strokes_across;  // the strokes cross a row of pixels (else a column)
        int inked;
    } cases[] = {
        {"gsave 10 10 translate 16 16 scale" + mask + " grestore", true, 0},
        {"gsave 26 10 translate 90 rotate 16 16 scale" + mask + " grestore", false, 0},
        {"gsave 10.4 10 translate 16 16 scale" + mask + " grestore", true, 16},
        {glyph("16 0 setcharwidth", "10.4 10"), true, 0},
        {glyph("16 0 0 0 16 16 setcachedevice", "10 10"), true, 16},
        {glyph("16 0 0 0 16 16 setcachedevice", "9.7 10"), true, 16},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.program);
        ASSERT_EQ(RunPS(c.program.c_str()), 0) << LastErrorName();
        int inked = 0;
        for (int i = 10; i < 26; ++i)
            inked += (c.strokes_across ? pixel(i, kWin32Page - 18) : pixel(18, kWin32Page - i - 1)) == 0;
        EXPECT_EQ(inked, c.inked);
        cairo_t* cr = cairo_create(dc->image_surface());
        cairo_set_source_rgb(cr, 1, 1, 1);
        cairo_paint(cr);
        cairo_destroy(cr);
    }
}

// An image drawn smaller than its samples is smoothed, yet it keeps its
// colour to its edges: the pixels whose centres it covers are the image's
// whatever part of them it covers, as GDI and gs paint them, and those
// beyond keep the page. Smoothing took in the white beyond the edge: a
// photograph had a pale row along its bottom.
TEST_F(Win32Images, AShrunkImageKeepsItsColourToItsEdges) {
    Win32Image_SetTestMode(false);
    ASSERT_EQ(RunPS("/s 64 string def 0 1 63 { s exch 64 put } for "
                    "10.3 10.3 translate 40.4 40.4 scale 64 64 8 [64 0 0 64 0 0] {s} image"),
              0)
        << LastErrorName();
    // x from 10.3 to 50.7, rows from 100 - 50.7 to 100 - 10.3.
    for (int y = 47; y < 93; ++y)
        for (int x = 8; x < 53; ++x) {
            const bool inside = x >= 10 && x <= 50 && y >= 49 && y <= 89;
            EXPECT_EQ(pixel(x, y), inside ? 0x404040u : 0xffffffu) << x << "," << y;
        }
}

TEST_F(Win32Images, ABitmapCairoCannotHoldIsOutlinedInRed) {
    ASSERT_EQ(RunPS("/s 5000 string def 10 10 translate 80 80 scale 40000 1 1 [40000 0 0 1 0 0] {s} image"), 0)
        << LastErrorName();
    EXPECT_TRUE(MessagesContain("REASON: Potentially, memory is low"));
    EXPECT_GT(red_pixels(), 200);
}

TEST_F(Win32Images, PlacementsBeyondTheDeviceDrawNothingAndSayNothing) {
    ASSERT_EQ(RunPS("2 1 8 [1e-9 0 0 1e-9 0 0] <00ff> image 0 0 scale 2 1 8 [2 0 0 1 0 0] <00ff> image"), 0)
        << LastErrorName();
    EXPECT_FALSE(MessagesContain("REASON"));
    EXPECT_EQ(pixel(50, 50), 0xffffffu);
    EXPECT_EQ(red_pixels(), 0);
}

TEST_F(Win32Images, AnImageOfTwoInksIsNotDrawnAsNoise) {
    ASSERT_EQ(RunPS("[/DeviceN [/a /b] /DeviceGray {pop}] setcolorspace 100 100 scale"
                    " << /Width 2 /Height 1 /BitsPerComponent 8 /ImageMatrix [2 0 0 1 0 0] /Decode [0 1 0 1]"
                    " /DataSource <00ff00ff> >> image"),
              0)
        << LastErrorName();
    EXPECT_EQ(pixel(25, 50), 0xffffffu);
    EXPECT_EQ(pixel(75, 50), 0xffffffu);
}

TEST_F(Win32Images, ABitmapBeyondTheMemoryCapIsRefusedWithAMessage) {
    ImageRecord image;
    Image_InitRecord(&image);
    Parse_ColorSpace(PS_make_name(PS_intern("DeviceRGB", 0), false), &image.color_space, 0);
    image.Width = image.Height = 20000;
    image.BitsPerComponent = 1;
    uint8_t palette[4 * IMAGE_PALETTE_ENTRIES] = {};
    void* hook = nullptr;
    EXPECT_EQ(Win32_Image_Begin(&image, 0, &hook, palette), 0);
    EXPECT_EQ(image.conversion_flags, IMAGE_CONVERT_DECODE | IMAGE_CONVERT_CMYK);
    EXPECT_TRUE(MessagesContain("ERROR: Not enought memory for processing Image ..."));
    const uint8_t row[3] = {1, 2, 3};
    EXPECT_EQ(Win32_Image_Data(&image, row, 3), 0);
}

// An 8-bit grey image of 9000 x 9000 holds 81 MB of bitmap, under the
// document's limit of 256 MB, but is painted through a surface of four
// bytes a pixel: counted at that, it is refused before anything is held.
TEST_F(Win32Images, AnImageIsCountedAtTheBytesItIsPaintedWith) {
    ImageRecord image;
    Image_InitRecord(&image);
    Parse_ColorSpace(PS_make_name(PS_intern("DeviceGray", 0), false), &image.color_space, 0);
    image.Width = image.Height = 9000;
    image.BitsPerComponent = 8;
    uint8_t palette[4 * IMAGE_PALETTE_ENTRIES] = {};
    void* hook = nullptr;
    const int scope = PS_BeginDocument();
    EXPECT_EQ(Win32_Image_Begin(&image, 0, &hook, palette), 0);
    PS_EndDocument(scope);
    EXPECT_TRUE(MessagesContain("ERROR: Not enought memory for processing Image ..."));
    const uint8_t row[3] = {1, 2, 3};
    EXPECT_EQ(Win32_Image_Data(&image, row, 3), 0);
}

TEST_F(Win32Images, RowsPastTheHeightAreIgnored) {
    ImageRecord image;
    Image_InitRecord(&image);
    image.Width = 8;
    image.Height = 1;
    image.BitsPerComponent = 8;
    uint8_t palette[4 * IMAGE_PALETTE_ENTRIES] = {};
    void* hook = nullptr;
    Win32_Image_Begin(&image, 0, &hook, palette);
    const uint8_t row[64] = {};
    EXPECT_EQ(Win32_Image_Data(&image, row, 64), 1);  // longer than a row: cut to the stride
    EXPECT_EQ(Win32_Image_Data(&image, row, 8), 1);   // beyond the height: dropped
    Win32Image_SetContext(nullptr);
    uint8_t block[IMAGE_COLOR_BLOCK] = {};
    EXPECT_EQ(Win32_Image_End(&image, block, 1, 0, 0), 1);
}

}  // namespace
