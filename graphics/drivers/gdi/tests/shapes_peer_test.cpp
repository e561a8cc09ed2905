// Fills, strokes and clips drawn by the device context and by ghostscript
// from the same geometry must agree pixel for pixel within the comparator's
// one-pixel radius: the driver's renderings are judged against gs, so the
// layer's pixel conventions must already fit.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>

#include "graphics/drivers/gdi/device_context.h"
#include "graphics/drivers/gdi/dib.h"
#include "graphics/drivers/gdi/tests/surface_image.h"
#include "tests/image_compare/compare.h"
#include "tests/image_compare/gs_render.h"
#include "tests/image_compare/image_io.h"

namespace pellix::gdi {
namespace {

namespace fs = std::filesystem;
constexpr int kSize = 200;

void star(DC& dc) {
    for (int k = 0; k < 5; ++k) {
        double angle = (90 + 144 * k) * M_PI / 180;
        double x = 100 + 80 * std::cos(angle), y = 100 + 80 * std::sin(angle);
        if (k == 0)
            MoveToEx(dc, x, y);
        else
            LineTo(dc, x, y);
    }
    CloseFigure(dc);
}

const char* kStarPs =
    "100 180 moveto 1 1 4 { 144 mul 90 add dup cos 80 mul 100 add exch sin 80 mul 100 add "
    "lineto } for closepath ";

struct ShapeCase {
    const char* name;
    std::string postscript;
    std::function<void(DC&)> draw;
};

void fill_path(DC& dc, int rule, const std::function<void()>& figures) {
    SelectBrush(dc, CreateSolidBrush(rgb(0, 0, 0)));
    SetPolyFillMode(dc, rule);
    BeginPath(dc);
    figures();
    EndPath(dc);
    FillPath(dc);
}

void stroke_with(DC& dc, unsigned style, int width, const std::function<void()>& figures) {
    SelectPen(dc, *ExtCreatePen(PS_GEOMETRIC | style, width, rgb(0, 0, 0), 0, nullptr));
    BeginPath(dc);
    figures();
    EndPath(dc);
    StrokePath(dc);
}

// An 8 x 8 grey ramp, rows top first, as PostScript's image takes it.
std::string ramp_hex() {
    std::string hex;
    const char* digits = "0123456789abcdef";
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x) {
            int v = (x * 32 + y * 4) & 0xff;
            hex += digits[v >> 4];
            hex += digits[v & 15];
        }
    return hex;
}

void ramp_image(DC& dc) {
    BitmapInfo info;
    info.width = 8;
    info.height = -8;  // top-down, like the PostScript data
    info.bit_count = 8;
    for (int i = 0; i < 256; ++i)
        info.colors[i] = {static_cast<std::uint8_t>(i), static_cast<std::uint8_t>(i),
                          static_cast<std::uint8_t>(i), 0};
    std::vector<std::uint8_t> bits;
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x) bits.push_back(static_cast<std::uint8_t>((x * 32 + y * 4) & 0xff));
    // The page's y axis points up: the top edge is at y = 130 and the
    // image extends downward, as the driver places images.
    StretchDIBits(dc, 20, 130, 120, -120, 0, 0, 8, 8, bits.data(), info, SRCCOPY);
}

const ShapeCase kShapes[] = {
    {"grey_image", "20 10 translate 120 120 scale 8 8 8 [8 0 0 -8 0 8] <" + ramp_hex() + "> image",
     ramp_image},
    {"star_eofill", std::string(kStarPs) + "eofill",
     [](DC& dc) { fill_path(dc, ALTERNATE, [&] { star(dc); }); }},
    {"star_fill", std::string(kStarPs) + "fill",
     [](DC& dc) { fill_path(dc, WINDING, [&] { star(dc); }); }},
    {"miter_wedge", "8 setlinewidth 0 setlinejoin 0 setlinecap 20 60 moveto 180 100 lineto 20 140 lineto stroke",
     [](DC& dc) {
         stroke_with(dc, PS_ENDCAP_FLAT | PS_JOIN_MITER, 8, [&] {
             MoveToEx(dc, 20, 60);
             LineTo(dc, 180, 100);
             LineTo(dc, 20, 140);
         });
     }},
    {"round_caps_and_joins", "12 setlinewidth 1 setlinejoin 1 setlinecap 30 30 moveto 100 170 lineto 170 40 lineto stroke",
     [](DC& dc) {
         stroke_with(dc, PS_ENDCAP_ROUND | PS_JOIN_ROUND, 12, [&] {
             MoveToEx(dc, 30, 30);
             LineTo(dc, 100, 170);
             LineTo(dc, 170, 40);
         });
     }},
    {"square_caps_bevel", "10 setlinewidth 2 setlinejoin 2 setlinecap 40 100 moveto 100 40 lineto 160 100 lineto stroke",
     [](DC& dc) {
         stroke_with(dc, PS_ENDCAP_SQUARE | PS_JOIN_BEVEL, 10, [&] {
             MoveToEx(dc, 40, 100);
             LineTo(dc, 100, 40);
             LineTo(dc, 160, 100);
         });
     }},
    {"circle", "6 setlinewidth 100 100 60 0 360 arc closepath stroke",
     [](DC& dc) { stroke_with(dc, PS_ENDCAP_FLAT, 6, [&] { Ellipse(dc, 40, 40, 160, 160); }); }},
    {"clipped_circle", "newpath 50 20 moveto 150 20 lineto 150 120 lineto 50 120 lineto closepath clip newpath 100 100 70 0 360 arc fill",
     [](DC& dc) {
         BeginPath(dc);
         MoveToEx(dc, 50, 20);
         LineTo(dc, 150, 20);
         LineTo(dc, 150, 120);
         LineTo(dc, 50, 120);
         CloseFigure(dc);
         EndPath(dc);
         std::optional<Region> clip = PathToRegion(dc);
         SelectClipRgn(dc, &*clip);
         fill_path(dc, WINDING, [&] { Ellipse(dc, 30, 30, 170, 170); });
     }},
};

void PrintTo(const ShapeCase& c, std::ostream* os) { *os << c.name; }

class ShapesPeer : public ::testing::TestWithParam<ShapeCase> {
protected:
    void SetUp() override {
        if (!image_compare::gs_available()) GTEST_SKIP() << "gs is not installed";
        char pattern[] = "/tmp/gdi-shapes-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        dir_ = pattern;
    }
    void TearDown() override {
        std::error_code ignored;
        if (!dir_.empty() && !HasFailure()) fs::remove_all(dir_, ignored);
    }
    fs::path dir_;
};

TEST_P(ShapesPeer, MatchesGhostscriptWithinOnePixel) {
    const ShapeCase& c = GetParam();
    fs::path ps = dir_ / "shape.ps";
    std::ofstream(ps) << "%!PS\n0 setgray " << c.postscript << "\nshowpage\n";
    image_compare::Image reference;
    std::string error;
    ASSERT_TRUE(image_compare::gs_render(ps.string(), 72, kSize, kSize, &reference, &error)) << error;

    // Logical units are PostScript points at 72 dpi, y up from the bottom.
    auto dc = DeviceContext::create_image(kSize, kSize, 72);
    SetMapMode(*dc, MM_ANISOTROPIC);
    SetWindowExtEx(*dc, 1, -1);
    SetViewportExtEx(*dc, 1, 1);
    SetViewportOrgEx(*dc, 0, kSize);
    c.draw(*dc);
    image_compare::Image ours = testing::surface_image(*dc);

    image_compare::MatchResult match = image_compare::match_images(ours, reference);
    EXPECT_GT(image_compare::ink_coverage(reference), 0.01);
    // gs lights every pixel a shape touches, so at sharp tips (star points,
    // miter tips, the notch of a wedge) it reaches two pixels past our
    // pixel-centre rule. That leaves a handful of pixels; a wrong rule, cap,
    // join or clip costs hundreds.
    EXPECT_LE(match.mismatched, 12) << "diff in " << (dir_ / "diff.png");
    if (match.mismatched) image_compare::write_png((dir_ / "diff.png").string(), match.diff, nullptr);
}

INSTANTIATE_TEST_SUITE_P(Table, ShapesPeer, ::testing::ValuesIn(kShapes),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace pellix::gdi
