// Text through the device context with a real system font (DejaVu Sans):
// sizes, explicit advances, alignment, escapement, transforms and
// background.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>

#include "graphics/drivers/gdi/text.h"
#include "graphics/drivers/gdi/tests/surface_image.h"

namespace pellix::gdi {
namespace {

using image_compare::Image;
using testing::is_ink;
using testing::surface_image;

// The limits start inverted, so the first ink pixel sets all four. Without ink they stay that way
// and width() and height() come out negative.
struct InkBox {
    int left = 1 << 30, top = 1 << 30, right = -1, bottom = -1;
    int width() const { return right - left + 1; }
    int height() const { return bottom - top + 1; }
};

InkBox ink_box(const Image& image) {
    InkBox box;
    for (int y = 0; y < image.height; ++y)
        for (int x = 0; x < image.width; ++x)
            if (is_ink(image, x, y)) {
                box.left = std::min(box.left, x);
                box.right = std::max(box.right, x);
                box.top = std::min(box.top, y);
                box.bottom = std::max(box.bottom, y);
            }
    return box;
}

// Starting columns of the ink runs along row y.
std::vector<int> run_starts(const Image& image, int y) {
    std::vector<int> starts;
    // At x = 0 the left neighbour is outside the image and counts as blank, so ink in the first
    // column still starts a run.
    for (int x = 0; x < image.width; ++x)
        if (is_ink(image, x, y) && !is_ink(image, x - 1, y)) starts.push_back(x);
    return starts;
}

// Shared set-up for the text tests: a font of chosen height, width and escapement, and a page
// whose text y is the baseline and whose background stays unpainted.
class Text : public ::testing::Test {
protected:
    void SetUp() override {
        LogFont log;
        log.face_name = "DejaVu Sans";
        // Fontconfig answers an unknown family with a substitute, so success is not enough: the
        // family name must match too, or the expected proportions would not hold.
        auto probe = CreateFontIndirect(log);
        if (!probe || font_family(*probe) != "DejaVu Sans") GTEST_SKIP() << "no DejaVu Sans";
    }
    static Font font(int height, int width = 0, int escapement = 0) {
        LogFont log;
        log.height = height;
        log.width = width;
        log.escapement = escapement;
        log.face_name = "DejaVu Sans";
        // The optional is dereferenced unchecked, since SetUp has already resolved this face.
        return *CreateFontIndirect(log);
    }
    static std::unique_ptr<DC> page(int w = 400, int h = 300) {
        auto dc = DeviceContext::create_image(w, h);
        SetTextAlign(*dc, TA_BASELINE);
        SetBkMode(*dc, TRANSPARENT);
        return dc;
    }
};

TEST_F(Text, EmHeightSetsTheCapHeight) {
    auto dc = page();
    // A negative height is the em size, here 100 pixels, so a capital should be about 0.729 * 100
    // = 73 rows tall.
    SelectFont(*dc, font(-100));
    ASSERT_TRUE(TextOutA(*dc, 20, 200, "H", 1));
    InkBox box = ink_box(surface_image(*dc));
    EXPECT_NEAR(box.height(), 73, 2) << "DejaVu's capitals are 0.729 em";
    EXPECT_NEAR(box.bottom, 199, 1) << "standing on the baseline";
}

TEST_F(Text, ExplicitAdvancesPlaceEachGlyph) {
    auto dc = page();
    SelectFont(*dc, font(-100));
    // Each advance moves the pen after its glyph: the origins are 20, 110 and 155, and the last 0
    // affects no glyph.
    int dx[] = {90, 45, 0};
    ASSERT_TRUE(ExtTextOutA(*dc, 20, 200, "lll", 3, dx));
    // Row 170 is 30 pixels above the baseline and cuts each stem once, so every run start marks
    // one glyph.
    std::vector<int> starts = run_starts(surface_image(*dc), 170);
    ASSERT_EQ(starts.size(), 3u);
    EXPECT_NEAR(starts[1] - starts[0], 90, 1);
    EXPECT_NEAR(starts[2] - starts[1], 45, 1);

    // Without dx the font's own advance applies, and it must agree with the width that
    // GetCharWidth32A reports.
    auto natural = page();
    SelectFont(*natural, font(-100));
    TextOutA(*natural, 20, 200, "ll", 2);
    int width_of_l = 0;
    ASSERT_TRUE(GetCharWidth32A(*natural, 'l', 'l', &width_of_l));
    starts = run_starts(surface_image(*natural), 170);
    ASSERT_EQ(starts.size(), 2u);
    EXPECT_NEAR(starts[1] - starts[0], width_of_l, 1);
}

TEST_F(Text, WidthsAndMetricsScaleWithTheFont) {
    auto dc = page();
    SelectFont(*dc, font(-100));
    TextMetric m100;
    ASSERT_TRUE(GetTextMetrics(*dc, &m100));
    EXPECT_EQ(m100.height, m100.ascent + m100.descent);
    EXPECT_GT(m100.height, 100) << "the cell is taller than the em";
    // The range is inclusive: i, j, k, l, m take five entries, with 'm' at index 4.
    int im[5], wide_im[5];
    ASSERT_TRUE(GetCharWidth32A(*dc, 'i', 'm', im));
    ASSERT_TRUE(GetCharWidth32W(*dc, 'i', 'm', wide_im));
    EXPECT_LT(im[0], im[4]);
    EXPECT_EQ(im[4], wide_im[4]);
    int euro_byte = 0, euro_sign = 0;
    ASSERT_TRUE(GetCharWidth32A(*dc, 0x80, 0x80, &euro_byte));
    ASSERT_TRUE(GetCharWidth32W(*dc, 0x20ac, 0x20ac, &euro_sign));
    EXPECT_EQ(euro_byte, euro_sign) << "byte 0x80 is the euro sign of Windows-1252";
    EXPECT_GT(euro_byte, 0);

    SelectFont(*dc, font(-200));
    TextMetric m200;
    GetTextMetrics(*dc, &m200);
    EXPECT_NEAR(m200.ave_char_width, 2 * m100.ave_char_width, 1);
    EXPECT_NEAR(m200.ascent, 2 * m100.ascent, 1);

    // A positive height is the cell height.
    SelectFont(*dc, font(m100.height));
    // The height just selected is the cell of the 100-pixel em, so nearly the same cell must come
    // back; rounding explains the tolerance.
    TextMetric cell;
    GetTextMetrics(*dc, &cell);
    EXPECT_NEAR(cell.height, m100.height, 1);
    // A range whose last code precedes the first is refused.
    EXPECT_FALSE(GetCharWidth32A(*dc, 'm', 'i', im));
}

TEST_F(Text, AverageWidthStretchesTheGlyphs) {
    auto natural = page();
    SelectFont(*natural, font(-100));
    TextMetric m;
    GetTextMetrics(*natural, &m);
    TextOutA(*natural, 20, 200, "H", 1);
    auto wide = page();
    // Asking for twice the natural average width gives a width factor near 2, which must stretch
    // the glyph sideways and leave its height alone.
    SelectFont(*wide, font(-100, 2 * m.ave_char_width));
    TextOutA(*wide, 20, 200, "H", 1);
    InkBox a = ink_box(surface_image(*natural)), b = ink_box(surface_image(*wide));
    EXPECT_NEAR(static_cast<double>(b.width()) / a.width(), 2.0, 0.1);
    EXPECT_NEAR(b.height(), a.height(), 1);
}

TEST_F(Text, TopAlignmentDropsTheBaselineByTheAscent) {
    auto dc = page();
    SelectFont(*dc, font(-100));
    TextMetric m;
    GetTextMetrics(*dc, &m);
    SetTextAlign(*dc, TA_TOP);
    TextOutA(*dc, 20, 50, "H", 1);
    // With top alignment y = 50 is the top of the cell and the baseline lies one ascent lower; the
    // last ink row is just above it.
    EXPECT_NEAR(ink_box(surface_image(*dc)).bottom, 50 + m.ascent - 1, 1);
}

TEST_F(Text, UprightOnAYUpPageUnlessTheWorldTransformSaysOtherwise) {
    // 'T': its bar is at the top when the glyph is upright.
    auto bar_on_top = [](const Image& image) {
        InkBox box = ink_box(image);
        int top_run = 0, bottom_run = 0;
        // Two rows in from each edge, the bar side of a 'T' has a long run of ink and the other
        // side only the stem.
        for (int x = box.left; x <= box.right; ++x) {
            top_run += is_ink(image, x, box.top + 2);
            bottom_run += is_ink(image, x, box.bottom - 2);
        }
        return top_run > bottom_run;
    };
    // MM_HIENGLISH has 1000 units to the inch with y pointing up, so y = 1000 lands 96 pixels
    // above the origin at row 300. The capital is about 0.729 * 96 = 70 pixels tall.
    auto english = page(300, 300);
    SetMapMode(*english, MM_HIENGLISH);
    SetViewportOrgEx(*english, 0, 300);
    SelectFont(*english, font(-1000));  // one inch: 96 pixels
    TextOutA(*english, 500, 1000, "T", 1);
    Image image = surface_image(*english);
    EXPECT_TRUE(bar_on_top(image));
    EXPECT_NEAR(ink_box(image).height(), 70, 2);

    auto flipped = page(300, 300);
    SetGraphicsMode(*flipped, GM_ADVANCED);
    // This maps y to 300 - y, so the baseline goes to row 200. In advanced mode the flip applies
    // to the glyphs as well, and the 'T' hangs upside down.
    ASSERT_TRUE(SetWorldTransform(*flipped, XForm{1, 0, 0, -1, 0, 300}));
    SelectFont(*flipped, font(-100));
    TextOutA(*flipped, 50, 100, "T", 1);
    EXPECT_FALSE(bar_on_top(surface_image(*flipped)));
}

TEST_F(Text, EscapementTurnsTheBaseline) {
    auto dc = page(300, 400);
    // Escapement is in tenths of a degree: 900 is a quarter turn counter-clockwise. The glyph tops
    // then point left, so the ink stays left of x = 150.
    SelectFont(*dc, font(-40, 0, 900));
    TextOutA(*dc, 150, 380, "HHHHH", 5);
    InkBox box = ink_box(surface_image(*dc));
    EXPECT_GT(box.height(), 3 * box.width()) << "runs upward";
    EXPECT_LT(box.right, 151);
}

TEST_F(Text, OpaqueBackgroundFillsTheCell) {
    auto count_blue = [&](int mode) {
        auto dc = page();
        SetBkMode(*dc, mode);
        SetBkColor(*dc, rgb(0, 0, 255));
        SelectFont(*dc, font(-50));
        TextOutA(*dc, 20, 100, "Hi", 2);
        int blue = 0;
        // White pixels have full blue too; requiring red to be 0 leaves them out.
        for (const auto& p : surface_image(*dc).pixels) blue += p.b == 255 && p.r == 0;
        return blue;
    };
    EXPECT_GT(count_blue(OPAQUE), 1000);
    EXPECT_EQ(count_blue(TRANSPARENT), 0);
}

TEST_F(Text, HostileSizesAndAdvancesDrawNothingHarmful) {
    auto dc = page();
    int dx[] = {INT_MAX, INT_MIN, INT_MAX};
    // Height, width and escapement at the ends of the int range, plus an ordinary height with an
    // enormous width.
    const int sizes[][3] = {{INT_MIN, INT_MAX, INT_MAX}, {INT_MAX, 1, -7}, {-1, 0, 0}, {-30, INT_MAX, 0}};
    for (const auto& s : sizes) {
        SelectFont(*dc, font(s[0], s[1], s[2]));
        TextOutA(*dc, 10, 100, "Hxy", 3);
        ExtTextOutA(*dc, INT_MAX, INT_MIN, "Hxy", 3, dx);
        TextMetric m;
        GetTextMetrics(*dc, &m);
        int widths[256];
        GetCharWidth32A(*dc, 0, 255, widths);
        // A cairo context keeps its first error, so one check per round covers all the calls
        // above, whatever they returned.
        ASSERT_EQ(cairo_status(dc->cairo()), CAIRO_STATUS_SUCCESS);
    }
}

TEST_F(Text, NothingWithoutAFont) {
    auto dc = page();
    EXPECT_FALSE(TextOutA(*dc, 0, 0, "x", 1));
    EXPECT_EQ(GetLastError(*dc), ERROR_CAN_NOT_COMPLETE);
    TextMetric m;
    EXPECT_FALSE(GetTextMetrics(*dc, &m));
    Font previous = SelectFont(*dc, font(-10));
    // No font was selected before, so the previous one comes back empty.
    EXPECT_FALSE(previous.data);
    SaveDC(*dc);
    // Selecting an empty Font deselects the current one; only RestoreDC can make the last TextOutA
    // succeed.
    SelectFont(*dc, Font{});
    RestoreDC(*dc, -1);
    EXPECT_TRUE(TextOutA(*dc, 5, 20, "x", 1)) << "the font is part of the saved state";
}

}  // namespace
}  // namespace pellix::gdi
