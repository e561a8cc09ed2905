// Shadings against ghostscript: the same shading dictionary is painted by
// shfill here (through a driver that keeps the filled pieces) and rendered
// by gs at 72 dpi; the colours at sample points must agree.
//
// Tolerances, per channel of 0..255: 3 where the shading is flat, 16 on
// smooth ramps. Pieces here are flat and split until neighbours differ by
// at most the smoothness 0.025 (6.4 levels), and a sample point may sit
// anywhere inside its piece, so a ramp may be off by a little more than
// one piece's step; gs computes each pixel's colour from the function.
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

#include "graphics/tests/graphics_kernel.h"
#include "graphics/tests/gs_oracle.h"
#include "graphics/tests/shading_canvas.h"
#include "graphics/tests/shading_peer_support.h"

using namespace gtest_graphics;

namespace {

constexpr int PAGE = 200;  // points, both ways
constexpr int FLAT = 3;
constexpr int RAMP = 16;

struct PeerCase {
    const char* name;
    const char* shading;  // a program that leaves the shading dictionary
    int tolerance;
    std::vector<std::pair<float, float>> points;  // user space, points
};

void PrintTo(const PeerCase& c, std::ostream* os) { *os << c.name; }

class ShadingsAgainstGs : public shading_peer::CanvasKernel, public ::testing::WithParamInterface<PeerCase> {};

TEST_P(ShadingsAgainstGs, SameColoursAtSamplePoints) {
    if (!GS_Available()) GTEST_SKIP() << "gs not available";
    const PeerCase& c = GetParam();
    const std::string ps = shading_peer::temp_path(".ps");
    {
        std::ofstream out(ps);
        out << c.shading << " shfill showpage\n";
    }
    const shading_peer::Pixmap reference = shading_peer::gs_render(ps, PAGE, PAGE);
    unlink(ps.c_str());
    ASSERT_EQ(reference.pixels.size(), static_cast<size_t>(PAGE * PAGE));

    // User units of one point, as in gs; the y direction does not matter
    // because points are compared in user space.
    ASSERT_EQ(RunPS((std::string("1000 72 div dup scale ") + c.shading + " shfill").c_str()), 0) << LastErrorName();
    EXPECT_GT(shading_peer::compare(reference, c.points, c.tolerance), static_cast<int>(c.points.size()) / 2);
}

std::vector<std::pair<float, float>> row(float y) {
    std::vector<std::pair<float, float>> points;
    for (float x = 2.5f; x < PAGE; x += 7) points.push_back({x, y});
    return points;
}

std::vector<std::pair<float, float>> grid(float step) { return shading_peer::grid(3, 3, PAGE, PAGE, step); }

INSTANTIATE_TEST_SUITE_P(
    Table, ShadingsAgainstGs,
    ::testing::Values(
        PeerCase{"axial_rgb_extended",
                 "<< /ShadingType 2 /ColorSpace /DeviceRGB /Coords [40 0 160 0] /Extend [true true] "
                 "/Function << /FunctionType 2 /Domain [0 1] /N 1 /C0 [1 0 0] /C1 [0 0 1] >> >>",
                 RAMP, row(100.5f)},
        PeerCase{"axial_slanted_not_extended",
                 "<< /ShadingType 2 /ColorSpace /DeviceGray /Coords [50 50 150 150] "
                 "/Function << /FunctionType 2 /Domain [0 1] /N 1 >> >>",
                 RAMP, grid(13)},
        PeerCase{"axial_stitched_three_stops",
                 "<< /ShadingType 2 /ColorSpace /DeviceRGB /Coords [0 0 0 200] /Function "
                 "<< /FunctionType 3 /Domain [0 1] /Bounds [0.25 0.75] /Encode [0 1 0 1 0 1] /Functions ["
                 "<< /FunctionType 2 /Domain [0 1] /N 1 /C0 [1 1 0] /C1 [0 1 0] >> "
                 "<< /FunctionType 2 /Domain [0 1] /N 1 /C0 [0 1 0] /C1 [0 0 1] >> "
                 "<< /FunctionType 2 /Domain [0 1] /N 1 /C0 [0 0 1] /C1 [1 0 1] >> ] >> >>",
                 RAMP, grid(11)},
        PeerCase{"axial_separation_through_its_tint_transform",
                 "<< /ShadingType 2 /ColorSpace [/Separation /Spot /DeviceRGB {dup 0.5 mul exch 1 exch sub 0.3}] "
                 "/Coords [20 0 180 0] /Function << /FunctionType 2 /Domain [0 1] /N 1 >> >>",
                 RAMP, grid(9)},
        PeerCase{"radial_concentric_extended",
                 "<< /ShadingType 3 /ColorSpace /DeviceRGB /Coords [100 100 15 100 100 80] /Extend [true true] "
                 "/Function << /FunctionType 2 /Domain [0 1] /N 1 /C0 [1 1 0] /C1 [0 0.5 1] >> >>",
                 RAMP, grid(9)},
        PeerCase{"radial_ball",
                 "<< /ShadingType 3 /ColorSpace /DeviceGray /Coords [80 120 0 100 100 70] /Extend [false true] "
                 "/Function << /FunctionType 2 /Domain [0 1] /N 1 /C0 [1] /C1 [0.2] >> >>",
                 RAMP, grid(9)},
        PeerCase{"radial_cone",
                 "<< /ShadingType 3 /ColorSpace /DeviceGray /Coords [60 100 10 140 100 40] /Extend [true false] "
                 "/Function << /FunctionType 2 /Domain [0 1] /N 1 /C0 [0] /C1 [1] >> >>",
                 RAMP, grid(9)},
        PeerCase{"function_based_sampled",
                 "<< /ShadingType 1 /ColorSpace /DeviceRGB /Matrix [160 0 0 160 20 20] /Function "
                 "<< /FunctionType 0 /Domain [0 1 0 1] /Range [0 1 0 1 0 1] /Size [2 2] /BitsPerSample 8 "
                 "/DataSource <ff000000ff000000ffffffff> >> >>",
                 RAMP, grid(13)},
        PeerCase{"free_form_gouraud",
                 "<< /ShadingType 4 /ColorSpace /DeviceRGB /DataSource ["
                 "0 20 20 1 0 0  0 180 40 0 1 0  0 60 180 0 0 1  1 190 190 1 1 1 ] >>",
                 RAMP, grid(11)},
        PeerCase{"free_form_bits",
                 "<< /ShadingType 4 /ColorSpace /DeviceGray /BitsPerFlag 8 /BitsPerCoordinate 16 "
                 "/BitsPerComponent 8 /Decode [0 200 0 200 0 1] "
                 "/DataSource <00 1999 1999 00  00 e666 1999 80  00 7fff e666 ff> >>",
                 RAMP, grid(11)},
        PeerCase{"lattice",
                 "<< /ShadingType 5 /ColorSpace /DeviceGray /VerticesPerRow 2 /DataSource ["
                 "20 20 0  180 20 0.5  20 180 0.5  180 180 1 ] >>",
                 RAMP, grid(11)},
        PeerCase{"coons_patch_flat",
                 "<< /ShadingType 6 /ColorSpace /DeviceRGB /DataSource [0 "
                 "30 30  20 80 40 130 30 170  80 190 130 150 170 170  180 120 160 80 170 30  130 10 80 40 "
                 "0.2 0.6 0.4  0.2 0.6 0.4  0.2 0.6 0.4  0.2 0.6 0.4 ] >>",
                 FLAT, grid(10)}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
