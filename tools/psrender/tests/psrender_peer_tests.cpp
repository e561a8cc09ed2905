// psrender against ghostscript: the same files rendered by both, aliased
// (gs -sDEVICE=ppmraw -dTextAlphaBits=1 -dGraphicsAlphaBits=1), compared
// pixel by pixel where each pixel may find its partner one pixel away.
// Line, fill and image programs at 96 and 300 dpi, ghostscript's own lines.ps,
// EPS files Debian ships, tiling patterns, and the bounding-box trackers
// against gs's bbox device.
#include <gtest/gtest.h>

#include <glob.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <algorithm>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/process.h"
#include "tests/image_compare/compare.h"
#include "tests/image_compare/image_io.h"
#include "build_paths.h"

namespace ic = pellix::image_compare;
using pellix::platform::run_command;

namespace {

// Each pixel of either image finds one of the same colour (within 16 of
// 255 per channel) at most one pixel away, except at most this share:
// the odd pixel where two rasterisers round a half-covered edge apart.
constexpr double MAX_MISMATCH = 0.002;
// Real files at 96 dpi put many curved edges on few pixels; their curves
// are flattened by each renderer its own way.
constexpr double MAX_MISMATCH_REAL_FILES = 0.005;

std::string home() { return std::getenv("HOME") ? std::getenv("HOME") : "/tmp"; }

std::string write_file(const std::string& name, const std::string& text) {
    const std::string path = home() + "/" + name;
    std::ofstream(path) << text;
    return path;
}

// A binary PPM file as an image. Both programs write their pixels so: they
// are what is compared, and PNG's compression would cost more than the
// drawing of a 300 dpi page.
bool read_image(const std::string& ppm, ic::Image* out) {
    std::string error;
    const bool read = ic::read_ppm(ppm, out, &error);
    EXPECT_TRUE(read) << ppm << ": " << error;
    return read;
}

// Runs psrender with args (the file last) writing output; its printed
// lines in *printed.
bool run_psrender(const std::vector<std::string>& args, const std::string& output, std::string* printed = nullptr) {
    std::vector<std::string> argv{PSRENDER_PATH};
    argv.insert(argv.end(), args.begin(), args.end());
    argv.insert(argv.end() - 1, {"-o", output});
    pellix::platform::ProcessOptions capture;
    capture.capture_output = true;
    const auto r = run_command(argv, std::chrono::minutes(2), capture);
    if (printed) *printed = r.output;
    EXPECT_EQ(r.exit_code, 0) << r.output;
    return r.exit_code == 0;
}

// psrender's output as an image; the program's printed lines in *printed.
bool psrender(const std::vector<std::string>& args, ic::Image* out, std::string* printed = nullptr) {
    const std::string ppm = home() + "/psrender-out.ppm";
    return run_psrender(args, ppm, printed) && read_image(ppm, out);
}

// gs's rendering into output (a "%d" there numbers the pages written from
// 1), aliased, with the PostScript language's own colour conversions
// (-dUseFastColor: CMYK to RGB by 1 - min(1, c + k), as ours); EPS files
// cropped to their bounding box with -dEPSCrop.
bool run_gs(const std::string& file, int dpi, const std::string& size, const std::string& output,
            const std::vector<std::string>& more) {
    std::vector<std::string> argv{"gs", "-q", "-dSAFER", "-dBATCH", "-dNOPAUSE", "-dUseFastColor", "-sDEVICE=ppmraw",
                                  "-dTextAlphaBits=1", "-dGraphicsAlphaBits=1", "-r" + std::to_string(dpi),
                                  "-sOutputFile=" + output};
    argv.push_back(size.empty() ? "-dEPSCrop" : "-g" + size);
    argv.insert(argv.end(), more.begin(), more.end());
    argv.push_back(file);
    pellix::platform::ProcessOptions capture;
    capture.capture_output = true;
    const auto r = run_command(argv, std::chrono::minutes(2), capture);
    EXPECT_EQ(r.exit_code, 0) << r.output;
    return r.exit_code == 0;
}

bool gs_render(const std::string& file, int dpi, const std::string& size, ic::Image* out,
               const std::vector<std::string>& more = {}) {
    const std::string ppm = home() + "/gs-out.ppm";
    return run_gs(file, dpi, size, ppm, more) && read_image(ppm, out);
}

std::string pixels(int w, int h) { return std::to_string(w) + "x" + std::to_string(h); }

// The file drawn by gs and by psrender at one resolution, on a page of
// that size in pixels.
::testing::AssertionResult draw_both(const std::string& file, int dpi, const std::string& size, ic::Image* ours,
                                     ic::Image* reference) {
    if (!gs_render(file, dpi, size, reference)) return ::testing::AssertionFailure() << "gs did not draw " << file;
    if (!psrender({"-r", std::to_string(dpi), "-g", size, file}, ours))
        return ::testing::AssertionFailure() << "psrender did not draw " << file;
    return ::testing::AssertionSuccess();
}

void expect_match(const ic::Image& ours, const ic::Image& reference, const std::string& name,
                  double max_mismatch = MAX_MISMATCH) {
    ASSERT_EQ(ours.width, reference.width) << name;
    ASSERT_EQ(ours.height, reference.height) << name;
    const ic::MatchResult m = ic::match_images(ours, reference);
    EXPECT_LE(m.mismatch_fraction(), max_mismatch) << name << ": " << m.mismatched << " pixels differ";
    // Something was drawn, and about as much as gs drew: GDI pens and the
    // outline of every fill may make a thin line a pixel wider.
    const double ink = ic::ink_coverage(reference, 250);
    EXPECT_GT(ink, 0) << name;
    EXPECT_NEAR(ic::ink_coverage(ours, 250), ink, ink * 0.4 + 0.001) << name;
    if (m.mismatched > 0) {
        std::string error;
        ic::write_png(home() + "/" + name + ".diff.png", m.diff, &error);
    }
}

// Pixel for pixel, no neighbour taken as a partner: at most `share` of
// gs's inked pixels may differ.
void expect_pixels_exact(const ic::Image& ours, const ic::Image& reference, double share, const std::string& name) {
    ic::MatchOptions exact;
    exact.radius = 0;
    const ic::MatchResult m = ic::match_images(ours, reference, exact);
    const double ink = ic::ink_coverage(reference, 250) * reference.width * reference.height;
    EXPECT_LE(m.mismatched, ink * share) << name;
}

class PsrenderPeer : public ::testing::Test {
protected:
    void SetUp() override {
        if (run_command({"gs", "--version"}, std::chrono::minutes(2)).exit_code != 0) GTEST_SKIP() << "needs gs";
    }
};

struct Program {
    const char* name;
    const char* body;  // on a 200 x 200 point page
};

const Program PROGRAMS[] = {
    {"caps", "20 setlinewidth 0 1 2 { dup setlinecap 50 mul 50 add dup 30 moveto 170 lineto stroke } for"},
    {"joins",
     "16 setlinewidth 0 1 2 { dup setlinejoin dup 60 mul 20 add 40 moveto dup 60 mul 45 add 160 lineto "
     "60 mul 70 add 40 lineto stroke } for"},
    {"miter",
     "6 setlinewidth 0 setlinejoin 3 setmiterlimit 20 100 moveto 100 115 lineto 180 100 lineto stroke "
     "10 setmiterlimit 20 40 moveto 100 55 lineto 180 40 lineto stroke"},
    {"eofill",
     "100 190 moveto 159 10 lineto 5 120 lineto 195 120 lineto 41 10 lineto closepath gsave 0.5 setgray "
     "eofill grestore 0 0 1 setrgbcolor 2 setlinewidth stroke"},
    {"nonzero", "100 190 moveto 159 10 lineto 5 120 lineto 195 120 lineto 41 10 lineto closepath 1 0 0 setrgbcolor fill"},
    {"clip",
     "newpath 100 100 70 0 360 arc clip newpath 30 100 moveto 170 100 lineto 100 30 moveto 100 170 lineto "
     "40 setlinewidth stroke 0 1 0 setrgbcolor 0 0 moveto 90 0 lineto 90 90 lineto 0 90 lineto fill"},
    {"eoclip",
     "newpath 100 100 80 0 360 arc 100 100 40 0 360 arc eoclip newpath 20 20 moveto 180 20 lineto 180 180 "
     "lineto 20 180 lineto closepath fill"},
    {"dash",
     "4 setlinewidth [12 6] 0 setdash 20 180 moveto 180 180 lineto stroke [12 6] 9 setdash 20 160 moveto "
     "180 160 lineto stroke [2 4 8 4] 3 setdash 1 setlinecap 20 140 moveto 180 140 lineto stroke "
     "[6 3] 3 setdash 0 setlinecap 40 30 moveto 160 30 lineto 160 110 lineto 40 110 lineto closepath stroke "
     "[9 5] 0 setdash 2 setlinejoin 60 50 moveto 140 50 lineto 100 95 lineto closepath stroke"},
    // Pens thinner than a pixel dash at the pattern's length too.
    {"thin_dash",
     "0.4 setlinewidth [3 3] 0 setdash 20 180 moveto 180 180 lineto stroke [1 2] 1 setdash 20 100 moveto "
     "180 140 lineto stroke 0.2 setlinewidth [6 2 1 2] 0 setdash 30 30 moveto 170 30 lineto 170 80 lineto stroke"},
    {"curves",
     "3 setlinewidth 20 20 moveto 20 180 180 180 180 20 curveto stroke 0 0 1 setrgbcolor 60 60 moveto "
     "60 120 140 120 140 60 curveto closepath fill"},
    {"hairlines", "0 setlinewidth 0 10 190 { dup 10 moveto 200 exch sub 190 lineto stroke } for"},
    {"transformed", "100 100 translate 30 rotate 1 0.4 scale 6 setlinewidth 0 0 80 0 360 arc stroke"},
    {"image", "20 20 translate 160 160 scale 4 4 8 [4 0 0 4 0 0] {<00336699 ccff0033 6699ccff 80808080>} image"},
};

struct ProgramCase {
    const Program* program;
    int dpi;
};

class PsrenderPrograms : public PsrenderPeer, public ::testing::WithParamInterface<ProgramCase> {};

TEST_P(PsrenderPrograms, MatchGhostscript) {
    const ProgramCase& c = GetParam();
    const std::string name = std::string(c.program->name) + "-" + std::to_string(c.dpi);
    const std::string file = write_file(name + ".ps", std::string("%!PS\n") + c.program->body + "\nshowpage\n");
    const std::string size = pixels(200 * c.dpi / 72, 200 * c.dpi / 72);
    ic::Image ours, reference;
    ASSERT_TRUE(gs_render(file, c.dpi, size, &reference));
    ASSERT_TRUE(psrender({"-r", std::to_string(c.dpi), "-g", size, file}, &ours));
    expect_match(ours, reference, name);
}

std::vector<ProgramCase> program_cases() {
    std::vector<ProgramCase> cases;
    for (const Program& p : PROGRAMS)
        for (int dpi : {96, 300}) cases.push_back(ProgramCase{&p, dpi});
    return cases;
}

INSTANTIATE_TEST_SUITE_P(Lines, PsrenderPrograms, ::testing::ValuesIn(program_cases()),
                         [](const auto& info) {
                             return std::string(info.param.program->name) + "_" + std::to_string(info.param.dpi);
                         });

// Lines of 0.8 to 2 points, as TeX's figures draw them, at screen
// resolutions: gs draws an aliased line a pixel or more wide its width
// rounded plus one pixel wide wherever it lies; so must psrender.
TEST_F(PsrenderPeer, StrokeWidthsAsGhostscriptDrawsThem) {
    std::string body = "%!PS\n";
    int row = 0;
    for (const char* width : {"0.8", "1", "1.2", "1.5", "1.8", "2"})
        for (const char* tenths : {"0", "3", "5", "8"}) {
            const std::string y = std::to_string(20 + 8 * row++) + "." + tenths;
            body += std::string(width) + " setlinewidth 20 " + y + " moveto 180 " + y + " lineto stroke\n";
            body += "300 " + y + " moveto 0 6 rlineto stroke\n";
        }
    const std::string file = write_file("stroke-widths.ps", body + "showpage\n");
    for (int dpi : {72, 100}) {
        const std::string size = pixels(400 * dpi / 72, 240 * dpi / 72);
        ic::Image ours, reference;
        ASSERT_TRUE(draw_both(file, dpi, size, &ours, &reference));
        const double ink = ic::ink_coverage(reference, 250);
        EXPECT_NEAR(ic::ink_coverage(ours, 250), ink, ink * 0.06) << dpi << " dpi";
        expect_match(ours, reference, "stroke-widths-" + std::to_string(dpi));
    }
}

// Ink of image inside the rectangle [x0, x1) x [y0, y1), in pixels.
int ink_in(const ic::Image& image, int x0, int y0, int x1, int y1) {
    int ink = 0;
    for (int y = std::max(y0, 0); y < std::min(y1, image.height); ++y)
        for (int x = std::max(x0, 0); x < std::min(x1, image.width); ++x) {
            const ic::Rgb& p = image.at(x, y);
            ink += p.r < 128 && p.g < 128 && p.b < 128;
        }
    return ink;
}

// Off the axes gs paints every pixel a stroke's outline touches: a line
// at angle a comes out its width plus |cos a| + |sin a| pixels across (a
// 1-point line at 45 degrees and 100 dpi 2.8 pixels, not 2.1), while on
// the axes stroke adjustment keeps it its width rounded plus one. Each
// width and angle stands in its own cell, whose ink must be gs's.
TEST_F(PsrenderPeer, SlantedStrokesCoverEveryPixelTheirOutlineTouches) {
    const char* const widths[] = {"0.8", "1.01", "1.5", "2.5"};
    const int angles[] = {0, 4, 10, 30, 45, 60, 90};
    constexpr int CELL = 60;  // points
    std::string body = "%!PS\n0 setlinecap\n";
    for (int row = 0; row < 4; ++row)
        for (int column = 0; column < 7; ++column)
            body += std::string(widths[row]) + " setlinewidth gsave " + std::to_string(column * CELL + 30) + ".3 " +
                    std::to_string(row * CELL + 30) + ".4 translate " + std::to_string(angles[column]) +
                    " rotate -20 0 moveto 20 0 lineto stroke grestore\n";
    const std::string file = write_file("slanted-strokes.ps", body + "showpage\n");
    for (int dpi : {100, 300}) {
        const int width = 7 * CELL * dpi / 72, height = 4 * CELL * dpi / 72;
        ic::Image ours, reference;
        ASSERT_TRUE(draw_both(file, dpi, pixels(width, height), &ours, &reference));
        for (int row = 0; row < 4; ++row)
            for (int column = 0; column < 7; ++column) {
                const int x0 = column * CELL * dpi / 72, x1 = (column + 1) * CELL * dpi / 72;
                const int y1 = height - row * CELL * dpi / 72, y0 = height - (row + 1) * CELL * dpi / 72;
                const int theirs = ink_in(reference, x0, y0, x1, y1);
                EXPECT_NEAR(ink_in(ours, x0, y0, x1, y1), theirs, theirs * 0.05 + 2)
                    << widths[row] << " pt at " << angles[column] << " degrees, " << dpi << " dpi";
            }
        expect_match(ours, reference, "slanted-strokes-" + std::to_string(dpi));
    }
}

// Lines thinner than a pixel light, as gs's do, one pixel per step along
// the longer axis: the pixel the line passes through, not the one whose
// centre is nearest (a line at y = 1.83 pixels lights row 1, not row 2), so
// pixel for pixel, not within a pixel. Their dashes light the pixels they
// pass through however short they are: the dots of a dotted line half a
// point long do not vanish at 100 dpi (they left gaps of two dots).
TEST_F(PsrenderPeer, ThinStrokesLightThePixelsTheyPassThrough) {
    std::string lines = "%!PS\n";
    for (int i = 0; i < 12; ++i) {
        const std::string y = std::to_string(20 + 14 * i) + "." + std::to_string(i % 10);
        lines += std::string(i % 2 ? "0" : "0.2") + " setlinewidth 10 " + y + " moveto 120 " + y + " lineto stroke " +
                 std::to_string(130 + 5 * i) + ".7 10 moveto " + std::to_string(150 + 3 * i) + " 190 lineto stroke\n";
    }
    const std::string solid = write_file("thin-lines.ps", lines + "showpage\n");
    const std::string dotted = write_file(
        "thin-dots.ps",
        "%!PS\n0.33 setlinewidth [0.5 4] 0 setdash\n"
        "10 10 moveto 10 190 lineto stroke 20 180 moveto 190 180 lineto stroke 30 20 moveto 190 150 lineto stroke\n"
        "1 setlinecap [0 3] 0 setdash 15 10 moveto 15 170 lineto stroke 20 170 moveto 190 60 lineto stroke\n"
        "0 setlinecap 0.1 setlinewidth [0.3 2.5] 1 setdash 30 10 moveto 30 170 lineto 190 170 lineto stroke\n"
        "showpage\n");
    for (int dpi : {100, 300}) {
        const std::string size = pixels(200 * dpi / 72, 200 * dpi / 72);
        ic::Image ours, reference;
        ASSERT_TRUE(draw_both(solid, dpi, size, &ours, &reference));
        expect_pixels_exact(ours, reference, 0.02, "thin lines at " + std::to_string(dpi) + " dpi");

        ASSERT_TRUE(draw_both(dotted, dpi, size, &ours, &reference));
        const double dots = ic::ink_coverage(reference, 250);
        EXPECT_NEAR(ic::ink_coverage(ours, 250), dots, dots * 0.1) << "dotted lines at " << dpi << " dpi";
        expect_match(ours, reference, "thin-dots-" + std::to_string(dpi));
    }
}

// The dots of a dotted line ([0 d] with round or square caps, as
// TikZ, pstricks and MetaPost write it) as connected spots of ink: their
// centres, in pixels.
struct Dot {
    double x, y;
};

std::vector<Dot> dots_of(const ic::Image& image) {
    std::vector<Dot> found;
    std::vector<char> seen(image.pixels.size(), 0);
    auto ink = [&](int x, int y) {
        const ic::Rgb& p = image.at(x, y);
        return p.r < 128 && p.g < 128 && p.b < 128;
    };
    for (int y0 = 0; y0 < image.height; ++y0)
        for (int x0 = 0; x0 < image.width; ++x0) {
            if (!ink(x0, y0) || seen[y0 * image.width + x0]) continue;
            std::vector<std::pair<int, int>> todo{{x0, y0}};
            seen[y0 * image.width + x0] = 1;
            double sx = 0, sy = 0;
            int n = 0;
            while (!todo.empty()) {
                const auto [x, y] = todo.back();
                todo.pop_back();
                sx += x;
                sy += y;
                ++n;
                for (int dy = -1; dy <= 1; ++dy)
                    for (int dx = -1; dx <= 1; ++dx) {
                        const int u = x + dx, v = y + dy;
                        if (u < 0 || v < 0 || u >= image.width || v >= image.height) continue;
                        if (!ink(u, v) || seen[v * image.width + u]) continue;
                        seen[v * image.width + u] = 1;
                        todo.emplace_back(u, v);
                    }
            }
            found.push_back(Dot{sx / n, sy / n});
        }
    return found;
}

// A dotted line a whole number of periods long ends on a dot, as gs draws
// it: the pattern's arithmetic puts the last zero-length dash at the
// line's very end, where single precision (or cairo's fixed point, or the
// pixel grid that stroke adjustment moved the line to) put the end a hair
// short and the dot was lost. Each case's dots against gs's at 100 dpi:
// as many, each within a pixel and a half of one of gs's.
TEST_F(PsrenderPeer, DottedLinesEndOnTheirLastDot) {
    const struct {
        const char* name;
        const char* program;
    } cases[] = {
        {"round", "1 setlinewidth 1 setlinecap [0 6] 0 setdash 10 10 moveto 30 0 rlineto stroke"},
        {"round_thin", "0.4 setlinewidth 1 setlinecap [0 6] 0 setdash 10.3 10 moveto 36 0 rlineto stroke"},
        {"round_corner",
         "0.4 setlinewidth 1 setlinecap [0 6] 0 setdash 10.3 10.3 moveto 30 0 rlineto 0 36 rlineto stroke"},
        {"round_adjusted",
         "1.5 setlinewidth 1 setlinecap [0 6] 0 setdash 12.66 18.02 translate 0.996264 dup scale "
         "0 0 moveto 30 0 rlineto 0 24 rlineto stroke"},
        {"round_rotated",
         "1 setlinewidth 1 setlinecap [0 4] 0 setdash 30 10 translate 30 rotate 0 0 moveto 32 0 lineto stroke"},
        {"square_thin", "0.4 setlinewidth 2 setlinecap [0 6] 0 setdash 10.3 10 moveto 30 0 rlineto stroke"},
    };
    for (const auto& c : cases) {
        const std::string file = write_file(std::string("dotted-") + c.name + ".ps",
                                            std::string("%!PS\n") + c.program + "\nshowpage\n");
        ic::Image ours, reference;
        ASSERT_TRUE(draw_both(file, 100, pixels(100, 100), &ours, &reference)) << c.name;
        const std::vector<Dot> expected = dots_of(reference), got = dots_of(ours);
        ASSERT_GT(expected.size(), 4u) << c.name;
        EXPECT_EQ(got.size(), expected.size()) << c.name;
        for (const Dot& e : expected) {
            const bool matched = std::any_of(got.begin(), got.end(), [&](const Dot& g) {
                return std::fabs(g.x - e.x) <= 1.5 && std::fabs(g.y - e.y) <= 1.5;
            });
            EXPECT_TRUE(matched) << c.name << ": gs's dot at " << e.x << "," << e.y << " is missing";
        }
    }
}

// Fills light, as gs's do, every pixel the shape covers any part of and
// none that its edge only borders, so pixel for pixel, not within a pixel:
// rectangles with edges on and between pixel boundaries, slivers thinner
// than a pixel, slanted edges that cut a pixel's corner, a circle. A figure
// without area lights the pixels along it (a flat figure, one on a pixel
// boundary, a moveto closed at once), and a moveto that starts nothing
// paints nothing. A pixel-centre fill outlined by a one-pixel line lit a
// row beyond every edge that ended more than half a pixel into it.
TEST_F(PsrenderPeer, FillsLightEveryPixelTheyTouch) {
    std::string body = "%!PS\n/box { /y1 exch def /x1 exch def /y0 exch def /x0 exch def\n"
                       "  x0 y0 moveto x1 y0 lineto x1 y1 lineto x0 y1 lineto closepath fill } def\n";
    int row = 0;
    for (const char* box : {"0 0 10 7", "0.3 0.2 10.7 7.8", "0.5 0.5 10.5 7.5", "0.1 3.1 10.9 3.3",
                            "0.2 2.9 10.2 3.1", "0.45 0 0.55 7"}) {
        body += "gsave 10 " + std::to_string(10 + 24 * row) + ".4 translate 0 0 moveto\n";
        for (const char* scale : {"1", "1.37", "2.71"}) body += "gsave " + std::string(scale) + " dup scale " + box +
                                                                " box grestore 40 0 translate\n";
        body += "grestore\n";
        ++row;
    }
    body += "130 20 moveto 190 31.3 lineto 150.6 75.7 lineto closepath fill\n"
            "160.3 110.6 22.4 0 360 arc fill\n"
            "130 150.5 moveto 190 150.5 lineto closepath fill 130 160 moveto 190 160 lineto closepath fill\n"
            "130 170 moveto 190 182.5 lineto closepath fill 140.5 190.5 moveto closepath fill\n"
            "150.5 190.5 moveto 170 190 moveto 180.5 190.5 lineto fill\n";
    const std::string file = write_file("fills.ps", body + "showpage\n");
    for (int dpi : {100, 300}) {
        const std::string size = pixels(200 * dpi / 72, 200 * dpi / 72);
        ic::Image ours, reference;
        ASSERT_TRUE(draw_both(file, dpi, size, &ours, &reference));
        expect_pixels_exact(ours, reference, 0.01, "fills at " + std::to_string(dpi) + " dpi");
        expect_match(ours, reference, "fills-" + std::to_string(dpi));
    }
}

// 1-bit masks (and a 1-bit image) at several scales and offsets, painted
// as gs paints them: a pixel paints where a painting sample covers its
// centre. A letterhead's
// white mask over black lines, shrunk so that each pixel holds one clear
// sample between two painting ones, leaves the lines standing where its
// clear samples cover the pixels' centres (every pixel a painting sample
// fell in painted white, and the lines were gone, before).
TEST_F(PsrenderPeer, MasksPaintThePixelsWhoseCentresTheyCover) {
    std::string row;
    for (int i = 0; i < 20; ++i) row += "492492";
    std::string body = "%!PS\n/m { gsave translate scale 480 1 false [480 0 0 1 0 0] <" + row + "> imagemask grestore } def\n"
                       "0 setgray 10 10 180 40 rectfill 1 setgray 160 40 10 10 m 160 40 10.3 10 m\n0 setgray\n";
    const char* placements[] = {"160 10 10 60", "160 10 10.4 72", "120 10 20.7 84", "240 10 30.2 96",
                                "480 10 0.6 108", "1248 10 1.3 120", "60 10 100.45 132", "90 10 60.1 144"};
    for (const char* placement : placements) body += std::string(placement) + " m\n";
    // A 1-bit image is sampled as a mask is (it was smoothed to grey).
    body += "gsave 10 160 translate 160 10 scale 480 1 1 [480 0 0 1 0 0] <" + row + "> image grestore\n";
    const std::string file = write_file("masks.ps", body + "showpage\n");
    // A page of whole pixels at both resolutions, so that the two
    // programs' pixels lie alike from its bottom edge.
    for (int dpi : {72, 100}) {
        const std::string size = pixels(216 * dpi / 72, 216 * dpi / 72);
        ic::Image ours, reference;
        ASSERT_TRUE(draw_both(file, dpi, size, &ours, &reference));
        expect_pixels_exact(ours, reference, 0.01, "masks at " + std::to_string(dpi) + " dpi");
        expect_match(ours, reference, "masks-" + std::to_string(dpi));
    }
}

// ImageType 3 (CorelDRAW's figures draw their frames so): the image
// shows only where its mask's samples decode to 0, with either Decode, the
// mask finer than the image, and what lies below shows through the rest
// (the whole image was drawn, so a light grey frame below came out white).
TEST_F(PsrenderPeer, MaskedImagesShowOnlyThroughTheirMasks) {
    const std::string body =
        "%!PS\n0.94 setgray 0 0 200 100 rectfill /DeviceRGB setcolorspace\n"
        "/masked { /decode exch def << /ImageType 3 /InterleaveType 3\n"
        "  /MaskDict << /ImageType 1 /Width 8 /Height 8 /BitsPerComponent 1 /ImageMatrix [8 0 0 -8 0 8]\n"
        "    /Decode decode /DataSource <F0F0F0F00F0F0F3C> >>\n"
        "  /DataDict << /ImageType 1 /Width 4 /Height 4 /BitsPerComponent 8 /ImageMatrix [4 0 0 -4 0 4]\n"
        "    /Decode [0 1 0 1 0 1] /DataSource <FFFFFF FFFFFF 808080 C02020 FFFFFF FFFFFF 808080 808080\n"
        "      EFEFEF EFEFEF 404040 404040 EFEFEF EFEFEF 404040 2020C0> >> >> image } def\n"
        "gsave 20 20 translate 60 60 scale [1 0] masked grestore\n"
        "gsave 110 20 translate 60 60 scale [0 1] masked grestore\nshowpage\n";
    const std::string file = write_file("masked-images.ps", body);
    ic::Image ours, reference;
    ASSERT_TRUE(draw_both(file, 72, pixels(200, 100), &ours, &reference));
    expect_pixels_exact(ours, reference, 0.01, "masked images");
    expect_match(ours, reference, "masked-images");
}

TEST_F(PsrenderPeer, GhostscriptsLinesExample) {
    glob_t found{};
    glob("/usr/share/ghostscript/*/lib/lines.ps", 0, nullptr, &found);
    const std::string file = found.gl_pathc ? found.gl_pathv[0] : "";
    globfree(&found);
    if (file.empty()) GTEST_SKIP() << "ghostscript's lines.ps is not installed";
    // Page 1 outlines strokes with strokepath, which the graphics family
    // leaves out; the pages of caps and joins follow.
    // Each program draws the pages in one run, as each start would parse
    // the file up to its page again.
    for (int dpi : {96, 300}) {
        const std::string size = pixels(612 * dpi / 72, 792 * dpi / 72);
        const std::string prefix = home() + "/lines-" + std::to_string(dpi);
        ASSERT_TRUE(run_gs(file, dpi, size, prefix + "-gs-%d.ppm", {"-dFirstPage=2", "-dLastPage=11"}));
        ASSERT_TRUE(run_psrender({"-r", std::to_string(dpi), "-g", size, "-p", "2-11", file}, prefix + "-%d.ppm"));
        for (int page = 2; page <= 11; ++page) {
            const std::string name = "lines-" + std::to_string(dpi) + "-" + std::to_string(page);
            ic::Image ours, reference;
            ASSERT_TRUE(read_image(prefix + "-gs-" + std::to_string(page - 1) + ".ppm", &reference));
            ASSERT_TRUE(read_image(prefix + "-" + std::to_string(page) + ".ppm", &ours));
            expect_match(ours, reference, name, MAX_MISMATCH_REAL_FILES);
        }
    }
}

// Programs snap to the device's pixels through device space: pstricks's
// hatches round their spacing to whole pixels (its LineFill, below as it
// stands in pstricks.pro), a drawing program rounds its corners to pixel
// edges. gs's device space is its pixels; where ours rounded to anything
// else the hatch lines drifted a pixel from gs's every few lines.
TEST_F(PsrenderPeer, RoundingInDeviceSpaceSnapsToPixels) {
    const std::string file = write_file(
        "device-rounding.ps",
        "%!PS\n"
        "/linefill { % angle spacing linefill -, the current path hatched\n"
        "  gsave /a exch def rotate\n"
        "  a 0 dtransform round exch round exch 2 copy idtransform exch atan rotate idtransform pop /a exch def\n"
        "  pathbbox /y2 exch def a div ceiling cvi /x2 exch def /y1 exch def a div cvi /x1 exch def\n"
        "  /y2 y2 y1 sub def clip newpath 2 setlinecap true setstrokeadjust\n"
        "  x2 x1 sub 1 add { x1 a mul y1 moveto 0 y2 rlineto stroke /x1 x1 1 add def } repeat grestore\n"
        "} def\n"
        "/box { newpath moveto 0 90 rlineto 170 0 rlineto 0 -90 rlineto closepath } def\n"
        "0.8 setlinewidth\n"
        "10 300 box 0 4.8 linefill 10 200 box 45 4.8 linefill 10 100 box 90 3.7 linefill\n"
        "/snap { transform round exch round exch itransform } def\n"
        "0 1 40 { 4.3 mul 10 add 10 snap moveto 0 80 rlineto 2.1 0 rlineto 0 -80 rlineto closepath fill } for\n"
        "showpage\n");
    for (int dpi : {100, 300}) {
        const std::string size = pixels(200 * dpi / 72, 400 * dpi / 72);
        ic::Image ours, reference;
        ASSERT_TRUE(draw_both(file, dpi, size, &ours, &reference));
        expect_match(ours, reference, "device-rounding-" + std::to_string(dpi));
    }
}

// Smooth shadings as cairo writes them (an axial and a radial one with
// extension). The shadings are painted in flat bands, so colours may stand
// further from gs's smooth ramps than on flat fills: up to 24/255.
TEST_F(PsrenderPeer, ShadingsWrittenByCairo) {
    const std::string file = home() + "/cairo-shadings.ps";
    const std::string script =
        "import cairo\n"
        "s = cairo.PSSurface('" + file + "', 200, 150)\n"
        "c = cairo.Context(s)\n"
        "g = cairo.LinearGradient(0, 0, 200, 0)\n"
        "g.add_color_stop_rgb(0, 1, 0, 0); g.add_color_stop_rgb(1, 0, 0, 1)\n"
        "c.rectangle(10, 10, 180, 60); c.set_source(g); c.fill()\n"
        "r = cairo.RadialGradient(100, 110, 5, 100, 110, 40)\n"
        "r.add_color_stop_rgb(0, 1, 1, 0); r.add_color_stop_rgb(1, 0, 0.5, 0)\n"
        "c.arc(100, 110, 38, 0, 6.283); c.set_source(r); c.fill()\n"
        "s.finish()\n";
    // pycairo is Debian's, for Debian's own python3.
    if (run_command({"/usr/bin/python3", "-c", script}, std::chrono::minutes(1)).exit_code != 0)
        GTEST_SKIP() << "needs python3-cairo";
    for (int dpi : {72, 150}) {
        const std::string size = pixels(200 * dpi / 72, 150 * dpi / 72);
        ic::Image ours, reference;
        ASSERT_TRUE(draw_both(file, dpi, size, &ours, &reference));
        ASSERT_EQ(ours.width, reference.width);
        ASSERT_EQ(ours.height, reference.height);
        ic::MatchOptions smooth;
        smooth.tolerance = 24;
        const ic::MatchResult m = ic::match_images(ours, reference, smooth);
        EXPECT_LE(m.mismatch_fraction(), MAX_MISMATCH_REAL_FILES) << dpi << " dpi: " << m.mismatched << " pixels differ";
    }
}

// EPS files of a Debian package (Tk's logos), cropped to their bounding
// boxes as gs -dEPSCrop does.
TEST_F(PsrenderPeer, EpsFilesOfDebianPackages) {
    std::vector<std::string> files;
    for (const char* pattern : {"/usr/share/tcltk/tk*/images/*.eps"}) {
        glob_t found{};
        glob(pattern, 0, nullptr, &found);
        for (size_t i = 0; i < found.gl_pathc; ++i) files.push_back(found.gl_pathv[i]);
        globfree(&found);
    }
    if (files.empty()) GTEST_SKIP() << "Tk's EPS logos are not installed";
    for (const std::string& file : files) {
        for (int dpi : {96, 300}) {
            ic::Image ours, reference;
            ASSERT_TRUE(gs_render(file, dpi, "", &reference)) << file;
            ASSERT_TRUE(psrender({"-r", std::to_string(dpi), file}, &ours)) << file;
            const std::string base = file.substr(file.rfind('/') + 1);
            expect_match(ours, reference, base + "-" + std::to_string(dpi), MAX_MISMATCH_REAL_FILES);
        }
    }
}

// A TikZ picture as latex and dvips write it: a shading pattern (which
// has no PaintType), arrows, circles and text with an embedded font.
TEST_F(PsrenderPeer, TikzPictureThroughDvips) {
    for (const char* program : {"latex", "dvips"})
        if (run_command({program, "--version"}, std::chrono::minutes(2)).exit_code != 0) GTEST_SKIP() << "needs " << program;
    write_file("tikz.tex",
               "\\documentclass{article}\n\\usepackage{tikz}\n\\pagestyle{empty}\n\\begin{document}\n"
               "\\begin{tikzpicture}\n\\shade[left color=red,right color=blue] (0,0) rectangle (3,2);\n"
               "\\draw[thick,->] (0,0) -- (4,3) node[right]{text};\n\\fill[green!50!black] (5,1) circle (1);\n"
               "\\end{tikzpicture}\n\\end{document}\n");
    pellix::platform::ProcessOptions in_home;
    in_home.capture_output = true;
    in_home.working_dir = home();
    auto r = run_command({"latex", "-interaction=batchmode", "tikz.tex"}, std::chrono::minutes(3), in_home);
    ASSERT_EQ(r.exit_code, 0) << r.output;
    r = run_command({"dvips", "-q", "-t", "letter", "-o", "tikz.ps", "tikz.dvi"}, std::chrono::minutes(3), in_home);
    ASSERT_EQ(r.exit_code, 0) << r.output;
    const std::string file = home() + "/tikz.ps";
    ic::Image ours, reference;
    ASSERT_TRUE(gs_render(file, 96, pixels(816, 1056), &reference));
    ASSERT_TRUE(psrender({"-r", "96", "-g", pixels(816, 1056), file}, &ours));
    expect_match(ours, reference, "tikz", MAX_MISMATCH_REAL_FILES);
}

// makepattern and setpattern come from the page prolog under psrender and
// are built into gs. gs steps its tiles by whole pixels, so the steps here
// are whole pixels at both resolutions (multiples of 18 points; 12 points
// scaled by 2).
TEST_F(PsrenderPeer, TilingPatternsOfBothPaintTypes) {
    const std::string file = write_file(
        "patterns.ps",
        "%!PS\n"
        "<< /PatternType 1 /PaintType 1 /TilingType 1 /BBox [0 0 24 24] /XStep 36 /YStep 36\n"
        "   /PaintProc { pop 1 0 0 setrgbcolor 0 0 12 12 rectfill 0 0 1 setrgbcolor 12 12 12 12 rectfill } >>\n"
        "matrix makepattern /P1 exch def\n"
        "<< /PatternType 1 /PaintType 2 /TilingType 1 /BBox [0 0 12 12] /XStep 12 /YStep 12\n"
        "   /PaintProc { pop 0 0 moveto 12 6 lineto 0 12 lineto closepath fill } >>\n"
        "[2 0 0 2 0 0] makepattern /P2 exch def\n"
        "<< /PatternType 1 /PaintType 1 /TilingType 1 /BBox [0 0 18 18] /XStep -18 /YStep 18\n"
        "   /PaintProc { pop 0 0 moveto 18 18 lineto 1 setlinewidth stroke } >>\n"
        "[1 0 0 1 36 0] makepattern /P3 exch def\n"
        "P1 setpattern 20 20 moveto 280 20 lineto 150 300 lineto closepath fill\n"
        "/DeviceRGB setcolorspace 0 0.6 0 P2 setpattern 300 150 120 0 360 arc fill\n"
        "P3 setpattern 320 320 moveto 580 320 lineto 580 580 lineto 320 580 lineto closepath eofill\n"
        "showpage\n");
    for (int dpi : {96, 300}) {
        const std::string size = pixels(612 * dpi / 72, 612 * dpi / 72);
        ic::Image ours, reference;
        ASSERT_TRUE(draw_both(file, dpi, size, &ours, &reference));
        expect_match(ours, reference, "patterns-" + std::to_string(dpi));
    }
}

// The numbers of gs's %%HiResBoundingBox line.
std::vector<double> gs_bbox(const std::string& file) {
    pellix::platform::ProcessOptions capture;
    capture.capture_output = true;
    const auto r = run_command({"gs", "-q", "-dSAFER", "-dBATCH", "-dNOPAUSE", "-sDEVICE=bbox", file},
                               std::chrono::minutes(1), capture);
    std::vector<double> box(4, 0);
    const size_t at = r.output.find("%%HiResBoundingBox:");
    if (at == std::string::npos ||
        std::sscanf(r.output.c_str() + at + 19, "%lf %lf %lf %lf", &box[0], &box[1], &box[2], &box[3]) != 4)
        box.clear();
    return box;
}

TEST_F(PsrenderPeer, BoundingBoxTrackersAgreeWithTheBboxDevice) {
    const char* drawings[] = {
        "100 120 moveto 300 150 lineto 250 400 lineto closepath fill",
        // The trackers take the path's points, control points included:
        // curves whose control points stay inside their box.
        "200 300 80 0 360 arc fill 400 500 moveto 420 500 440 520 440 540 curveto closepath fill",
        "gsave 300 300 translate 30 rotate 0 0 moveto 150 0 lineto 150 60 lineto 0 60 lineto closepath fill grestore",
    };
    int n = 0;
    for (const char* drawing : drawings) {
        const std::string name = "bbox" + std::to_string(n++);
        const std::vector<double> expected = gs_bbox(write_file(name + "-gs.ps", std::string("%!PS\n") + drawing + "\nshowpage\n"));
        ASSERT_EQ(expected.size(), 4u) << drawing;
        // Tracker 0 from empty; its corners are device units, brought
        // back to points through the page's default matrix.
        const std::string ours = write_file(
            name + ".ps", std::string("%!PS\n1e32 1e32 -1e32 -1e32 true 0 .setbbox\n") + drawing +
                              "\n0 .getbbox pop 4 2 roll itransform 4 2 roll itransform "
                              "4 array astore { = } forall\n");
        ic::Image image;
        std::string printed;
        ASSERT_TRUE(psrender({"-g", "612x792", ours}, &image, &printed));
        std::istringstream lines(printed);
        std::vector<double> box;
        double v;
        while (lines >> v) box.push_back(v);
        ASSERT_EQ(box.size(), 4u) << printed;
        const double got[4] = {std::min(box[0], box[2]), std::min(box[1], box[3]), std::max(box[0], box[2]),
                               std::max(box[1], box[3])};
        for (int i = 0; i < 4; ++i) EXPECT_NEAR(got[i], expected[i], 1.0) << drawing << " corner " << i;
    }
}

// The openings of EPS files that common producers write, each followed by
// a drawing that shows the opening ran as PostScript has it: every file is
// drawn as gs draws it (before, each stopped at its opening and drew
// nothing). A Type 3 font of squares puts every character where xshow,
// yshow and xyshow say.
constexpr const char* BOX_FONT =
    "/BoxFont 8 dict dup begin /FontType 3 def /FontMatrix [0.01 0 0 0.01 0 0] def "
    "/FontBBox [0 0 100 100] def /Encoding 256 array def 0 1 255 { Encoding exch /box put } for "
    "/BuildChar { pop pop 100 0 0 0 80 80 setcachedevice 0 0 moveto 80 0 lineto 80 80 lineto 0 80 lineto "
    "closepath fill } def end definefont pop /BoxFont findfont 20 scalefont setfont\n";

const Program PRODUCER_OPENINGS[] = {
    // Illustrator and Photoshop.
    {"globaldict_get",
     "/globaldict where { /globaldict get begin } if currentdict globaldict eq "
     "{ 30 30 140 140 rectfill } if end"},
    // Illustrator 7 chooses its screen from the current halftone.
    {"halftone_type",
     "currenthalftone /HalftoneType get 1 eq { 20 20 moveto 180 20 lineto 100 180 lineto closepath fill } if"},
    // Windows PScript5.
    {"version", "version cvi 2016 ge { 1 0 0 setrgbcolor 40 40 120 120 rectfill } if"},
    // Illustrator's and Acrobat's CoolType: whether the printer clones
    // fonts, the report wrapped around the printer's own, the pattern
    // cache's size handed back as a user parameter, the fonts shared
    // between jobs.
    {"internaldict",
     "/ct_Clone? 1183615869 internaldict dup /CCRun known not exch /eCCRun known not or def "
     "ct_Clone? { 30 30 140 140 rectfill } if { 7 internaldict } stopped { 1 setgray 60 60 80 80 rectfill } if"},
    {"errordict_handleerror",
     "errordict /AGM_handleerror errordict /handleerror get put "
     "errordict /AGM_handleerror get xcheck { 20 20 100 160 rectfill } if"},
    {"user_params",
     "<< /MaxPatternItem currentsystemparams /MaxPatternCache get >> setuserparams "
     "currentuserparams /MaxPatternItem known { 50 20 100 100 rectfill } if"},
    {"shared_fonts",
     "SharedFontDirectory begin end GlobalFontDirectory type /dicttype eq { 10 150 180 40 rectfill } if"},
    // Quartz embeds a TrueType font as type 42 where the printer draws
    // that type, else as type 1.
    {"font_types",
     "42 /FontType resourcestatus { pop pop 20 20 160 60 rectfill } if "
     "5 /FontType resourcestatus not { 20 120 160 60 rectfill } if"},
    // Quartz places each character with xshow, yshow or xyshow.
    {"xshow", "20 150 moveto (abc) [40 30 50] xshow 20 20 moveto (abcd) [20 25 30 35] xshow"},
    {"yshow", "20 20 moveto (ab) [30 40] yshow 150 150 moveto (ab) [-30 -40] yshow"},
    {"xyshow", "100 20 moveto (abc) [25 10 25 10 0 0] xyshow 20 180 moveto (ab) [30 -40 0 0] xyshow"},
    // The same with encoded number strings: 16-bit integers, high-order
    // first; 32-bit fixed point with 16 fraction bits; IEEE reals,
    // low-order first.
    {"xshow_number_string", "20 150 moveto (abc) <95200003 0028001E0032> xshow"},
    {"yshow_number_string", "150 150 moveto (ab) <95100002 FFE18000 FFD80000> yshow"},
    {"xyshow_number_string",
     "100 20 moveto (abc) <95B00600 0000C841 00002041 0000C841 00002041 00000000 00000000> xyshow"},
};

TEST_F(PsrenderPeer, EpsOpeningsOfCommonProducersDrawAsGhostscript) {
    for (const Program& p : PRODUCER_OPENINGS) {
        const std::string file = write_file(std::string("producer-") + p.name + ".eps",
                                            std::string("%!PS-Adobe-3.0 EPSF-3.0\n%%BoundingBox: 0 0 200 200\n") +
                                                BOX_FONT + p.body + "\nshowpage\n");
        ic::Image ours, reference;
        ASSERT_TRUE(draw_both(file, 72, pixels(200, 200), &ours, &reference)) << p.name;
        expect_match(ours, reference, std::string("producer-") + p.name);
    }
}

}  // namespace
