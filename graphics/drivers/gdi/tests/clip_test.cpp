// Every kind of drawing honours the clip exactly, whether cairo clips by
// the region's rectangles (a few) or the context composites through a mask
// (a curved clip has hundreds): drawn under the clip, a page must equal the
// unclipped drawing inside the region and stay blank outside it.
#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "graphics/drivers/gdi/dib.h"
#include "graphics/drivers/gdi/device_context.h"
#include "graphics/drivers/gdi/text.h"
#include "graphics/drivers/gdi/tests/surface_image.h"

namespace pellix::gdi {
namespace {

using image_compare::Image;
using image_compare::Rgb;

// Draws each sample on an unclipped page, then again under a disc and under a cross of bars, and
// predicts every pixel from the unclipped page and the clip region. A sample gets a fresh context
// each time, so it selects for itself the pen, brush or font it needs. The sample table feeds the
// parameterised test, so an entry added there is run under both clips.
constexpr int kSize = 120;

struct Drawing {
    const char* name;
    std::function<void(DC&)> draw;
};

void wide_stroke(DC& dc) {
    SelectPen(dc, *ExtCreatePen(PS_GEOMETRIC | PS_ENDCAP_SQUARE | PS_JOIN_MITER, 9,
                                rgb(200, 0, 0), 0, nullptr));
    BeginPath(dc);
    MoveToEx(dc, 5, 10);
    LineTo(dc, 110, 60);
    LineTo(dc, 10, 110);
    EndPath(dc);
    StrokePath(dc);
    // Caps and a corner well inside the clip, beyond the path's own box.
    BeginPath(dc);
    MoveToEx(dc, 35, 45);
    LineTo(dc, 85, 45);
    LineTo(dc, 85, 75);
    EndPath(dc);
    StrokePath(dc);
}

void hatched_fill(DC& dc) {
    SelectBrush(dc, *CreateHatchBrush(HS_DIAGCROSS, rgb(0, 0, 160)));
    SetBkColor(dc, rgb(250, 220, 0));
    PointF box[] = {{0, 0}, {kSize, 0}, {kSize, kSize}, {0, kSize}};
    Polygon(dc, box, 4);
}

void thin_lines(DC& dc) {
    SelectPen(dc, *CreatePen(PS_SOLID, 0, rgb(0, 0, 0)));
    // Each line runs from (x, 0) to (120 - x, 120), so all of them cross at (60, 60), inside both
    // clips. The pixels below wrap at the bottom: x = 63 lands on row 126 % 120 = 6.
    for (int x = 0; x < kSize; x += 7) {
        MoveToEx(dc, x, 0);
        LineTo(dc, kSize - x, kSize);
    }
    for (int x = 0; x < kSize; x += 3) SetPixel(dc, x, 2 * x % kSize, rgb(0, 128, 0));
}

struct Bitmap {
    BitmapInfo info;
    std::vector<std::uint8_t> bits;
};

Bitmap stripes() {
    Bitmap b;
    b.info.width = 8;
    b.info.height = 8;
    b.info.bit_count = 8;
    for (int i = 0; i < 8; ++i)
        b.info.colors[i] = {static_cast<std::uint8_t>(30 * i), 40, static_cast<std::uint8_t>(200 - 20 * i), 0};
    // A row of 8 one-byte samples is already a multiple of four bytes, so it needs no padding.
    // Indices follow x + y, giving diagonal stripes.
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x) b.bits.push_back(static_cast<std::uint8_t>((x + y) % 8));
    return b;
}

void image_copy(DC& dc) {
    Bitmap b = stripes();
    StretchDIBits(dc, 10, 10, 100, 100, 0, 0, 8, 8, b.bits.data(), b.info, SRCCOPY);
}

void image_mask_passes(DC& dc) {
    Bitmap b = stripes();
    // The hatch must come first: ORing onto white paper leaves it white, so the first pass would
    // show nothing.
    hatched_fill(dc);
    StretchDIBits(dc, 10, 10, 100, 100, 0, 0, 8, 8, b.bits.data(), b.info, SRCPAINT);
    StretchDIBits(dc, 10, 10, 100, 100, 0, 0, 8, 8, b.bits.data(), b.info, SRCAND);
}

void text(DC& dc) {
    LogFont log;
    log.height = -40;
    log.face_name = "DejaVu Sans";
    auto font = CreateFontIndirect(log);
    // A fatal assertion leaves only this function. The failure is recorded, but the calling test
    // goes on to compare pages without the text.
    ASSERT_TRUE(font.has_value());
    SelectFont(dc, *font);
    SetTextAlign(dc, TA_BASELINE);
    SetBkMode(dc, OPAQUE);
    SetBkColor(dc, rgb(180, 255, 180));
    TextOutA(dc, 2, 70, "Wgx", 3);
}

// Letter-like shapes of stems wide and thinner than a pixel, rasterised as
// glyphs.
void glyph_fill(DC& dc) {
    SelectBrush(dc, CreateSolidBrush(rgb(0, 90, 0)));
    for (int i = 0; i < 12; ++i) {
        // Stems grow from 0.3 pixels at x = 4 to 6.9 at x = 110.7, and the fractional starts vary
        // their place within a pixel. The last bow runs past the right edge of the page.
        const double x = 4 + 9.7 * i, width = 0.3 + 0.6 * i;
        BeginPath(dc);
        MoveToEx(dc, x, 3);
        LineTo(dc, x + width, 3);
        PointF bow[3] = {{x + width + 20, 60}, {x + width, 100}, {x + width, 115}};
        PolyBezierTo(dc, bow, 3);
        LineTo(dc, x, 115);
        CloseFigure(dc);
        EndPath(dc);
        FillGlyphPath(dc);
    }
}

const Drawing kDrawings[] = {
    {"wide_stroke", wide_stroke}, {"hatched_fill", hatched_fill}, {"thin_lines", thin_lines},
    {"image_copy", image_copy},   {"image_mask_passes", image_mask_passes}, {"text", text},
    {"glyph_fill", glyph_fill},
};

void PrintTo(const Drawing& d, std::ostream* os) { *os << d.name; }

// A disc (a curved clip of many rectangles) and a cross of two bars (a
// handful).
Region disc_region(DC& dc) {
    BeginPath(dc);
    Ellipse(dc, 15, 20, 105, 100);
    EndPath(dc);
    return *PathToRegion(dc);
}

Region bars_region() {
    // Rectangles are x, y, width, height: rows 50 to 69 and columns 40 to 69. Their union is three
    // bands, above, across and below, hence three rectangles.
    Region a({{0, 50, kSize, 20}}), b({{40, 0, 30, kSize}}), both;
    CombineRgn(both, a, &b, RGN_OR);
    return both;
}

class ClipExactness : public ::testing::TestWithParam<Drawing> {};

TEST_P(ClipExactness, InsideAsUnclippedOutsideBlank) {
    auto free = DeviceContext::create_image(kSize, kSize);
    GetParam().draw(*free);
    Image reference = testing::surface_image(*free);
    for (bool curved : {true, false}) {
        SCOPED_TRACE(curved ? "disc clip" : "bar clip");
        auto dc = DeviceContext::create_image(kSize, kSize);
        // The disc is built as a path on the same context, so this comes before the clip is
        // selected and the sample opens paths of its own.
        Region clip = curved ? disc_region(*dc) : bars_region();
        EXPECT_EQ(clip.rectangles().size() > 32, curved) << "both ways of clipping are covered";
        SelectClipRgn(*dc, &clip);
        GetParam().draw(*dc);
        Image image = testing::surface_image(*dc);
        long wrong = 0;
        for (int y = 0; y < kSize; ++y)
            for (int x = 0; x < kSize; ++x) {
                // A default Rgb stands for untouched paper.
                Rgb expected = clip.contains(x, y) ? reference.at(x, y) : Rgb{};
                // The comparison has no tolerance, so a blended pixel at the clip's edge counts as
                // wrong. Counting gives one failure instead of up to 14400.
                wrong += !(image.at(x, y) == expected);
            }
        EXPECT_EQ(wrong, 0);
    }
}

// The names become part of the test names, so they must be unique and hold only letters, digits
// and underscores.
INSTANTIATE_TEST_SUITE_P(Drawings, ClipExactness, ::testing::ValuesIn(kDrawings),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace pellix::gdi
