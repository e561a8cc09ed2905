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

#include "graphics/tests/graphics_kernel.h"
#include "graphics/tests/shading_canvas.h"
#include "graphics/tests/shading_peer_support.h"
#include "platform/process.h"
#include "ps/runner.h"

using namespace gtest_graphics;

namespace {

constexpr int CAIRO_PAGE = 200;
constexpr int CAIRO_RAMP = 16;
constexpr int CAIRO_FLAT = 3;

const char* const CAIRO_STAND_INS =
    "/languagelevel 3 def /showpage { } def "
    "/rectclip { newpath 4 2 roll moveto 1 index 0 rlineto 0 exch rlineto neg 0 rlineto closepath clip newpath } def "
    "1000 72 div dup scale ";

// The Python interpreter that has pycairo, or "".
std::string python_with_cairo() {
    for (const char* python : {"/usr/bin/python3", "python3"}) {
        const auto result =
            pellix::platform::run_command({python, "-c", "import cairo"}, std::chrono::minutes(2));
        if (result.exit_code == 0) return python;
    }
    return "";
}

// Runs the drawing code with a 200 x 200 point PostScript surface as `cr`
// and returns the path of the file cairo wrote.
std::string cairo_file(const std::string& python, const std::string& drawing) {
    const std::string script = shading_peer::temp_path(".py"), ps = shading_peer::temp_path(".ps");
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

struct CairoCase {
    const char* name;
    const char* drawing;  // Python statements drawing on `cr`
    int tolerance;
};

void PrintTo(const CairoCase& c, std::ostream* os) { *os << c.name; }

class CairoShadings : public shading_peer::CanvasKernel, public ::testing::WithParamInterface<CairoCase> {};

TEST_P(CairoShadings, MatchGhostscript) {
    static const std::string python = python_with_cairo();
    if (python.empty()) GTEST_SKIP() << "no Python with pycairo (python3-cairo)";
    const std::string ps = cairo_file(python, GetParam().drawing);
    ASSERT_FALSE(ps.empty());
    const shading_peer::Pixmap reference = shading_peer::gs_render(ps, CAIRO_PAGE, CAIRO_PAGE);
    ASSERT_EQ(reference.pixels.size(), static_cast<size_t>(CAIRO_PAGE * CAIRO_PAGE));

    ASSERT_EQ(RunPS(CAIRO_STAND_INS), 0) << LastErrorName();
    const int32_t error = PS_runfile(ps.c_str());
    unlink(ps.c_str());
    ASSERT_EQ(error, 0) << LastErrorName();
    ASSERT_GT(shading_canvas::pieces(), 0);
    EXPECT_GT(shading_peer::compare(reference, shading_peer::grid(0, 0, CAIRO_PAGE, CAIRO_PAGE, 6), GetParam().tolerance), 500);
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
                  CAIRO_RAMP},
        CairoCase{"linear_repeat_is_not_used_pad",
                  "g = cairo.LinearGradient(50, 50, 150, 150)\n"
                  "g.add_color_stop_rgb(0, 0.1, 0.2, 0.9)\n"
                  "g.add_color_stop_rgb(1, 0.9, 0.9, 0.1)\n"
                  "g.set_extend(cairo.EXTEND_PAD)\n"
                  "cr.arc(100, 100, 90, 0, 6.2832)\n"
                  "cr.set_source(g)\n"
                  "cr.fill()",
                  CAIRO_RAMP},
        CairoCase{"radial_with_extend",
                  "g = cairo.RadialGradient(100, 100, 10, 100, 100, 80)\n"
                  "g.add_color_stop_rgb(0, 1, 1, 0)\n"
                  "g.add_color_stop_rgb(1, 0, 0, 1)\n"
                  "g.set_extend(cairo.EXTEND_PAD)\n"
                  "cr.rectangle(0, 0, 200, 200)\n"
                  "cr.set_source(g)\n"
                  "cr.fill()",
                  CAIRO_RAMP},
        CairoCase{"radial_off_centre",
                  "g = cairo.RadialGradient(70, 80, 0, 100, 100, 90)\n"
                  "g.add_color_stop_rgb(0, 1, 1, 1)\n"
                  "g.add_color_stop_rgb(1, 0.3, 0, 0.3)\n"
                  "g.set_extend(cairo.EXTEND_PAD)\n"
                  "cr.rectangle(5, 5, 190, 190)\n"
                  "cr.set_source(g)\n"
                  "cr.fill()",
                  CAIRO_RAMP},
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
                  CAIRO_FLAT}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
