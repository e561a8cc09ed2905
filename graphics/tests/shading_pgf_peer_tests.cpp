// PGF/TikZ shadings as LaTeX and dvips write them: a page of shadings
// (axial through a shading pattern, radial, the "ball") typeset with
// latex, turned into PostScript by dvips, run whole through the
// interpreter and compared with ghostscript's rendering of the same file.
//
// The file needs what the page renderer's prolog will provide and the
// graphics family does not: showpage, and makepattern with setpattern for
// shading patterns. The test defines small stand-ins: makepattern copies
// the pattern and stores the current graphics state, under the pattern
// matrix, as its Implementation.
//
// Tolerance per channel of 0..255: 16, the smooth-ramp tolerance (pieces
// are flat and split down to the smoothness 0.025).
#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <string>
#include <sys/stat.h>

#include "graphics/tests/graphics_kernel.h"
#include "graphics/tests/shading_canvas.h"
#include "graphics/tests/shading_peer_support.h"
#include "platform/process.h"
#include "ps/runner.h"

using namespace gtest_graphics;

namespace {

constexpr int WIDTH = 612, HEIGHT = 792;  // dvips's Letter page
constexpr int PGF_RAMP = 16;

const char* const PGF_STAND_INS =
    "/showpage { } def "
    "/makepattern { gsave concat dup length 1 add dict copy dup /Implementation gstate put grestore } def "
    "/setpattern { [/Pattern] setcolorspace setcolor } def "
    "1000 72 div dup scale ";

const char* const DOCUMENT =
    "\\documentclass{article}\n"
    "\\usepackage{tikz}\n"
    "\\pagestyle{empty}\n"
    "\\begin{document}\n"
    "\\noindent\\begin{tikzpicture}\n"
    "\\shade[left color=red, right color=blue] (0,0) rectangle (4,3);\n"
    "\\shade[top color=yellow, bottom color=black, middle color=green] (5,0) rectangle (7,3);\n"
    "\\shade[inner color=yellow, outer color=blue] (9,1.5) circle (1.5);\n"
    "\\shade[ball color=green] (2,-2.5) circle (1.5);\n"
    "\\shade[shading=radial, inner color=white, outer color=red] (6,-2.5) ellipse (2 and 1);\n"
    "\\end{tikzpicture}\n"
    "\\end{document}\n";

bool have_program_answering(const std::vector<std::string>& argv) {
    return pellix::platform::run_command(argv, std::chrono::seconds(60)).exit_code == 0;
}

// Typesets the document in a folder of its own; the PostScript file, or "".
std::string pgf_postscript() {
    const std::string folder = std::string(std::getenv("HOME") ? std::getenv("HOME") : "/tmp") + "/pgf";
    mkdir(folder.c_str(), 0700);
    {
        std::ofstream out(folder + "/shadings.tex");
        out << DOCUMENT;
    }
    pellix::platform::ProcessOptions in_folder;
    in_folder.working_dir = folder;
    const auto latex = pellix::platform::run_command({"latex", "-interaction=batchmode", "shadings.tex"},
                                                     std::chrono::minutes(3), in_folder);
    if (latex.exit_code != 0) return "";
    const auto dvips = pellix::platform::run_command({"dvips", "-q", "-o", "shadings.ps", "shadings.dvi"},
                                                     std::chrono::minutes(1), in_folder);
    return dvips.exit_code == 0 ? folder + "/shadings.ps" : "";
}

class PgfShadings : public shading_peer::CanvasKernel {};

TEST_F(PgfShadings, MatchGhostscript) {
    if (!have_program_answering({"kpsewhich", "tikz.sty"}) || !have_program_answering({"dvips", "--version"}) || !have_program_answering({"gs", "--version"}))
        GTEST_SKIP() << "needs latex with TikZ (texlive-pictures), dvips and gs";
    const std::string ps = pgf_postscript();
    ASSERT_FALSE(ps.empty()) << "latex or dvips failed";
    const shading_peer::Pixmap reference = shading_peer::gs_render(ps, WIDTH, HEIGHT);
    ASSERT_EQ(reference.pixels.size(), static_cast<size_t>(WIDTH * HEIGHT));

    ASSERT_EQ(RunPS(PGF_STAND_INS), 0) << LastErrorName();
    ASSERT_EQ(PS_runfile(ps.c_str()), 0) << LastErrorName();
    ASSERT_GT(shading_canvas::pieces(), 0);
    // The picture sits in the upper left of the page, below the 1 inch
    // margins.
    EXPECT_GT(shading_peer::compare(reference, shading_peer::grid(60, 400, 450, 740, 5), PGF_RAMP), 2000);
}

}  // namespace
