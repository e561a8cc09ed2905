// The readers against ghostscript's own writers: one page rendered to
// ppmraw, pgmraw and png16m must read back as the same pixels.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>

#include "platform/process.h"
#include "tests/image_compare/compare.h"
#include "tests/image_compare/gs_render.h"
#include "tests/image_compare/image_io.h"

namespace pellix::image_compare {
namespace {

namespace fs = std::filesystem;

// Renders one small page through gs_render and twice more through direct ghostscript runs, then
// compares what the readers return. The colour formats must agree exactly, the grey one within a
// small tolerance. The page holds a black rectangle and a light grey line, so the ink share can
// also be worked out from the drawing.
TEST(GhostscriptFormats, PpmPgmAndPngReadAlike) {
    if (!gs_available()) GTEST_SKIP() << "gs is not installed";
    char pattern[] = "/tmp/gs-formats-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    fs::path dir = pattern;
    fs::path ps = dir / "page.ps";
    // The temporary stream is closed at the end of this statement, so the page is on disk before
    // gs opens it.
    std::ofstream(ps) << "%!PS\n0 setgray 20 20 60 30 rectfill\n"
                         "0.7 setgray 4 setlinewidth 10 90 moveto 90 70 lineto stroke\n"
                         "showpage\n";
    Image ppm;
    std::string error;
    // At 72 dpi one PostScript unit is one pixel, which makes the 60 × 30 rectangle 1800 of the
    // 10000 pixels.
    ASSERT_TRUE(gs_render(ps.string(), 72, 100, 100, &ppm, &error)) << error;

    // Uses EXPECT, since ASSERT cannot return from a lambda that yields a value. A failed read
    // gives an empty image, which the comparisons below then report.
    auto render = [&](const char* device, const char* name) {
        fs::path out = dir / name;
        auto r = platform::run_command({"gs", "-q", "-dSAFER", "-dBATCH", "-dNOPAUSE",
                                        std::string("-sDEVICE=") + device, "-dGraphicsAlphaBits=1",
                                        "-r72", "-g100x100", "-sOutputFile=" + out.string(),
                                        ps.string()},
                                       std::chrono::minutes(1));
        EXPECT_EQ(r.exit_code, 0) << r.output;
        Image image;
        EXPECT_TRUE(read_image(out.string(), &image, &error)) << error;
        return image;
    };
    Image png = render("png16m", "page.png");
    Image pgm = render("pgmraw", "page.pgm");

    EXPECT_EQ(ppm.width, 100);
    EXPECT_EQ(png.pixels, ppm.pixels);
    // Radius 0 demands the same position; only the channel values may differ, by up to 2.
    MatchOptions exact{0, 2};  // grey levels may round differently
    EXPECT_EQ(match_images(pgm, ppm, exact).mismatched, 0);
    EXPECT_NEAR(ink_coverage(ppm), 60.0 * 30 / 10000, 0.01) << "the grey line is not ink";
    std::error_code ignored;
    fs::remove_all(dir, ignored);
}

}  // namespace
}  // namespace pellix::image_compare
