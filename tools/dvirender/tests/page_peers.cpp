#include "tools/dvirender/tests/page_peers.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <fstream>

#include "tests/image_compare/image_io.h"
#include "tests/program_kit/user_ini.h"
#include "build_paths.h"

namespace page_peers {

using pellix::platform::run_command;

std::string home() { return std::getenv("HOME") ? std::getenv("HOME") : "/tmp"; }

namespace {

// The page tools' configuration folder: its texmf.ini has dvirender look
// for bitmap fonts in the test's home first, then among those the build
// made for tests (tests/bitmap_fonts).
std::string config_with_test_fonts()
{
    static const std::string folder = [] {
        const std::string config = home() + "/config-test-fonts";
        pellix::testing::Write_Texmf_Ini(config, pellix::testing::kBuildMadeBitmapFonts);
        return config;
    }();
    return folder;
}

}  // namespace

pellix::platform::ProcessOptions in_home()
{
    pellix::platform::ProcessOptions options;
    options.capture_output = true;
    options.working_dir = home();
    // PK fonts missing at 100 dpi are made through maklet into the test's
    // own TEXMFVAR. Both dvirender and dvips search the build's test fonts
    // after their own (PKFONTS' leading colon stands for dvips's own path);
    // a test of the making itself keeps only the PATH entry.
    const std::string path = std::getenv("PATH") ? std::getenv("PATH") : "/usr/bin:/bin";
    options.extra_env = {"PATH=" + std::string(MAKLET_DIR) + ":" + path, "TEXMFVAR=" + home() + "/texmf-var",
                         "XDG_CONFIG_HOME=" + config_with_test_fonts(),
                         "PKFONTS=:" + std::string(TEST_FONTS_DIR) + "/fonts/pk//"};
    return options;
}

bool run(const std::vector<std::string>& argv, std::string* output)
{
    const auto r = run_command(argv, std::chrono::minutes(5), in_home());
    if (output)
        *output = r.output;
    EXPECT_EQ(r.exit_code, 0) << argv[0] << ": " << r.output;
    return r.exit_code == 0;
}

// latex on a file of the test's home; the DVI file's path.
std::string latex(const std::string& name, const std::string& text)
{
    std::ofstream(home() + "/" + name + ".tex") << text;
    if (!run({"latex", "-interaction=nonstopmode", name + ".tex"}))
        return "";
    return home() + "/" + name + ".dvi";
}

bool dvips_gs(const std::string& dvi, int page, int dpi, ic::Image* out, const Paper& paper)
{
    const std::string ps = home() + "/dvips-out.ps", ppm = home() + "/gs-out.ppm";
    const std::string p = std::to_string(page);
    std::vector<std::string> argv{"dvips", "-q", "-D", std::to_string(dpi)};
    if (!paper.dvips.empty())
        argv.insert(argv.end(), {"-T", paper.dvips});
    // "=N": the page by its place in the file, as dvirender counts.
    argv.insert(argv.end(), {"-p", "=" + p, "-l", "=" + p, "-o", ps, dvi});
    if (!run(argv))
        return false;
    const int width = paper.width_px, height = paper.height_px;
    if (!run({"gs", "-q", "-dSAFER", "-dBATCH", "-dNOPAUSE", "-dUseFastColor", "-sDEVICE=ppmraw",
              "-dTextAlphaBits=1", "-dGraphicsAlphaBits=1", "-r" + std::to_string(dpi),
              "-g" + std::to_string(width) + "x" + std::to_string(height), "-dFIXEDMEDIA",
              "-sOutputFile=" + ppm, ps}))
        return false;
    std::string error;
    return ic::read_ppm(ppm, out, &error);
}

bool dvirender(const std::string& dvi, int page, int dpi, ic::Image* out)
{
    const std::string png = home() + "/dvirender-out.png";
    if (!run({DVIRENDER_PATH, "-r", std::to_string(dpi), "-p", std::to_string(page), "-o", png, dvi}))
        return false;
    std::string error;
    return ic::read_png(png, out, &error);
}

bool pdf_page(const std::string& pdf, int page, int dpi, ic::Image* out)
{
    const std::string ppm = home() + "/pdf-out.ppm", p = std::to_string(page);
    if (!run({"gs", "-q", "-dSAFER", "-dBATCH", "-dNOPAUSE", "-dUseFastColor", "-sDEVICE=ppmraw",
              "-dTextAlphaBits=1", "-dGraphicsAlphaBits=1", "-r" + std::to_string(dpi), "-dFirstPage=" + p,
              "-dLastPage=" + p, "-sOutputFile=" + ppm, pdf}))
        return false;
    std::string error;
    return ic::read_ppm(ppm, out, &error);
}

void expect_same_as_dvips(const ic::Image& ours, const std::string& dvi, int page, const std::string& name,
                          const PageCheck& check)
{
    ic::Image reference;
    const Paper on{check.paper, ours.width, ours.height};
    ASSERT_TRUE(dvips_gs(dvi, page, check.dpi, &reference, on)) << name;
    ASSERT_EQ(ours.width, reference.width) << name;
    ASSERT_EQ(ours.height, reference.height) << name;
    const ic::MatchResult m = ic::match_images(ours, reference);
    const double ink = ic::ink_coverage(reference, 250);
    EXPECT_GT(ink, 0) << name;
    EXPECT_NEAR(ic::ink_coverage(ours, 250), ink, ink * check.ink_tolerance) << name;
    EXPECT_LE(m.mismatch_fraction(), MAX_MISMATCH) << name << ": " << m.mismatched << " pixels differ";
    if (check.max_mismatch_of_ink > 0) {
        EXPECT_LE(m.mismatched, ink * m.total * check.max_mismatch_of_ink) << name;
    }
    if (m.mismatched > 0) {
        std::string error;
        ic::write_png(home() + "/" + name + ".diff.png", m.diff, &error);
    }
}

void expect_page_matches(const std::string& dvi, int page, const std::string& name, const PageCheck& check)
{
    ic::Image ours;
    ASSERT_TRUE(dvirender(dvi, page, check.dpi, &ours)) << name;
    expect_same_as_dvips(ours, dvi, page, name, check);
}

}  // namespace page_peers
