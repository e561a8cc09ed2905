// Text through psrender against ghostscript: dvips output of LaTeX's
// sample documents with Type 1 and with bitmap (PK) fonts, groff's
// PostScript of a man page, and the widths of the standard fonts' glyphs
// as findfont loads them. Pages are rendered aliased at 150 dpi by both
// and compared pixel by pixel, each pixel finding its partner one pixel
// away.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/process.h"
#include "tests/image_compare/compare.h"
#include "tests/image_compare/image_io.h"
#include "build_paths.h"

namespace ic = pellix::image_compare;
using pellix::platform::ProcessOptions;
using pellix::platform::run_command;

namespace {

const std::string PSRENDER = std::string(PELLIX_BINARY_DIR) + "/tools/psrender/psrender";
// Glyph edges that the two rasterisers round apart, over a whole page.
constexpr double MAX_MISMATCH = 0.005;
constexpr int DPI = 150;
const std::string A4 = "1240x1754";  // 595 x 842 points at 150 dpi

std::string home() { return std::getenv("HOME") ? std::getenv("HOME") : "/tmp"; }

bool exists(const std::string& path) {
    struct stat st;
    return stat(path.c_str(), &st) == 0;
}

pellix::platform::RunResult run(const std::vector<std::string>& argv, const std::string& dir = "") {
    ProcessOptions options;
    options.capture_output = true;
    if (!dir.empty()) options.working_dir = dir;
    // The limit only catches a hang: dvips making the bitmap fonts of a page
    // on an empty cache takes minutes when the machine is busy.
    return run_command(argv, std::chrono::minutes(15), options);
}

bool have(const char* program) { return run({"sh", "-c", std::string("command -v ") + program}).exit_code == 0; }

bool render_ours(const std::string& file, const std::string& size, ic::Image* out, std::string* printed = nullptr) {
    const std::string png = home() + "/ours.png";
    const auto r = run({PSRENDER, "-r", std::to_string(DPI), "-g", size, "-o", png, file});
    if (printed) *printed = r.output;
    EXPECT_EQ(r.exit_code, 0) << r.output;
    std::string error;
    return r.exit_code == 0 && ic::read_png(png, out, &error);
}

bool render_gs(const std::string& file, const std::string& size, ic::Image* out) {
    const std::string ppm = home() + "/gs.ppm";
    const auto r = run({"gs", "-q", "-dSAFER", "-dBATCH", "-dNOPAUSE", "-sDEVICE=ppmraw", "-dTextAlphaBits=1",
                        "-dGraphicsAlphaBits=1", "-r" + std::to_string(DPI), "-g" + size, "-dFIXEDMEDIA",
                        "-dFirstPage=1", "-dLastPage=1", "-sOutputFile=" + ppm, file});
    EXPECT_EQ(r.exit_code, 0) << r.output;
    std::string error;
    return r.exit_code == 0 && ic::read_ppm(ppm, out, &error);
}

// Every pixel of each page finds its partner (all but MAX_MISMATCH of
// them); with an ink tolerance, the pages also carry as much ink within
// that fraction.
void expect_same_page(const std::string& file, const std::string& name, double ink_tolerance = 0) {
    ic::Image ours, reference;
    ASSERT_TRUE(render_gs(file, A4, &reference)) << name;
    ASSERT_TRUE(render_ours(file, A4, &ours)) << name;
    ASSERT_EQ(ours.width, reference.width) << name;
    ASSERT_EQ(ours.height, reference.height) << name;
    const ic::MatchResult m = ic::match_images(ours, reference);
    const double ink = ic::ink_coverage(reference, 250);
    EXPECT_GT(ink, 0.005) << name << ": the reference page is nearly blank";
    EXPECT_LE(m.mismatch_fraction(), MAX_MISMATCH) << name << ": " << m.mismatched << " pixels differ";
    if (ink_tolerance > 0) {
        EXPECT_NEAR(ic::ink_coverage(ours, 250), ink, ink * ink_tolerance) << name;
    }
    if (m.mismatched > 0) {
        std::string error;
        ic::write_png(home() + "/" + name + ".diff.png", m.diff, &error);
    }
}

// The lines of the output that are a number each.
std::vector<double> printed_numbers(const std::string& output) {
    std::vector<double> found;
    std::istringstream lines(output);
    std::string line;
    while (std::getline(lines, line)) {
        char* end = nullptr;
        const double v = std::strtod(line.c_str(), &end);
        if (end != line.c_str() && *end == 0) found.push_back(v);
    }
    return found;
}

class TextRenderPeer : public ::testing::Test {
protected:
    void SetUp() override {
        if (!exists(PSRENDER)) GTEST_SKIP() << "needs the psrender tool built";
        if (!have("gs")) GTEST_SKIP() << "needs gs";
    }
};

class DvipsPeer : public TextRenderPeer, public ::testing::WithParamInterface<const char*> {
protected:
    void SetUp() override {
        TextRenderPeer::SetUp();
        if (IsSkipped()) return;
        if (!have("latex") || !have("dvips")) GTEST_SKIP() << "needs latex and dvips";
        dir = home() + "/" + GetParam();
        ASSERT_EQ(run({"mkdir", "-p", dir}).exit_code, 0);
        const auto r = run({"latex", "-interaction=batchmode", std::string(GetParam()) + ".tex"}, dir);
        ASSERT_EQ(r.exit_code, 0) << r.output;
    }
    // dvips's output of the document with the given options.
    std::string dvips(const std::vector<std::string>& options, const std::string& out) {
        std::vector<std::string> argv{"dvips", "-q"};
        argv.insert(argv.end(), options.begin(), options.end());
        argv.insert(argv.end(), {"-o", out, std::string(GetParam()) + ".dvi"});
        const auto r = run(argv, dir);
        EXPECT_EQ(r.exit_code, 0) << r.output;
        return dir + "/" + out;
    }
    std::string dir;
};

// Glyphs are not outlined as other fills are, which would make them a
// pixel bolder, nor do their hairlines vanish: the page carries gs's ink.
TEST_P(DvipsPeer, Type1FontsMatchGhostscriptPixelForPixel) {
    const std::string file = dvips({"-Ppdf"}, "type1.ps");
    expect_same_page(file, std::string(GetParam()) + "-type1", 0.1);
}

// With no map file dvips sends every font as a Type 3 font of PK bitmaps.
TEST_P(DvipsPeer, BitmapFontsRenderAsGhostscriptRendersThem) {
    const std::string file = dvips({"-D", "300", "-u", "/dev/null"}, "pk.ps");
    std::ifstream in(file);
    std::stringstream text;
    text << in.rdbuf();
    ASSERT_EQ(text.str().find("%%BeginFont"), std::string::npos) << "dvips embedded a Type 1 font";
    expect_same_page(file, std::string(GetParam()) + "-pk", 0.1);
}

// An EPS figure of bitmap text (PK glyphs made at 600 dpi) drawn at 72 and
// 100 dpi, each glyph's masks shrunk some eight and six times: each pixel
// paints as gs paints a cached glyph's, neither every pixel a painting
// sample falls in (a third more ink) nor only those whose centre a sample
// covers (half the ink), so the figure carries gs's ink.
TEST_P(DvipsPeer, ShrunkBitmapTextInAnEpsFigureCarriesGhostscriptsInk) {
    const std::string file = dvips({"-E", "-D", "600", "-u", "/dev/null"}, "pk.eps");
    for (int dpi : {72, 100}) {
        SCOPED_TRACE(dpi);
        const std::string ppm = home() + "/gs-eps.ppm", png = home() + "/ours-eps.png";
        auto r = run({"gs", "-q", "-dSAFER", "-dBATCH", "-dNOPAUSE", "-dEPSCrop", "-sDEVICE=ppmraw",
                      "-dTextAlphaBits=1", "-dGraphicsAlphaBits=1", "-r" + std::to_string(dpi), "-sOutputFile=" + ppm,
                      file});
        ASSERT_EQ(r.exit_code, 0) << r.output;
        r = run({PSRENDER, "-r", std::to_string(dpi), "-o", png, file});
        ASSERT_EQ(r.exit_code, 0) << r.output;
        ic::Image ours, reference;
        std::string error;
        ASSERT_TRUE(ic::read_ppm(ppm, &reference, &error)) << error;
        ASSERT_TRUE(ic::read_png(png, &ours, &error)) << error;
        const double gs_ink = ic::ink_coverage(reference) * reference.width * reference.height;
        const double our_ink = ic::ink_coverage(ours) * ours.width * ours.height;
        EXPECT_GT(gs_ink, 500);
        EXPECT_NEAR(our_ink, gs_ink, gs_ink * 0.05);
    }
}

// The glyph cache's count of the glyphs it keeps, printed last by the
// page; `limit` below 0 keeps the default.
std::string with_cache_limit(const std::string& file, int limit, const std::string& name) {
    std::ifstream in(file);
    std::stringstream text;
    text << in.rdbuf();
    const std::string out = home() + "/" + name;
    std::ofstream(out) << (limit >= 0 ? std::to_string(limit) + " setcachelimit\n" : std::string()) << text.str()
                       << "\ncachestatus 7 array astore 4 get =\n";
    return out;
}

// A page drawn with glyphs from the cache has the pixels of the page
// whose glyphs are all set afresh.
void expect_cache_keeps_pixels(const std::string& file, const std::string& name) {
    ic::Image cached, fresh;
    std::string printed_cached, printed_fresh;
    ASSERT_TRUE(render_ours(with_cache_limit(file, -1, name + "-cached.ps"), A4, &cached, &printed_cached));
    ASSERT_TRUE(render_ours(with_cache_limit(file, 0, name + "-fresh.ps"), A4, &fresh, &printed_fresh));
    const std::vector<double> kept_cached = printed_numbers(printed_cached), kept_fresh = printed_numbers(printed_fresh);
    ASSERT_FALSE(kept_cached.empty()) << printed_cached;
    ASSERT_FALSE(kept_fresh.empty()) << printed_fresh;
    EXPECT_GT(kept_cached.back(), 20) << name << ": the page kept few glyphs";
    EXPECT_EQ(kept_fresh.back(), 0) << name;
    ASSERT_EQ(cached.width, fresh.width);
    ASSERT_EQ(cached.height, fresh.height);
    EXPECT_GT(ic::ink_coverage(fresh, 250), 0.001) << name;
    size_t differing = 0;
    for (size_t i = 0; i < cached.pixels.size(); ++i) differing += !(cached.pixels[i] == fresh.pixels[i]);
    EXPECT_EQ(differing, 0u) << name;
}

TEST_P(DvipsPeer, GlyphCacheKeepsThePixelsOfATeXPage) {
    expect_cache_keeps_pixels(dvips({"-Ppdf"}, "type1.ps"), std::string(GetParam()) + "-glyphcache");
}

INSTANTIATE_TEST_SUITE_P(LatexSamples, DvipsPeer, ::testing::Values("sample2e", "small2e"));

// Text turned, slanted, scaled and mirrored, at positions that fall on
// every phase of a pixel.
TEST_F(TextRenderPeer, GlyphCacheKeepsThePixelsOfTurnedSlantedAndScaledText) {
    const std::string file = home() + "/transformed.ps";
    std::ofstream(file) << "%!PS\n"
                           "/Times-Roman findfont 11 scalefont setfont\n"
                           "0 1 40 { dup 0.37 mul 72 add exch 17.3 mul 80 add moveto (Glyphs set once, drawn often) show } for\n"
                           "gsave 300 400 translate 0 15 345 { gsave rotate 20 0 moveto (turned text) show grestore } for grestore\n"
                           "/Times-Italic findfont [14 0 5 14 0 0] makefont setfont 80 760 moveto (slanted Times text) show\n"
                           "/Times-Bold findfont [30 0 0 -12 0 0] makefont setfont 300 760 moveto (mirrored) show\n"
                           "gsave 100 100 translate 1.7 0.6 scale 30 rotate /Times-Roman findfont 20 scalefont setfont\n"
                           "0 0 moveto (scaled and turned) show 0.3 0.2 moveto (scaled and turned) show grestore\n"
                           "showpage\n";
    expect_cache_keeps_pixels(file, "transformed");
}

// Small Times text: thin serifs and hairlines, many glyphs a page.
TEST_F(TextRenderPeer, GroffManPageRendersAsGhostscriptRendersIt) {
    if (!have("groff")) GTEST_SKIP() << "needs groff";
    const std::string out = home() + "/man.ps";
    const auto r = run({"sh", "-c", "groff -Tps -man /usr/share/man/man1/groff.1.gz 2>/dev/null > " + out +
                                        " || zcat /usr/share/man/man1/ls.1.gz | groff -Tps -man > " + out});
    ASSERT_EQ(r.exit_code, 0) << r.output;
    expect_same_page(out, "groff-man", 0.1);
}

// findfont gives the standard names the fonts gs gives them (its own
// URW base-35 set: their full names say which), TeX names through
// psfonts.map and file names their fonts, and Courier for a name found
// nowhere, saying so.
TEST_F(TextRenderPeer, FindfontGivesTheFontsGhostscriptGivesAndSubstitutesTheRest) {
    if (!have("kpsewhich") || run({"kpsewhich", "utmr8a.pfb"}).exit_code != 0) GTEST_SKIP() << "needs TeX Live's URW fonts";
    std::string standard = "%!PS\n";
    for (const char* name : {"Times-Roman", "Courier", "Helvetica-Narrow-Bold", "Symbol", "ZapfDingbats",
                             "Palatino-Italic", "NoSuchFont"})
        standard += std::string("/") + name + " findfont /FontInfo get /FullName get ==\n";
    const std::string gs_ps = home() + "/gs-names.ps";
    std::ofstream(gs_ps) << standard << "quit\n";
    const auto theirs = run({"gs", "-q", "-dNODISPLAY", "-dSAFER", "-dBATCH", gs_ps});
    ASSERT_EQ(theirs.exit_code, 0) << theirs.output;
    const std::string ps = home() + "/names.ps";
    std::ofstream(ps) << standard << "/ptmr8r findfont /FontName get ==\n/cmr10 findfont /FontName get ==\n"
                                     "/NoSuchFont findfont /NoSuchFont findfont eq ==\n";
    std::string printed;
    ic::Image unused;
    ASSERT_TRUE(render_ours(ps, "10x10", &unused, &printed));
    // gs substitutes without a word under -q; we say so first.
    std::string reference = theirs.output;
    reference.insert(reference.rfind('\n', reference.size() - 2) + 1, "Font NoSuchFont not found, using Courier.\n");
    EXPECT_EQ(printed, reference + "/NimbusRomNo9L-Regu\n/CMR10\ntrue\n");
}

// Large glyphs of the standard fonts, where a font of another weight or
// an outline rasterised apart shows at once: psfrag's test figure is a
// 216-point Courier "gA".
TEST_F(TextRenderPeer, StandardFontsDrawAsGhostscriptDrawsThem) {
    const std::string file = home() + "/standard-fonts.ps";
    std::ofstream(file) << "%!PS\n"
                           "/Courier findfont 216 scalefont setfont 40 560 moveto (gA) show\n"
                           "/Courier-Bold findfont 90 scalefont setfont 330 700 moveto (Mg) show\n"
                           "/Times-Roman findfont 90 scalefont setfont 40 420 moveto (Rag) show\n"
                           "/Helvetica findfont 90 scalefont setfont 300 420 moveto (Rag) show\n"
                           "/Helvetica-Narrow findfont 90 scalefont setfont 40 300 moveto (Narrow) show\n"
                           "/Palatino-Italic findfont 90 scalefont setfont 40 180 moveto (Pal) show\n"
                           "/Symbol findfont 90 scalefont setfont 300 180 moveto (abg) show\n"
                           "/ZapfDingbats findfont 70 scalefont setfont 40 60 moveto (3456) show\n"
                           "showpage\n";
    expect_same_page(file, "standard-fonts", 0.03);
}

// The advance and the outline box of every glyph of the standard fonts
// against gs's fonts of those names; and of TeX fonts and a font larger
// than the longest string (TeX Gyre Pagella), found by their file names,
// against gs given the same files.
TEST_F(TextRenderPeer, StandardFontWidthsAndBoxesAgreeWithGhostscript) {
    if (!have("kpsewhich") || !have("t1ascii")) GTEST_SKIP() << "needs kpsewhich and t1ascii";
    const struct {
        const char* name;
        const char* file;  // none: gs's own font of the name
    } fonts[] = {{"Times-Roman", nullptr}, {"Helvetica-Bold", nullptr}, {"Courier", nullptr},
                 {"CMR10", "cmr10.pfb"}, {"CMMI10", "cmmi10.pfb"}, {"qplr", "qplr.pfb"}};
    for (const auto& font : fonts) {
        // The widths of all 256 codes in a font of size 1000.
        // After the widths, the bounding box of each glyph's flattened
        // outline (the origin included), finely flattened by both.
        const std::string widths = " findfont 1000 scalefont setfont /s 1 string def "
                                   "0 1 255 { s exch 0 exch put s stringwidth pop = } for 0.05 setflat "
                                   "0 1 255 { s exch 0 exch put newpath 0 0 moveto s false charpath flattenpath "
                                   "pathbbox 4 { = } repeat } for\n";
        const std::string ours_ps = home() + "/widths.ps";
        std::ofstream(ours_ps) << "%!PS\n/" << font.name << widths;
        std::string printed;
        ic::Image unused;
        ASSERT_TRUE(render_ours(ours_ps, "10x10", &unused, &printed)) << font.name;
        const std::string gs_ps = home() + "/gs-widths.ps";
        if (!font.file) {
            std::ofstream(gs_ps) << "%!PS\n/" << font.name << widths << "quit\n";
        } else {
            const auto found = run({"kpsewhich", font.file});
            if (found.exit_code != 0) continue;
            const std::string path = found.output.substr(0, found.output.find('\n'));
            const std::string pfa = home() + "/" + font.name + ".pfa";
            ASSERT_EQ(run({"sh", "-c", "t1ascii '" + path + "' > '" + pfa + "'"}).exit_code, 0);
            // gs has its own fonts by these names, so it is given the file
            // and asked for the font by the name the file gives it.
            std::ofstream(gs_ps) << "%!PS\n(" << pfa << ") (r) file 4096 string readstring pop (/FontName) search "
                                 << "pop pop pop token pop exch pop = quit\n";
            const auto named = run({"gs", "-q", "-dNODISPLAY", "-dNOSAFER", "-dBATCH", gs_ps});
            const std::string psname = named.output.substr(0, named.output.find('\n'));
            ASSERT_FALSE(psname.empty()) << font.name;
            std::ofstream(gs_ps) << "%!PS\n(" << pfa << ") run /" << psname << widths << "quit\n";
        }
        const auto theirs = run({"gs", "-q", "-dNODISPLAY", "-dNOSAFER", "-dBATCH", gs_ps});
        const std::vector<double> a = printed_numbers(printed), b = printed_numbers(theirs.output);
        ASSERT_EQ(a.size(), 5 * 256u) << font.name << ":\n" << printed;
        ASSERT_EQ(b.size(), 5 * 256u) << font.name << ":\n" << theirs.output;
        for (size_t i = 0; i < a.size(); ++i)
            EXPECT_NEAR(a[i], b[i], 0.5) << font.name << (i < 256 ? " width of code " : " box number ") << i;
    }
}

}  // namespace
