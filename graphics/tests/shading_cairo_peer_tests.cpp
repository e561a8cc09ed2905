// PostScript written by cairo (through pycairo): gradients and meshes as
// cairo emits them, run whole through the interpreter and compared with
// ghostscript's rendering of the same file at sample points.
//
// The files need three things the graphics family does not provide yet
// and that the page renderer's prolog will: languagelevel, rectclip and
// showpage. The test defines small stand-ins for them.
//
// Tolerances per channel of 0..255: 16 on smooth ramps (pieces are flat
// and split down to the smoothness 0.025), 3 on flat meshes.
#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

#include "graphics/tests/graphics_kernel.h"
#include "graphics/tests/shading_canvas.h"
#include "platform/process.h"
#include "ps/runner.h"

using namespace gtest_graphics;

namespace {

constexpr int PAGE = 200;
constexpr int RAMP = 16;
constexpr int FLAT = 3;

const char* const STAND_INS =
    "/languagelevel 3 def /showpage { } def "
    "/rectclip { newpath 4 2 roll moveto 1 index 0 rlineto 0 exch rlineto neg 0 rlineto closepath clip newpath } def "
    "1000 72 div dup scale ";

struct Rgb {
    int r, g, b;
};

// The Python interpreter that has pycairo, or "".
std::string python_with_cairo() {
    for (const char* python : {"/usr/bin/python3", "python3"}) {
        const auto result =
            pellix::platform::run_command({python, "-c", "import cairo"}, std::chrono::seconds(30));
        if (result.exit_code == 0) return python;
    }
    return "";
}

std::string temp_path(const char* suffix) {
    std::string path = std::string("/tmp/pellix-cairo-XXXXXX") + suffix;
    const int fd = mkstemps(path.data(), static_cast<int>(std::string(suffix).size()));
    if (fd < 0) return "";
    close(fd);
    return path;
}

// Runs the drawing code with a 200 x 200 point PostScript surface as `cr`
// and returns the path of the file cairo wrote.
std::string cairo_file(const std::string& python, const std::string& drawing) {
    const std::string script = temp_path(".py"), ps = temp_path(".ps");
    {
        std::ofstream out(script);
        out << "import cairo, sys\n"
               "s = cairo.PSSurface(sys.argv[1], 200, 200)\n"
               "cr = cairo.Context(s)\n"
            << drawing << "\ncr.show_page()\ns.finish()\n";
    }
    const auto result = pellix::platform::run_command({python, script, ps}, std::chrono::seconds(60));
    unlink(script.c_str());
    return result.exit_code == 0 ? ps : "";
}

std::vector<Rgb> gs_render(const std::string& ps) {
    const std::string ppm = temp_path(".ppm");
    const auto result = pellix::platform::run_command(
        {"gs", "-q", "-dNOPAUSE", "-dBATCH", "-dSAFER", "-sDEVICE=ppmraw", "-r72", "-dGraphicsAlphaBits=1",
         "-dFIXEDMEDIA", "-g200x200", "-sOutputFile=" + ppm, ps},
        std::chrono::seconds(60));
    std::ifstream in(ppm, std::ios::binary);
    std::string magic;
    int width = 0, height = 0, max = 0;
    in >> magic;
    for (int* field : {&width, &height, &max}) {
        while (in >> std::ws && in.peek() == '#') in.ignore(1 << 16, '\n');
        in >> *field;
    }
    in.get();
    std::vector<Rgb> pixels;
    if (result.exit_code == 0 && magic == "P6" && width == PAGE && height == PAGE) {
        std::vector<unsigned char> bytes(static_cast<size_t>(width * height * 3));
        in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        for (size_t i = 0; i + 2 < bytes.size(); i += 3) pixels.push_back({bytes[i], bytes[i + 1], bytes[i + 2]});
    }
    unlink(ppm.c_str());
    return pixels;
}

// Points within 1.5 points of an edge of the painted area are left out:
// gs paints every pixel a fill touches.
bool near_an_edge(float x, float y) {
    const bool painted = shading_canvas::colour_at(x, y).has_value();
    for (const auto& [dx, dy] : {std::pair{1.5f, 0.0f}, {-1.5f, 0.0f}, {0.0f, 1.5f}, {0.0f, -1.5f}})
        if (shading_canvas::colour_at(x + dx, y + dy).has_value() != painted) return true;
    return false;
}

struct CairoCase {
    const char* name;
    const char* drawing;  // Python statements drawing on `cr`
    int tolerance;
};

void PrintTo(const CairoCase& c, std::ostream* os) { *os << c.name; }

class CairoShadings : public GraphicsKernel, public ::testing::WithParamInterface<CairoCase> {
protected:
    void SetUp() override {
        GraphicsKernel::SetUp();
        shading_canvas::reset();
        driver = shading_canvas::make_driver();
        PS_GState.driver = &driver;
    }
    DeviceDriver driver{};
};

TEST_P(CairoShadings, MatchGhostscript) {
    static const std::string python = python_with_cairo();
    if (python.empty()) GTEST_SKIP() << "no Python with pycairo (python3-cairo)";
    const std::string ps = cairo_file(python, GetParam().drawing);
    ASSERT_FALSE(ps.empty());
    const std::vector<Rgb> reference = gs_render(ps);
    ASSERT_EQ(reference.size(), static_cast<size_t>(PAGE * PAGE));

    ASSERT_EQ(RunPS(STAND_INS), 0) << LastErrorName();
    const int32_t error = PS_runfile(ps.c_str());
    unlink(ps.c_str());
    ASSERT_EQ(error, 0) << LastErrorName();
    ASSERT_GT(shading_canvas::pieces(), 0);

    int compared = 0;
    for (float y = 2.5f; y < PAGE; y += 6) {
        for (float x = 2.5f; x < PAGE; x += 6) {
            if (near_an_edge(x, y)) continue;
            ++compared;
            const auto ours = shading_canvas::colour_at(x, y);
            const Rgb mine = ours ? Rgb{Color_Red(*ours), Color_Green(*ours), Color_Blue(*ours)} : Rgb{255, 255, 255};
            const Rgb theirs = reference[static_cast<size_t>((PAGE - 1 - static_cast<int>(y)) * PAGE + static_cast<int>(x))];
            EXPECT_NEAR(mine.r, theirs.r, GetParam().tolerance) << "at " << x << " " << y;
            EXPECT_NEAR(mine.g, theirs.g, GetParam().tolerance) << "at " << x << " " << y;
            EXPECT_NEAR(mine.b, theirs.b, GetParam().tolerance) << "at " << x << " " << y;
        }
    }
    EXPECT_GT(compared, 500);
}

INSTANTIATE_TEST_SUITE_P(
    Table, CairoShadings,
    ::testing::Values(
        CairoCase{"linear_three_stops",
                  "g = cairo.LinearGradient(20, 0, 180, 30)\n"
                  "g.add_color_stop_rgb(0, 1, 0, 0)\n"
                  "g.add_color_stop_rgb(0.5, 0, 1, 0)\n"
                  "g.add_color_stop_rgb(1, 0, 0, 1)\n"
                  "cr.rectangle(10, 10, 180, 180)\n"
                  "cr.set_source(g)\n"
                  "cr.fill()",
                  RAMP},
        CairoCase{"linear_repeat_is_not_used_pad",
                  "g = cairo.LinearGradient(50, 50, 150, 150)\n"
                  "g.add_color_stop_rgb(0, 0.1, 0.2, 0.9)\n"
                  "g.add_color_stop_rgb(1, 0.9, 0.9, 0.1)\n"
                  "g.set_extend(cairo.EXTEND_PAD)\n"
                  "cr.arc(100, 100, 90, 0, 6.2832)\n"
                  "cr.set_source(g)\n"
                  "cr.fill()",
                  RAMP},
        CairoCase{"radial_with_extend",
                  "g = cairo.RadialGradient(100, 100, 10, 100, 100, 80)\n"
                  "g.add_color_stop_rgb(0, 1, 1, 0)\n"
                  "g.add_color_stop_rgb(1, 0, 0, 1)\n"
                  "g.set_extend(cairo.EXTEND_PAD)\n"
                  "cr.rectangle(0, 0, 200, 200)\n"
                  "cr.set_source(g)\n"
                  "cr.fill()",
                  RAMP},
        CairoCase{"radial_off_centre",
                  "g = cairo.RadialGradient(70, 80, 0, 100, 100, 90)\n"
                  "g.add_color_stop_rgb(0, 1, 1, 1)\n"
                  "g.add_color_stop_rgb(1, 0.3, 0, 0.3)\n"
                  "g.set_extend(cairo.EXTEND_PAD)\n"
                  "cr.rectangle(5, 5, 190, 190)\n"
                  "cr.set_source(g)\n"
                  "cr.fill()",
                  RAMP},
        CairoCase{"mesh_of_flat_patches",
                  "m = cairo.MeshPattern()\n"
                  "for (x0, colour) in ((20, (0.2, 0.6, 0.4)), (100, (0.8, 0.1, 0.3))):\n"
                  "    m.begin_patch()\n"
                  "    m.move_to(x0, 20)\n"
                  "    m.curve_to(x0 + 20, 0, x0 + 60, 40, x0 + 80, 20)\n"
                  "    m.line_to(x0 + 80, 180)\n"
                  "    m.curve_to(x0 + 60, 200, x0 + 20, 160, x0, 180)\n"
                  "    for corner in range(4):\n"
                  "        m.set_corner_color_rgb(corner, *colour)\n"
                  "    m.end_patch()\n"
                  "cr.set_source(m)\n"
                  "cr.paint()",
                  FLAT}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
