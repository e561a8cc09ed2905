// dvirender against dvips | gs: documents made here by latex, rendered at
// 100 dpi by both, aliased, compared pixel by pixel where each pixel may
// find its partner one pixel away. dvips is given the same resolution,
// so both draw the same PK bitmaps.
#include <filesystem>
#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "platform/process.h"
#include "tests/image_compare/compare.h"
#include "tests/image_compare/image_io.h"
#include "tests/program_kit/user_ini.h"
#include "tools/dvirender/tests/page_peers.h"
#include "build_paths.h"

namespace ic = pellix::image_compare;
using pellix::platform::run_command;

namespace {

using namespace page_peers;

class DvirenderPeer : public ::testing::Test {
protected:
    void SetUp() override
    {
        for (const char* program : {"gs", "dvips", "latex"})
            if (run_command({program, "--version"}, std::chrono::minutes(2)).exit_code != 0)
                GTEST_SKIP() << "needs " << program;
    }
};

TEST_F(DvirenderPeer, Sample2ePages)
{
    std::string source;
    ASSERT_TRUE(run({"kpsewhich", "sample2e.tex"}, &source));
    source.erase(source.find_last_not_of("\n") + 1);
    std::ifstream in(source);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const std::string dvi = latex("sample2e", text);
    ASSERT_FALSE(dvi.empty());
    for (int page : {1, 2, 3})
        expect_page_matches(dvi, page, "sample2e-" + std::to_string(page));
    // Glyphs of nine times the pixels, drawn from fonts made at 300 dpi.
    PageCheck sharp;
    sharp.dpi = 300;
    expect_page_matches(dvi, 1, "sample2e-300dpi", sharp);
}

// An EPS figure of filled and stroked shapes, placed by graphicx scaled
// and rotated, beside coloured text, a coloured rule and amsmath display.
const char* const FIGURE_EPS = R"(%!PS-Adobe-3.0 EPSF-3.0
%%BoundingBox: 0 0 100 60
0.2 0.4 0.8 setrgbcolor 0 0 60 40 rectfill
0 setgray 4 setlinewidth 10 10 moveto 90 50 lineto stroke
1 0 0 setrgbcolor 70 30 20 0 360 arc fill
showpage
)";

const char* const COLOR_DOCUMENT = R"(\documentclass{article}
\usepackage[usenames,dvipsnames]{color}
\usepackage{graphicx}
\usepackage{amsmath}
\begin{document}
Plain text, then \textcolor{red}{red text} and {\color{blue} blue text
running on} and \textcolor[rgb]{0,0.5,0}{green} and \colorbox{yellow}{a box}.

\includegraphics[width=2in]{figure}\quad
\rotatebox{30}{\includegraphics[height=0.8in]{figure}}

\textcolor{Maroon}{\rule{2in}{4pt}}
\begin{align}
  E &= mc^2 \\
  \int_0^\infty e^{-x^2}\,dx &= \frac{\sqrt{\pi}}{2}
\end{align}
\end{document}
)";

TEST_F(DvirenderPeer, ColourFigureAndMathsPage)
{
    std::ofstream(home() + "/figure.eps") << FIGURE_EPS;
    const std::string dvi = latex("colours", COLOR_DOCUMENT);
    ASSERT_FALSE(dvi.empty());
    expect_page_matches(dvi, 1, "colours");
}

// Red text running over the page break on a coloured page: each page,
// drawn alone, starts with the colours the pages before it left.
const char* const PAGE_COLOUR_DOCUMENT = R"(\documentclass{article}
\usepackage{xcolor}
\begin{document}
\pagecolor{yellow!30}
Black text, then \color{red} red text that runs on over the page break.
\newpage
Still red on the second page.
\end{document}
)";

TEST_F(DvirenderPeer, ColoursCarriedOverThePageBreakWhicheverPageComesFirst)
{
    const std::string dvi = latex("pagecolour", PAGE_COLOUR_DOCUMENT);
    ASSERT_FALSE(dvi.empty());
    expect_page_matches(dvi, 2, "pagecolour-2");
    expect_page_matches(dvi, 1, "pagecolour-1");
}

// Times has no PK font here (mktexpk cannot make it), so findDVIfont
// takes the Type 1 font pdftex.map names; TeX Live's own TEXMFVAR holds
// that map, so this test keeps it. Ligatures, quotes, dashes and
// accents come from the map line's encoding file.
TEST_F(DvirenderPeer, Type1FontFromThePdftexMap)
{
    struct Case {
        const char* name;
        const char* body;
    } cases[] = {
        {"times", "Times Roman text 0123456789, fi fl ``quotes'' --- \\\"a, \\textit{italic} \\textbf{bold}"},
        // Fonts that pdftex.map slants and narrows.
        {"times-slanted", "\\Huge\\textsl{Slanted Times} \\font\\narrow=pcrr8rn at 30pt \\narrow Narrow Courier"},
        // Only characters the font's own encoding lacks.
        {"times-encoded", "\\pagestyle{empty} fi fl ffi ``'' --- \\\"a\\\"o \\ss{} fi fl ffi ``'' --- \\\"a\\\"o \\ss{}"},
    };
    for (const Case& c : cases) {
        const std::string dvi = latex(c.name, std::string("\\documentclass{article}\n\\usepackage{times}\n"
                                                          "\\begin{document}\n") +
                                                  c.body + "\n\\end{document}\n");
        ASSERT_FALSE(dvi.empty()) << c.name;
        ic::Image ours;
        const std::string png = home() + "/" + c.name + ".png";
        auto options = in_home();
        options.extra_env = {};
        const auto r = run_command({DVIRENDER_PATH, "-r", std::to_string(DPI), "-o", png, dvi},
                                   std::chrono::minutes(5), options);
        ASSERT_EQ(r.exit_code, 0) << r.output;
        EXPECT_EQ(r.output.find("No PK or Type 1 font"), std::string::npos) << r.output;
        std::string error;
        ASSERT_TRUE(ic::read_png(png, &ours, &error)) << error;
        ic::Image reference;
        ASSERT_TRUE(dvips_gs(dvi, 1, DPI, &reference, {"", ours.width, ours.height})) << c.name;
        const ic::MatchResult m = ic::match_images(ours, reference);
        EXPECT_LE(m.mismatch_fraction(), MAX_MISMATCH) << c.name << ": " << m.mismatched << " pixels differ";
        // A few lines of text are a small share of the page: glyphs drawn
        // upright or too wide must still show against the text's own ink.
        const double ink = ic::ink_coverage(reference, 250);
        EXPECT_LE(m.mismatched, ink * m.total * 0.05) << c.name;
        EXPECT_NEAR(ic::ink_coverage(ours, 250), ink, ink * 0.1) << c.name;
    }
}

// A catalogue of more TeX fonts than the prolog's font caches were made
// for (200): Latin Modern in the encodings, sizes and shapes pdftex.map
// names, a letter of each. Every one is drawn, as dvips draws them; the
// cache used to fill at the 200th ("Dictionary overflow"), and the fonts
// after it were left out.
TEST_F(DvirenderPeer, DocumentsOfManyFontsDrawThemAll)
{
    constexpr std::size_t FONTS = 230;
    std::string map_path;
    ASSERT_TRUE(run({"kpsewhich", "pdftex.map"}, &map_path));
    map_path.erase(map_path.find_last_not_of("\n") + 1);
    std::ifstream map(map_path);
    std::vector<std::string> names;
    for (std::string line; names.size() < FONTS && std::getline(map, line);) {
        const std::string name = line.substr(0, line.find(' '));
        for (const char* prefix : {"ec-lm", "rm-lm", "qx-lm", "t5-lm", "texnansi-lm"})
            if (name.rfind(prefix, 0) == 0) names.push_back(name);
    }
    if (names.size() < FONTS) GTEST_SKIP() << "needs " << FONTS << " Latin Modern fonts in " << map_path;
    std::string body;
    for (std::size_t i = 0; i < names.size(); ++i)
        body += "\\font\\f=" + names[i] + " \\f A" + (i % 15 == 14 ? "\\par\n" : "\n");
    const std::string dvi = latex("many-fonts", "\\documentclass{article}\n\\pagestyle{empty}\n\\begin{document}\n"
                                                "\\noindent\n" + body + "\\end{document}\n");
    ASSERT_FALSE(dvi.empty());
    const std::string png = home() + "/many-fonts.png";
    auto options = in_home();
    options.extra_env = {};
    const auto r = run_command({DVIRENDER_PATH, "-r", std::to_string(DPI), "-o", png, dvi}, std::chrono::minutes(5),
                               options);
    ASSERT_EQ(r.exit_code, 0) << r.output;
    EXPECT_EQ(r.output.find("ERROR"), std::string::npos) << r.output;
    ic::Image ours, reference;
    std::string error;
    ASSERT_TRUE(ic::read_png(png, &ours, &error)) << error;
    ASSERT_TRUE(dvips_gs(dvi, 1, DPI, &reference, {"", ours.width, ours.height}));
    const ic::MatchResult m = ic::match_images(ours, reference);
    const double ink = ic::ink_coverage(reference, 250);
    EXPECT_LE(m.mismatched, ink * m.total * 0.05) << m.mismatched << " pixels differ";
    EXPECT_NEAR(ic::ink_coverage(ours, 250), ink, ink * 0.05);
}

// A magnified document (seminar's slides set \mag): its '"' specials and
// figures are scaled by the magnification with the text, as dvips's
// @beginspecial scales them.
TEST_F(DvirenderPeer, MagnifiedDocumentsScaleTheirFigures)
{
    std::ofstream(home() + "/magnified.tex")
        << "\\mag=2000 \\nopagenumbers Box: \\special{\" 0 0 moveto 30 0 lineto 30 -20 lineto 0 -20 lineto "
           "closepath fill 1 0 0 setrgbcolor 40 0 moveto 60 -20 lineto 3 setlinewidth stroke}\\bye\n";
    ASSERT_TRUE(run({"tex", "-interaction=nonstopmode", "magnified.tex"}));
    expect_page_matches(home() + "/magnified.dvi", 1, "magnified");
}

// pict2e draws picture mode's circles in '"' specials after defining
// setgray to do nothing, so that they keep the colour set before them
// rather than starting black.
TEST_F(DvirenderPeer, PictureModeShapesKeepTheirColour)
{
    const std::string dvi = latex("picture", "\\documentclass{article}\n\\usepackage{xcolor,pict2e}\n\\pagestyle{empty}\n"
                                             "\\begin{document}\n\\begin{picture}(200,100)\n"
                                             "\\put(50,50){\\color{lightgray}\\circle*{50}}\n"
                                             "\\put(150,50){\\color{blue}\\circle*{40}}\n"
                                             "\\end{picture}\n\\end{document}\n");
    ASSERT_FALSE(dvi.empty());
    expect_page_matches(dvi, 1, "picture");
}

// A font whose PK file cannot be made at the page's resolution (no
// METAFONT source: EC and TC fonts where mktexpk fails) is drawn from its
// PK file of dvips's last-resort resolutions, scaled, as dvips draws it,
// and said so; it was left blank.
TEST_F(DvirenderPeer, FontsOnlyAtAnotherResolutionAreScaled)
{
    const std::string made = std::string(TEST_FONTS_DIR) + "/fonts/pk/ljfour/jknappen/ec/tcrm1000.300pk";
    std::string tfm;
    if (!std::filesystem::exists(made) || !run({"kpsewhich", "tcrm1000.tfm"}, &tfm))
        GTEST_SKIP() << "needs the build's bitmap fonts and tcrm1000.tfm";
    tfm.erase(tfm.find_last_not_of("\n") + 1);
    // The font under a name no source makes, at 300 dpi only.
    const std::string folder = home() + "/texmf-var/fonts/pk/ljfour/public/fallback";
    std::filesystem::create_directories(folder);
    std::filesystem::copy_file(made, folder + "/fallbackfont.300pk");
    std::filesystem::copy_file(tfm, home() + "/fallbackfont.tfm");
    std::ofstream(home() + "/fallback.tex") << "\\font\\x=fallbackfont \\x \\char\"24 \\char\"2A \\char\"A2 "
                                               "\\char\"B0 \\char\"88 \\char\"A9\n\\bye\n";
    ASSERT_TRUE(run({"tex", "-interaction=nonstopmode", "fallback.tex"}));
    const std::string dvi = home() + "/fallback.dvi";
    std::string messages;
    ASSERT_TRUE(run({DVIRENDER_PATH, "-r", std::to_string(DPI), "-o", home() + "/fallback.png", dvi}, &messages));
    EXPECT_NE(messages.find("Font fallbackfont at 100 dpi not found; scaling 300 instead"), std::string::npos)
        << messages;
    expect_page_matches(dvi, 1, "fallback");
}

// A PK font of 60 bytes whose one glyph claims 60000 by 60000 pixels: the
// glyph is drawn as nothing, in the memory of an ordinary page, since its
// raster passes the decoder's 16 MB limit (the image was made at its full
// 450 MB all the same).
TEST_F(DvirenderPeer, AGlyphBeyondTheRasterLimitTakesNoMemory)
{
    std::string tfm;
    if (!run({"kpsewhich", "cmr10.tfm"}, &tfm)) GTEST_SKIP() << "needs cmr10.tfm";
    tfm.erase(tfm.find_last_not_of("\n") + 1);
    const std::string folder = home() + "/texmf-var/fonts/pk/ljfour/public/bomb";
    std::filesystem::create_directories(folder);
    auto be32 = [](uint32_t v) {
        return std::string{static_cast<char>(v >> 24), static_cast<char>(v >> 16), static_cast<char>(v >> 8),
                           static_cast<char>(v)};
    };
    const uint32_t ppp = static_cast<uint32_t>(300 / 72.27 * 65536);
    std::string pk = std::string("\xF7\x59\x00", 3) + be32(10 << 20) + be32(0) + be32(ppp) + be32(ppp);
    // Long form, raw raster (dyn_f 14): length, code 'A', TFM width,
    // escapements, width and height 60000, offsets; no raster follows.
    pk += "\xE7" + be32(28) + be32('A') + be32(1 << 20) + be32(0) + be32(0) + be32(60000) + be32(60000) + be32(0) +
          be32(0) + "\xF5";
    std::ofstream(folder + "/bombfont.300pk", std::ios::binary) << pk;
    std::filesystem::copy_file(tfm, home() + "/bombfont.tfm");
    std::ofstream(home() + "/bomb.tex") << "\\font\\x=bombfont \\x A\n\\bye\n";
    ASSERT_TRUE(run({"tex", "-interaction=nonstopmode", "bomb.tex"}));
    std::string measured;
    ASSERT_TRUE(run({"/usr/bin/time", "-f", "maxrss %M", DVIRENDER_PATH, "-r", "300", "-o", home() + "/bomb.png",
                     home() + "/bomb.dvi"},
                    &measured));
    EXPECT_EQ(measured.find("No PK or Type 1 font"), std::string::npos) << measured;
    const size_t at = measured.rfind("maxrss ");
    ASSERT_NE(at, std::string::npos) << measured;
    EXPECT_LT(std::stol(measured.substr(at + 7)), 200 * 1024) << "KB; " << measured;
}

// Nothing but rules, each thinner than a pixel at screen resolutions: a
// fraction bar, \hline, a tabular's vertical lines and an underline (the
// phantoms keep glyphs off the page). Each must be drawn at least a
// pixel wide, as dvips draws it.
const char* const THIN_RULES_DOCUMENT = R"(\documentclass{article}
\pagestyle{empty}
\begin{document}
$\frac{\hphantom{xxxx}}{\hphantom{xxxx}}$

\begin{tabular}{|l|l|}\hline
\hphantom{xxxx} & \hphantom{xxxx}\\\hline
\end{tabular}

\underline{\hphantom{xxxxxxxx}}
\end{document}
)";

TEST_F(DvirenderPeer, ThinRulesShowAtScreenResolutions)
{
    const std::string dvi = latex("thinrules", THIN_RULES_DOCUMENT);
    ASSERT_FALSE(dvi.empty());
    for (int dpi : {72, 100, 150}) {
        const std::string name = "thinrules-" + std::to_string(dpi);
        ic::Image ours, reference;
        ASSERT_TRUE(dvirender(dvi, 1, dpi, &ours)) << name;
        ASSERT_TRUE(dvips_gs(dvi, 1, dpi, &reference, {"", ours.width, ours.height})) << name;
        ASSERT_EQ(ours.width, reference.width) << name;
        ASSERT_EQ(ours.height, reference.height) << name;
        // The rules are the page's only ink: a rule missing or drawn
        // twice as thick shows against it.
        const double ink = ic::ink_coverage(reference, 128);
        ASSERT_GT(ink, 0) << name;
        EXPECT_NEAR(ic::ink_coverage(ours, 128), ink, ink * 0.15) << name;
        const ic::MatchResult m = ic::match_images(ours, reference);
        EXPECT_LE(m.mismatched, ink * m.total * 0.1) << name << ": " << m.mismatched << " pixels differ";
        if (m.mismatched > 0) {
            std::string error;
            ic::write_png(home() + "/" + name + ".diff.png", m.diff, &error);
        }
    }
}

// Plain TeX with a header file of its own and a literal header, and
// specials that use both.
const char* const HEADER_PRO = "/BoxAt { newpath 0 0 moveto 40 0 rlineto 0 -20 rlineto -40 0 rlineto closepath fill } def\n";
const char* const HEADER_DOCUMENT = R"(\special{header=boxes.pro}
\special{!userdict /Tint { 0.1 0.6 0.3 setrgbcolor } put}
Boxes: \special{ps: gsave Tint currentpoint translate BoxAt grestore}\hskip 60pt and text.
\special{" Tint 0 0 moveto 30 0 lineto 30 30 lineto fill}
\bye
)";

TEST_F(DvirenderPeer, HeaderFilesAndLiteralHeadersRunBeforeThePage)
{
    std::ofstream(home() + "/boxes.pro") << HEADER_PRO;
    std::ofstream(home() + "/headers.tex") << HEADER_DOCUMENT;
    ASSERT_TRUE(run({"tex", "-interaction=nonstopmode", "headers.tex"}));
    expect_page_matches(home() + "/headers.dvi", 1, "headers");
}

// A TikZ picture through pgf's dvips driver: its "!" literal headers
// define pgfw, pgffill, pgfe (which calls dvips's "a") in the special
// dictionary, and its "ps::" specials call them after pgfo began that
// dictionary through @beginspecial; the node's text goes between pgfs and
// pgfr, a save and restore spanning specials and glyphs.
const char* const TIKZ_DOCUMENT = R"(\documentclass{article}
\usepackage{tikz}
\begin{document}
\begin{tikzpicture}
  \fill[blue] (0,0) circle (1cm);
  \draw[->, red, very thick] (0,0) -- (3,1);
  \draw[green!50!black] (-1,-2) rectangle (1,-1.5);
  \node[draw, fill=yellow] at (2,-1.5) {Hello TikZ};
\end{tikzpicture}
\end{document}
)";

// A latex document whose first page dvirender draws without a message, as
// dvips | gs draws it.
void expect_drawn_silently_as_gs(const std::string& name, const char* document)
{
    const std::string dvi = latex(name, document);
    ASSERT_FALSE(dvi.empty());
    std::string messages;
    ASSERT_TRUE(run({DVIRENDER_PATH, "-r", std::to_string(DPI), "-o", home() + "/" + name + ".png", dvi}, &messages));
    EXPECT_EQ(messages, "");
    expect_page_matches(dvi, 1, name);
}

TEST_F(DvirenderPeer, TikzPictureFromPgfsDvipsDriver)
{
    expect_drawn_silently_as_gs("tikz", TIKZ_DOCUMENT);
}

// pgf defines a pattern's procedure in globaldict between its own save
// and restore ("true setglobal globaldict begin ... def end restore") and
// calls it where the pattern fills; its paint procedure runs "gsave
// initgraphics ... grestore". The pattern is drawn, and the text after it.
const char* const TIKZ_PATTERN_DOCUMENT = R"(\documentclass{article}
\usepackage{tikz}
\usetikzlibrary{patterns}
\pagestyle{empty}
\begin{document}
Before the pattern.
\begin{tikzpicture}
\fill[pattern=north east lines] (0,0) rectangle (3,1);
\fill[pattern=dots, pattern color=blue] (4,0) rectangle (6,1);
\end{tikzpicture}
After the pattern, the rest of the page.

\vspace{2cm}
More text further down the page.
\end{document}
)";

TEST_F(DvirenderPeer, TikzPatternsKeepTheRestOfThePage)
{
    expect_drawn_silently_as_gs("tikzpattern", TIKZ_PATTERN_DOCUMENT);
}

// Specials that try to start a program and to write a file outside the
// temporary folder: the page is still drawn and neither happens.
TEST_F(DvirenderPeer, DocumentsNeitherStartProgramsNorWriteFiles)
{
    // The test's folders all lie inside the system's temporary folder, where
    // the safe mode lets documents write; give dvirender a temporary folder
    // of its own, so that the test's folder is outside it.
    const std::string temporary = home() + "/tmp";
    std::filesystem::create_directories(temporary);
    setenv("TMPDIR", temporary.c_str(), 1);
    const std::string written = home() + "/written-by-dvirender-special";
    std::remove(written.c_str());
    std::ofstream(home() + "/hostile.tex")
        << "\\special{header=`touch started-by-header}\n"
           "\\special{!(" + written + ") (w) file closefile}\n"
           "Text \\special{ps: (" + written + ") (w) file closefile}and more.\n\\bye\n";
    ASSERT_TRUE(run({"tex", "-interaction=nonstopmode", "hostile.tex"}));
    ic::Image ours;
    ASSERT_TRUE(dvirender(home() + "/hostile.dvi", 1, DPI, &ours));
    EXPECT_GT(ic::ink_coverage(ours, 250), 0);
    EXPECT_NE(access((home() + "/started-by-header").c_str(), F_OK), 0);
    EXPECT_NE(access(written.c_str(), F_OK), 0);
}

// The page takes the size of the document's papersize special, as dvips
// (without -t) gives it to gs.
TEST_F(DvirenderPeer, PageSizeFromThePapersizeSpecial)
{
    const std::string dvi = latex("a4", "\\documentclass{article}\n\\usepackage[a4paper]{geometry}\n"
                                        "\\begin{document}\nA4 page.\n\\end{document}\n");
    ASSERT_FALSE(dvi.empty());
    ic::Image ours;
    ASSERT_TRUE(dvirender(dvi, 1, DPI, &ours));
    // 210 mm x 297 mm at 100 dpi.
    EXPECT_EQ(ours.width, 827);
    EXPECT_EQ(ours.height, 1169);
}

// standalone's multi mode (its tikz option) gives each picture a page of
// its own size: a "ps::" special asks for the paper ("<< /PageSize [w h]
// >> setpagedevice 0 0 bop"), and dvips's bop starts the page anew in DVI
// space. Each page is drawn on that paper, as gs draws dvips's pages, and
// one run of all the pages draws each as a run of its own; the page was
// drawn blank or upside down on the document's paper.
TEST_F(DvirenderPeer, StandalonePagesOnThePaperTheyAskFor)
{
    if (!run({"kpsewhich", "standalone.cls"}))
        GTEST_SKIP() << "needs standalone.cls (texlive-latex-extra)";
    const std::string dvi = latex("standalone", "\\documentclass[tikz]{standalone}\n\\begin{document}\n"
                                                "\\begin{tikzpicture}\\draw[fill=blue!30] (0,0) rectangle (4,2);"
                                                "\\node at (2,1) {Wide box};\\end{tikzpicture}\n"
                                                "\\begin{tikzpicture}\\draw[red,thick] (0,0) circle (1.5);"
                                                "\\node at (0,0.3) {Round};\\draw (-1,-1) -- (1,-0.5);"
                                                "\\end{tikzpicture}\n\\end{document}\n");
    ASSERT_FALSE(dvi.empty());
    // gs on dvips's whole document, each page on the paper it asks for.
    const std::string ps = home() + "/standalone.ps";
    ASSERT_TRUE(run({"dvips", "-q", "-D", std::to_string(DPI), "-o", ps, dvi}));
    ASSERT_TRUE(run({"gs", "-q", "-dSAFER", "-dBATCH", "-dNOPAUSE", "-sDEVICE=ppmraw", "-r" + std::to_string(DPI),
                     "-sOutputFile=" + home() + "/standalone-gs-%d.ppm", ps}));
    ASSERT_TRUE(run({DVIRENDER_PATH, "-r", std::to_string(DPI), "-p", "all", "-o", home() + "/standalone-%d.png",
                     dvi}));
    for (int page = 1; page <= 2; ++page) {
        SCOPED_TRACE(page);
        ic::Image theirs, ours, alone;
        std::string error;
        ASSERT_TRUE(ic::read_ppm(home() + "/standalone-gs-" + std::to_string(page) + ".ppm", &theirs, &error));
        ASSERT_TRUE(ic::read_png(home() + "/standalone-" + std::to_string(page) + ".png", &ours, &error));
        EXPECT_EQ(ours.width, theirs.width);
        EXPECT_EQ(ours.height, theirs.height);
        ASSERT_TRUE(dvirender(dvi, page, DPI, &alone));
        EXPECT_EQ(ic::match_images(ours, alone).mismatched, 0u);
        // The pages are small: the glyphs and the frame that stand a
        // pixel apart where the paper's edge falls inside a pixel are a
        // larger share of them than of a page of text.
        ic::Image reference;
        ASSERT_TRUE(dvips_gs(dvi, page, DPI, &reference, Paper{"", ours.width, ours.height}));
        const double ink = ic::ink_coverage(reference, 250);
        EXPECT_NEAR(ic::ink_coverage(ours, 250), ink, ink * 0.1);
        EXPECT_LE(ic::match_images(ours, reference).mismatch_fraction(), 0.02);
    }
}

// On gs a page size asked for holds until another is: dvips's page that
// asks for none comes out on the paper the page before it asked for, not
// on the document's. Each page is gs's size.
TEST_F(DvirenderPeer, APageSizeAskedForHoldsOnThePagesAfterIt)
{
    std::ofstream(home() + "/held.tex") << "\\special{papersize=300bp,400bp}\n"
                                           "\\special{ps::<< /PageSize [200 100] >> setpagedevice 0 0 bop}"
                                           "One.\\vfill\\eject Two.\\vfill\\eject\n"
                                           "\\special{ps::<< /PageSize [150 150] >> setpagedevice 0 0 bop}"
                                           "Three.\\bye\n";
    ASSERT_TRUE(run({"tex", "-interaction=nonstopmode", "held.tex"}));
    const std::string dvi = home() + "/held.dvi", ps = home() + "/held.ps";
    ASSERT_TRUE(run({"dvips", "-q", "-D", std::to_string(DPI), "-o", ps, dvi}));
    ASSERT_TRUE(run({"gs", "-q", "-dSAFER", "-dBATCH", "-dNOPAUSE", "-sDEVICE=ppmraw", "-r" + std::to_string(DPI),
                     "-sOutputFile=" + home() + "/held-gs-%d.ppm", ps}));
    ASSERT_TRUE(run({DVIRENDER_PATH, "-r", std::to_string(DPI), "-p", "all", "-o", home() + "/held-%d.png", dvi}));
    for (int page = 1; page <= 3; ++page) {
        ic::Image theirs, ours;
        std::string error;
        ASSERT_TRUE(ic::read_ppm(home() + "/held-gs-" + std::to_string(page) + ".ppm", &theirs, &error)) << error;
        ASSERT_TRUE(ic::read_png(home() + "/held-" + std::to_string(page) + ".png", &ours, &error)) << error;
        EXPECT_EQ(ours.width, theirs.width) << page;
        EXPECT_EQ(ours.height, theirs.height) << page;
    }
}

// Every page of a document in one run, with the document and the output
// named relative to the working folder: each page is the page a run of
// its own draws.
TEST_F(DvirenderPeer, AllPagesInOneRunFromRelativePaths)
{
    std::filesystem::create_directories(home() + "/doc");
    std::filesystem::create_directories(home() + "/out");
    std::ofstream(home() + "/three.tex") << "Page one.\\vfill\\eject Page two, \\it italic.\\vfill\\eject "
                                            "\\bf Page three.\\bye\n";
    ASSERT_TRUE(run({"tex", "-interaction=nonstopmode", "three.tex"}));
    std::filesystem::rename(home() + "/three.dvi", home() + "/doc/three.dvi");
    ASSERT_TRUE(run({DVIRENDER_PATH, "-r", std::to_string(DPI), "-p", "all", "-o", "out/page-%d.ppm",
                     "doc/three.dvi"}));
    for (int page = 1; page <= 3; ++page) {
        const std::string single = "out/x.ppm";
        ASSERT_TRUE(run({DVIRENDER_PATH, "-r", std::to_string(DPI), "-p", std::to_string(page), "-o", single,
                         "doc/three.dvi"}));
        ic::Image together, alone;
        std::string error;
        ASSERT_TRUE(ic::read_ppm(home() + "/out/page-" + std::to_string(page) + ".ppm", &together, &error)) << error;
        ASSERT_TRUE(ic::read_ppm(home() + "/" + single, &alone, &error)) << error;
        EXPECT_GT(ic::ink_coverage(alone, 250), 0) << page;
        EXPECT_TRUE(together.pixels == alone.pixels) << "page " << page;
    }
    EXPECT_FALSE(std::filesystem::exists(home() + "/out/page-4.ppm"));
    ASSERT_TRUE(run({DVIRENDER_PATH, "-r", std::to_string(DPI), "-p", "2-3", "-o", "out/range-%d.png",
                     "doc/three.dvi"}));
    EXPECT_FALSE(std::filesystem::exists(home() + "/out/range-1.png"));
    EXPECT_TRUE(std::filesystem::exists(home() + "/out/range-2.png"));
    EXPECT_TRUE(std::filesystem::exists(home() + "/out/range-3.png"));
    const auto beyond = run_command({DVIRENDER_PATH, "-p", "3-4", "-o", "out/b-%d.png", "doc/three.dvi"},
                                    std::chrono::minutes(5), in_home());
    EXPECT_EQ(beyond.exit_code, 1);
    EXPECT_NE(beyond.output.find("has no page 4"), std::string::npos) << beyond.output;
}

// A document in Latin Modern (Type 1 fonts, which one run loads once and
// keeps for its later pages) whose PostScript defines things: a header
// file, a literal header, and page specials that leave values in
// userdict, try to plant one in global VM through the prolog's font
// loading while a font first used on that page loads, and look for both
// on the pages after. Drawn all in one run, each page is the page a run
// of its own draws: nothing a page defines reaches the next. (The second
// page is the exception: the fonts it loads fail while the document's
// procedure stands in the way, and alone it loads all of its fonts, in
// one run only those the first page did not.)
const char* const KEEPING_DOCUMENT = R"(\documentclass{article}
\usepackage[T1]{fontenc}
\usepackage{lmodern}
\special{header=boxes.pro}
\special{!userdict /Tint { 0.1 0.6 0.3 setrgbcolor } put}
\newcommand\leaked[1]{\special{ps: #1 { gsave 1 0 0 setrgbcolor currentpoint translate 0 0 80 80 rectfill grestore } if}}
\begin{document}
\special{ps: userdict /Leaked true put /PageOneFont /Courier findfont def}
Roman text on the first page \special{ps: gsave Tint currentpoint translate BoxAt grestore}\hskip 60pt and more.
\newpage
\special{ps: TeXDict /DVIreencode { globaldict /Planted true put } put}
\leaked{userdict /Leaked known}\leaked{/PageOneFont where { pop true } { false } ifelse}
Roman and \textbf{bold text first seen here} on the second page.
\newpage
\leaked{globaldict /Planted known}\leaked{userdict /Leaked known}
\textit{Italic} and \textbf{bold} on the third page \special{ps: gsave Tint currentpoint translate BoxAt grestore}.
\end{document}
)";

TEST_F(DvirenderPeer, PagesInOneRunAreThePagesDrawnAlone)
{
    std::ofstream(home() + "/boxes.pro") << HEADER_PRO;
    const std::string dvi = latex("keeping", KEEPING_DOCUMENT);
    ASSERT_FALSE(dvi.empty());
    ASSERT_TRUE(run({DVIRENDER_PATH, "-r", std::to_string(DPI), "-p", "all", "-o", home() + "/keeping-%d.ppm", dvi}));
    for (int page = 1; page <= 3; ++page) {
        const std::string alone_path = home() + "/keeping-alone.ppm";
        ASSERT_TRUE(run({DVIRENDER_PATH, "-r", std::to_string(DPI), "-p", std::to_string(page), "-o", alone_path, dvi}));
        ic::Image together, alone;
        std::string error;
        ASSERT_TRUE(ic::read_ppm(home() + "/keeping-" + std::to_string(page) + ".ppm", &together, &error)) << error;
        ASSERT_TRUE(ic::read_ppm(alone_path, &alone, &error)) << error;
        if (page != 2) {
            EXPECT_GT(ic::ink_coverage(alone, 250), 0) << page;
            EXPECT_TRUE(together.pixels == alone.pixels) << "page " << page;
        }
        // The marks of what leaked are red.
        size_t red = 0;
        for (const ic::Rgb& pixel : together.pixels)
            red += pixel.r > 200 && pixel.g < 60 && pixel.b < 60;
        EXPECT_EQ(red, 0u) << "page " << page;
    }
}

size_t lines_with(const std::string& text, const char* a, const char* b)
{
    std::istringstream lines(text);
    size_t count = 0;
    for (std::string line; std::getline(lines, line);)
        count += line.find(a) != std::string::npos && line.find(b) != std::string::npos;
    return count;
}

// The lines Lokadis posts as it starts a make: Running "<maklet>" and the
// make's command and file name. The ring keeps the first 100 characters of
// a line, so in a deep checkout the maklet path takes them all; the made
// file says which font the make was for.
size_t make_lines(const std::string& text) { return lines_with(text, "Running \"", "Running \""); }

size_t files_named(const std::string& folder, const std::string& name)
{
    size_t count = 0;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder))
        count += entry.path().filename() == name;
    return count;
}

// A fresh start (empty runtime folder, as after a reboot, and an empty
// TEXMFVAR): a document in Latin Modern, whose fonts the map gives as
// Type 1, is drawn without starting a single make and leaves nothing in
// TEXMFVAR; a font that only has METAFONT sources is made once and then
// found.
TEST_F(DvirenderPeer, FreshStartMakesOnlyFontsWithoutOutlines)
{
    const std::string runtime = home() + "/fresh-runtime", var = home() + "/fresh-var";
    std::filesystem::create_directories(runtime);
    std::filesystem::permissions(runtime, std::filesystem::perms::owner_all);
    std::filesystem::create_directories(var);
    auto fresh = in_home();
    fresh.extra_env = {fresh.extra_env[0], "TEXMFVAR=" + var, "XDG_RUNTIME_DIR=" + runtime,
                       "PELLIX_RUNTIME_DIR=" + runtime + "/pellix"};
    // The store lives while a program uses it: a holder keeps it, so the
    // ring still holds what each ended run and its makes posted.
    auto holding = fresh;
    holding.capture_output = false;
    std::optional<pellix::platform::Process> holder = pellix::platform::Process::start(
        {"sh", "-c", "sleep 3600 | exec \"$0\" register Holder", LKDTOOL_PATH}, holding);
    ASSERT_TRUE(holder);
    bool held = false;
    for (int i = 0; i < 600 && !held; ++i) {
        held = run_command({LKDTOOL_PATH, "frames"}, std::chrono::minutes(1), fresh).output.find("Holder") !=
               std::string::npos;
        if (!held) usleep(100 * 1000);
    }
    ASSERT_TRUE(held) << "the holder never attached to the store";
    auto draw = [&](const std::string& dvi, const std::string& out) {
        const auto r = run_command({DVIRENDER_PATH, "-r", std::to_string(DPI), "-o", out, dvi},
                                   std::chrono::minutes(5), fresh);
        EXPECT_EQ(r.exit_code, 0) << r.output;
        return r.output;
    };
    auto ring = [&] {
        return run_command({LKDTOOL_PATH, "messages", "1000"}, std::chrono::minutes(1), fresh).output;
    };

    const std::string modern = latex("modern", "\\documentclass{article}\n\\usepackage{lmodern}\n\\usepackage{amsmath}\n"
                                               "\\begin{document}\nLatin Modern \\textbf{bold} \\emph{italic} "
                                               "\\texttt{mono} $\\sum_i x_i^2$\n\\end{document}\n");
    ASSERT_FALSE(modern.empty());
    std::string printed = draw(modern, home() + "/modern.png");
    EXPECT_EQ(printed.find("Running"), std::string::npos) << printed;
    EXPECT_EQ(ring().find("Running"), std::string::npos) << ring();
    EXPECT_TRUE(std::filesystem::is_empty(var)) << "TEXMFVAR gained folders";
    ic::Image page;
    std::string error;
    ASSERT_TRUE(ic::read_png(home() + "/modern.png", &page, &error)) << error;
    EXPECT_GT(ic::ink_coverage(page, 250), 0);

    // ecrm1000 (T1 encoding without cm-super) has METAFONT sources only.
    const std::string european = latex("european", "\\documentclass{article}\n\\usepackage[T1]{fontenc}\n"
                                                   "\\begin{document}\nEuropean Computer Modern.\n\\end{document}\n");
    ASSERT_FALSE(european.empty());
    printed = draw(european, home() + "/european.png");
    printed += ring();
    EXPECT_EQ(make_lines(printed), 1u) << printed;
    // What the run and its make posted tells why a font was not made.
    EXPECT_EQ(files_named(var, "ecrm1000.100pk"), 1u) << printed;
    ASSERT_TRUE(ic::read_png(home() + "/european.png", &page, &error)) << error;
    EXPECT_GT(ic::ink_coverage(page, 250), 0);
    const std::string before = ring();
    printed = draw(european, home() + "/european2.png");
    EXPECT_EQ(printed.find("Running"), std::string::npos) << printed;
    EXPECT_EQ(make_lines(ring()), make_lines(before))
        << "the made font was not found again";
}

// A user who never ran the suite (a home of nothing, no maklet on PATH):
// the tool walls itself in after its start, and the folders of the build
// that hold maklet could no longer be listed when the first missing font
// came ("Can't start maklet"), so nothing was made. Maklet is found before
// the wall, and the font at the page's resolution is made.
TEST_F(DvirenderPeer, FreshHomeMakesTheMissingFontThroughMaklet)
{
    const std::string dvi = latex("fresh-home", "\\documentclass{article}\n\\usepackage[T1]{fontenc}\n"
                                                "\\begin{document}\nEuropean Computer Modern.\n\\end{document}\n");
    ASSERT_FALSE(dvi.empty());
    const std::string fresh = home() + "/fresh-home";
    std::filesystem::create_directories(fresh + "/texmf-var");
    std::filesystem::permissions(fresh, std::filesystem::perms::owner_all);
    pellix::platform::ProcessOptions options;
    options.capture_output = true;
    options.working_dir = fresh;
    const std::string path = std::getenv("PATH") ? std::getenv("PATH") : "/usr/bin:/bin";
    options.extra_env = {"HOME=" + fresh,
                         "PATH=" + path,
                         "TEXMFVAR=" + fresh + "/texmf-var",
                         "XDG_CONFIG_HOME=" + fresh + "/.config",
                         "XDG_CACHE_HOME=" + fresh + "/.cache",
                         "XDG_RUNTIME_DIR=" + fresh,
                         "PELLIX_RUNTIME_DIR=" + fresh + "/runtime"};
    const std::string png = fresh + "/page.png";
    const auto r = run_command({DVIRENDER_PATH, "-r", std::to_string(DPI), "-o", png, dvi}, std::chrono::minutes(5),
                               options);
    ASSERT_EQ(r.exit_code, 0) << r.output;
    EXPECT_EQ(r.output.find("No PK or Type 1 font"), std::string::npos) << r.output;
    EXPECT_EQ(files_named(fresh + "/texmf-var", "ecrm1000." + std::to_string(DPI) + "pk"), 1u) << r.output;
    ic::Image page;
    std::string error;
    ASSERT_TRUE(ic::read_png(png, &page, &error)) << error;
    EXPECT_GT(ic::ink_coverage(page, 250), 0);
}

// A first run on an empty font cache: the fonts the DVI file declares are
// made as dvips makes them, each on a clock of its own. Here every make
// takes longer than the content time limit of 2 s (a stand-in for
// mktexpk that waits 3 s before the real one); the first font that took
// that long dropped every later font of the page, Type 1 ones included,
// and the page lost most of its text. A font that cannot be made at all
// is reported by name, and the others are drawn.
TEST_F(DvirenderPeer, FirstRunMakesEveryDeclaredFontWhateverItTakes)
{
    const std::string text = "\\documentclass{article}\n\\usepackage[T1]{fontenc}\n\\begin{document}\n"
                             "{\\small Small text.} Normal text. {\\large Large text.} {\\Large Larger.}\n"
                             "\\textbf{Bold words} and $x^2 + \\sum_i y_i$.\n\\end{document}\n";
    const std::string dvi = latex("first-run", text);
    ASSERT_FALSE(dvi.empty());
    const std::string tools = home() + "/slow-mktexpk";
    std::filesystem::create_directories(tools);
    std::string real_mktexpk;
    ASSERT_TRUE(run({"sh", "-c", "command -v mktexpk"}, &real_mktexpk));
    real_mktexpk.erase(real_mktexpk.find_last_not_of("\n") + 1);
    struct Case {
        const char* name;
        const char* unmade;  // a font the stand-in refuses to make
    } cases[] = {{"every-font", ""}, {"one-font-unmade", "ecbx1000"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::ofstream(tools + "/mktexpk") << "#!/bin/sh\ncase \"$*\" in *\" " << (*c.unmade ? c.unmade : "-none-")
                                          << "\"*) exit 1;; esac\nsleep 3\nexec " << real_mktexpk << " \"$@\"\n";
        std::filesystem::permissions(tools + "/mktexpk", std::filesystem::perms::owner_all);
        const std::string fresh = home() + "/" + c.name;
        std::filesystem::create_directories(fresh + "/texmf-var");
        std::filesystem::permissions(fresh, std::filesystem::perms::owner_all);
        pellix::testing::Write_Texmf_Ini(fresh + "/.config", pellix::testing::Content_Time_Limit_Section(2));
        pellix::platform::ProcessOptions options;
        options.capture_output = true;
        options.working_dir = fresh;
        const std::string path = std::getenv("PATH") ? std::getenv("PATH") : "/usr/bin:/bin";
        options.extra_env = {"HOME=" + fresh,
                             "PATH=" + tools + ":" + MAKLET_DIR + ":" + path,
                             "TEXMFVAR=" + fresh + "/texmf-var",
                             "XDG_CONFIG_HOME=" + fresh + "/.config",
                             "XDG_CACHE_HOME=" + fresh + "/.cache",
                             "XDG_RUNTIME_DIR=" + fresh,
                             "PELLIX_RUNTIME_DIR=" + fresh + "/runtime"};
        const std::string png = fresh + "/page.png";
        const auto r = run_command({DVIRENDER_PATH, "-r", std::to_string(DPI), "-o", png, dvi},
                                   std::chrono::minutes(10), options);
        ASSERT_EQ(r.exit_code, 0) << r.output;
        EXPECT_EQ(r.output.find("time limit"), std::string::npos) << r.output;
        ic::Image page;
        std::string error;
        ASSERT_TRUE(ic::read_png(png, &page, &error)) << error;
        if (*c.unmade) {
            EXPECT_NE(r.output.find(std::string("No PK or Type 1 font for ") + c.unmade), std::string::npos)
                << r.output;
            // The bold words are missing, and nothing else: the ink of the
            // whole page less theirs.
            ic::Image whole;
            ASSERT_TRUE(ic::read_png(home() + "/every-font/page.png", &whole, &error)) << error;
            const double all = ic::ink_coverage(whole, 250), left = ic::ink_coverage(page, 250);
            EXPECT_LT(left, all * 0.95);
            EXPECT_GT(left, all * 0.7);
        } else {
            EXPECT_EQ(files_named(fresh + "/texmf-var", "ecrm1000." + std::to_string(DPI) + "pk"), 1u) << r.output;
            expect_same_as_dvips(page, dvi, 1, "first-run");
        }
    }
}

// The job that draws a stranger's DVI file runs behind the tools' wall,
// and what it starts (font making) with it: it writes the page into the
// folder made for it, and this process puts the page in place. The
// stand-in mktexpk here tries to write beside the output (a file named
// like a sibling of it), into the home and into the temporary folder
// outside the job's own, says what it met, and makes the font. The page
// replaces the older one; a job that fails leaves it; the job's own
// temporary folder goes with it.
TEST_F(DvirenderPeer, TheJobWritesOnlyTheFoldersMadeForIt)
{
    const std::string dvi = latex("walled-job", "\\documentclass{article}\n\\usepackage[T1]{fontenc}\n"
                                                "\\begin{document}\nWalled in.\n\\end{document}\n");
    ASSERT_FALSE(dvi.empty());
    const std::string fresh = home() + "/walled-job", out = fresh + "/out", temporary = fresh + "/tmp";
    const std::string tools = fresh + "/bin", said = fresh + "/texmf-var/maker-said";
    // A first run: the user's TEXMFVAR is not there yet.
    for (const std::string& folder : {out, temporary, tools})
        std::filesystem::create_directories(folder);
    std::filesystem::permissions(fresh, std::filesystem::perms::owner_all);
    std::string real_mktexpk;
    ASSERT_TRUE(run({"sh", "-c", "command -v mktexpk"}, &real_mktexpk));
    real_mktexpk.erase(real_mktexpk.find_last_not_of("\n") + 1);
    struct Probe {
        const char* what;
        std::string path;
    } probes[] = {
        {"beside the output", out + "/page-notes.png"},
        {"in the home", fresh + "/.profile"},
        {"in the temporary folder", temporary + "/owned"},
        {"in the job's own temporary folder", "$TMPDIR/scratch"},
    };
    std::ofstream maker(tools + "/mktexpk");
    maker << "#!/bin/sh\n{\n";
    for (const Probe& probe : probes)
        maker << "if ( echo owned > \"" << probe.path << "\" ) 2>/dev/null; then echo open; else echo walled; fi\n";
    maker << "} > " << said << "\nexec " << real_mktexpk << " \"$@\"\n";
    maker.close();
    std::filesystem::permissions(tools + "/mktexpk", std::filesystem::perms::owner_all);

    const std::string png = out + "/page.png";
    std::ofstream(png) << "the older page";
    pellix::platform::ProcessOptions options;
    options.capture_output = true;
    options.working_dir = fresh;
    const std::string path = std::getenv("PATH") ? std::getenv("PATH") : "/usr/bin:/bin";
    options.extra_env = {"HOME=" + fresh,
                         "PATH=" + tools + ":" + MAKLET_DIR + ":" + path,
                         "TMPDIR=" + temporary,
                         "TEXMFVAR=" + fresh + "/texmf-var",
                         "XDG_CONFIG_HOME=" + fresh + "/.config",
                         "XDG_CACHE_HOME=" + fresh + "/.cache",
                         "XDG_RUNTIME_DIR=" + fresh,
                         "PELLIX_RUNTIME_DIR=" + fresh + "/runtime"};
    auto r = run_command({DVIRENDER_PATH, "-r", std::to_string(DPI), "-o", png, dvi}, std::chrono::minutes(5), options);
    ASSERT_EQ(r.exit_code, 0) << r.output;
    std::ifstream verdicts(said);
    for (const Probe& probe : probes) {
        std::string verdict;
        std::getline(verdicts, verdict);
        const bool own = probe.path.rfind("$TMPDIR", 0) == 0;
        EXPECT_EQ(verdict, own ? "open" : "walled") << probe.what << " (empty: the font maker did not run)";
        if (!own) EXPECT_FALSE(std::filesystem::exists(probe.path)) << probe.what;
    }
    EXPECT_TRUE(std::filesystem::is_empty(temporary)) << "the job's temporary folder stayed";
    EXPECT_EQ(files_named(fresh + "/texmf-var", "ecrm1000." + std::to_string(DPI) + "pk"), 1u) << r.output;
    ic::Image page;
    std::string error;
    ASSERT_TRUE(ic::read_png(png, &page, &error)) << error;
    EXPECT_GT(ic::ink_coverage(page, 250), 0);

    // A job that fails (a DVI file cut short) leaves the page as it was.
    const std::string cut = fresh + "/cut.dvi";
    std::filesystem::copy_file(dvi, cut);
    std::filesystem::resize_file(cut, 60);
    const auto before = std::filesystem::last_write_time(png);
    r = run_command({DVIRENDER_PATH, "-r", std::to_string(DPI), "-o", png, cut}, std::chrono::minutes(5), options);
    EXPECT_EQ(r.exit_code, 1) << r.output;
    ASSERT_TRUE(ic::read_png(png, &page, &error)) << error;
    EXPECT_EQ(std::filesystem::last_write_time(png), before);
    EXPECT_EQ(std::vector<std::string>{"page.png"}, [&] {
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(out)) names.push_back(entry.path().filename());
        return names;
    }()) << "a staging folder or a probe stayed beside the page";
}

TEST(DvirenderCommandLine, RefusedCommandLinesAndFiles)
{
    struct Case {
        std::vector<std::string> args;
        int exit_code;
    } cases[] = {
        {{"-o", home() + "/x.png"}, 2},
        {{"-r", "0", "-o", home() + "/x.png", "a.dvi"}, 2},
        {{"-p", "x", "-o", home() + "/x.png", "a.dvi"}, 2},
        {{"-o", home() + "/x.gif", "a.dvi"}, 2},
        {{"-o", home() + "/x.png", home() + "/missing.dvi"}, 1},
        // Several pages need "%d" in the output's name.
        {{"-p", "all", "-o", home() + "/x.png", "a.dvi"}, 2},
        {{"-p", "2-1", "-o", home() + "/x%d.png", "a.dvi"}, 2},
    };
    for (const Case& c : cases) {
        std::vector<std::string> argv{DVIRENDER_PATH};
        argv.insert(argv.end(), c.args.begin(), c.args.end());
        EXPECT_EQ(run_command(argv, std::chrono::minutes(1), in_home()).exit_code, c.exit_code)
            << c.args.back();
    }
}

}  // namespace
