// Documents that use TeX Live's own packages the way real documents do
// (beamer overlays and icons, TikZ dashes, shadings and patterns, pstricks
// and its headers, xcolor's page colours, an included EPS figure of a
// drawing program), each page drawn by dvirender and by dvips | gs; the
// PostScript dvips writes is drawn by psrender and gs too where the
// document's headers test the interpreter, and the PDF dviexport writes
// by gs where the document defines procedures of its own in global VM. bench/tex_live_corpus runs the
// same comparison over TeX Live's documentation.
#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <string>
#include <vector>

#include "tests/image_compare/image_io.h"
#include "tests/program_kit/global_vm_documents.h"
#include "tools/dvirender/tests/page_peers.h"
#include "build_paths.h"

namespace {

using namespace page_peers;
using pellix::platform::run_command;

struct PackageDocument {
    const char* name;
    std::vector<const char*> packages;  // files kpsewhich must find
    const char* paper;                  // dvips -T, or "" for the installation's
    double max_mismatch_of_ink, ink_tolerance;  // see PageCheck
    int pages;
    bool psrender_too;  // psrender on dvips's PostScript as well
    bool pdf_too;       // dviexport's PDF drawn by gs as well
    const char* text;
};

void PrintTo(const PackageDocument& d, std::ostream* os) { *os << d.name; }

// A drawing program's EPS figure: it sets its own screen from the
// current one, as such programs' prologs do.
const char* const SCREEN_EPS = R"(%!PS-Adobe-3.0 EPSF-3.0
%%BoundingBox: 0 0 100 60
currentscreen 3 1 roll pop pop 85 45 3 -1 roll setscreen
0.2 0.6 0.3 setrgbcolor 0 0 100 30 rectfill
0 setgray 2 setlinewidth 10 10 moveto 90 50 lineto stroke
showpage
)";

// A figure of image samples, as graphics programs export photographs.
const char* const IMAGE_EPS = R"(%!PS-Adobe-3.0 EPSF-3.0
%%BoundingBox: 0 0 80 40
gsave 80 40 scale
4 2 8 [4 0 0 -2 0 2] <ff0000 00ff00 0000ff ffff00 00ffff ff00ff 808080 000000> false 3 colorimage
grestore
showpage
)";

const PackageDocument DOCUMENTS[] = {
    // Text after \pause and outside \uncover's slides is laid out but
    // not shown: pgf draws it in "gsave nulldevice ... grestore".
    {"beamer_overlays", {"beamer.cls"}, "128mm,96mm", 0, 0.1, 4, false, false, R"(\documentclass{beamer}
\begin{document}
\begin{frame}{Overlays}
First line.\pause

Second line.\pause

\uncover<4>{Third, uncovered.} \only<2>{Only on two.}
\begin{itemize}
\item<2-> An item from the second slide
\item<3-> and one from the third.
\end{itemize}
\end{frame}
\end{document}
)"},
    // Dashes of pens thinner than a pixel and of wide ones, and a dotted
    // grid.
    {"tikz_dashes", {"tikz.sty"}, "", 0.1, 0.3, 1, false, false, R"(\documentclass{article}
\usepackage{tikz}
\pagestyle{empty}
\begin{document}
\begin{tikzpicture}
\draw[dashed] (0,0) -- (8,0);
\draw[dotted] (0,0.5) -- (8,0.5);
\draw[very thin, dash pattern=on 3pt off 3pt] (0,1) -- (8,1);
\draw[ultra thick, dash pattern=on 6pt off 2pt on 1pt off 2pt] (0,1.5) -- (8,1.5);
\draw[very thin, gray, dashed, step=0.5] (0,2) grid (8,4);
\end{tikzpicture}
\end{document}
)"},
    // Shadings of pgf's dvips driver, and a drop shadow: its fading masks
    // are forms between pdfmark's /BP and /EP, which no page shows.
    {"tikz_shadings_shadow", {"tikz.sty"}, "", 0, 0.1, 1, true, true, pellix::testing::kTikzShadingsDocument},
    // A transparency group (text, fills and an image figure) is a form
    // between pdfmark's /BP and /EP that /SP shows where the group stands,
    // opaque as gs draws it; a fading's form only its soft mask uses, so
    // it never shows.
    {"tikz_transparency_group", {"tikz.sty"}, "", 0, 0.1, 1, true, true, R"(\documentclass{article}
\usepackage{tikz}
\usetikzlibrary{fadings,shadows}
\usepackage{graphicx}
\pagestyle{empty}
\begin{document}
\begin{tikzpicture}
\begin{scope}[transparency group, opacity=0.5]
\fill[red] (0,0) rectangle (3,2);
\fill[blue] (2,1) circle (1.2);
\node[font=\Large] at (1.5,-0.5) {Text inside a transparency group};
\node at (1.5,-1.5) {\includegraphics{image.eps}};
\end{scope}
\fill[green!60!black, path fading=east] (5,0) rectangle (8,2);
\node[draw, fill=yellow, drop shadow] at (4,-2.5) {A node with a drop shadow};
\end{tikzpicture}
\end{document}
)"},
    // Patterns of pgf's dvips driver: their procedures are stored in
    // globaldict by the document. The hatch lines are gs's pixel for
    // pixel; the dots pattern's dots (filled circles a pixel and a half
    // across) light every pixel they touch, as gs's do, their curves
    // flattened otherwise: the page's ink is 7% short (12% when fills lit
    // the pixels whose centres they cover, outlined).
    {"tikz_patterns", {"tikz.sty"}, "", 0, 0.1, 1, false, true, pellix::testing::kTikzPatternsDocument},
    // pstricks.pro tests "revision", pst-fractal.pro seeds rand with
    // "realtime"; the figure takes "currentscreen".
    {"pstricks_headers", {"pstricks.sty", "pst-fractal.sty"}, "", 0, 0.1, 1, true, true, R"(\documentclass{article}
\usepackage{pstricks,pst-fractal,graphicx}
\pagestyle{empty}
\begin{document}
\begin{pspicture}(0,0)(8,4)
\psframe[fillstyle=solid,fillcolor=yellow](0,0)(3,2)
\pscircle[linecolor=red](5,2){1.5}
\psline[linestyle=dashed]{->}(0,3)(8,4)
\rput(1.5,1){PSTricks}
\end{pspicture}

\includegraphics{screen}
\end{document}
)"},
    {"beamer_icons", {"beamer.cls", "beamericonbook.eps"}, "128mm,96mm", 0, 0.1, 1, true, true,
     pellix::testing::kBeamerIconsDocument},
    {"pstricks_global_units", {"pstricks.sty"}, "", 0, 0.1, 1, false, true,
     pellix::testing::kPstricksGlobalUnitsDocument},
    // poligraf's crop marks, colour bars and page label: its header's
    // bop-hook draws them in default user space as each page starts, and
    // moves the page inside them.
    {"poligraf_marks", {"poligraf.sty", "crops.pro"}, "190mm,277mm", 0, 0.1, 1, false, true,
     R"(\documentclass{article}
\usepackage[dvips]{color}
\usepackage{poligraf}
\special{papersize=190mm,277mm}
\begin{document}
\textcolor{red}{Red words} and black words on a page inside its crop marks.
\end{document}
)"},
    // dvips's crop.pro as a header: it defines its bop-hook at the top
    // level, in userdict, and calls dvips's TR and isls.
    {"dvips_crop_marks", {"crop.pro"}, "", 0, 0.1, 1, false, true, R"(\documentclass{article}
\special{header=crop.pro}
\begin{document}
Words on a page inside crop marks.
\end{document}
)"},
    // An eop-hook a document puts into userdict: dvips runs it as each
    // page ends, in default user space, before showpage.
    {"dvips_eop_hook", {"article.cls"}, "", 0, 0.1, 1, false, true, R"(\documentclass{article}
\special{! userdict /eop-hook { 0 0 1 setrgbcolor 72 72 moveto 300 0 rlineto 8 setlinewidth stroke } put}
\begin{document}
Words on a page with a bar under them.
\end{document}
)"},
    // A header that extends TeXDict's eop, as dvips's headers may: it
    // draws at each page's end with dvips's rule procedure, in the page's
    // pixels (Resolution to the inch) from TeX's origin, before the page
    // is shown.
    {"dvips_eop_extended", {"article.cls"}, "", 0, 0.1, 1, false, true, R"(\documentclass{article}
\special{! TeXDict begin /eop [ { gsave 0 0 1 setrgbcolor Resolution 3 Resolution mul 4 Resolution mul
  Resolution 0.3 mul v grestore } aload pop TeXDict /eop get aload pop ] cvx def end}
\begin{document}
Words on a page with a bar under them.
\end{document}
)"},
    // A literal special that draws at absolute places: dvips's PostScript
    // has TeX's origin, an inch in from the top left corner, at (0, 0).
    {"dvips_absolute_special", {"article.cls"}, "", 0, 0.1, 1, false, true, R"(\documentclass{article}
\begin{document}
Words.\special{ps: gsave 1 0 0 setrgbcolor newpath 0 0 moveto Resolution 2 mul 0 rlineto 0 Resolution 2 div
  rlineto Resolution -2 mul 0 rlineto closepath fill grestore}
\end{document}
)"},
    // tabularht's vertical rules through a table's spaces between rows:
    // its header records where they stand and draws them at the page's end.
    // (psrender on dvips's PostScript and the PDF draw its 0.4-point rules
    // a pixel thinner than gs at this resolution: not compared here.)
    {"tabularht_long_rules", {"tabularht.sty", "booktabs.sty"}, "", 0, 0.1, 1, false, false, R"(\documentclass{article}
\usepackage{booktabs}
\usepackage[dvips,vlines]{tabularht}
\begin{document}
\begin{tabularht}{spread=0pt}{|l|l|}
  \hline
  First&Line\\%
  \hline
\interrowstart
  \addlinespace[10mm]%
\interrowstop
  \hline
  Second&Line\\%
  \hline
\interrowspace{10mm}
  \hline
  Third&Line\\%
  \hline
\end{tabularht}
\end{document}
)"},
    // Every named colour of dvips's colour set (color's dvipsnam.def, each
    // name as the colour special's word): a swatch of a colour the prolog
    // does not know is drawn in the colour before it.
    {"dvips_named_colours", {"dvipsnam.def"}, "", 0.01, 0.1, 1, false, false, R"(\documentclass{article}
\usepackage{color}
\pagestyle{empty}
\makeatletter
\def\allnames{}
\let\definenamed\DefineNamedColor
\def\DefineNamedColor#1#2#3#4{\definenamed{#1}{#2}{#3}{#4}\g@addto@macro\allnames{\swatch{#2}}}
\input{dvipsnam.def}
\makeatother
\newcommand\swatch[1]{\textcolor[named]{#1}{\rule{12mm}{6mm}}\hskip2mm\relax}
\begin{document}
\noindent\allnames
\end{document}
)"},
    // xcolor's \nopagecolor after a coloured page: the page is white
    // again, as dvips's "background" with no colour leaves it.
    {"xcolor_page_colours", {"xcolor.sty"}, "", 0, 0.1, 2, false, false, R"(\documentclass{article}
\usepackage{xcolor}
\begin{document}
\pagecolor{yellow!30}
A page of its own colour with \textcolor{blue}{blue} text.
\newpage
\nopagecolor
A white page again.
\end{document}
)"},
};

class TexLivePackages : public ::testing::TestWithParam<PackageDocument> {
protected:
    void SetUp() override
    {
        for (const char* program : {"gs", "dvips", "latex", "kpsewhich"})
            if (run_command({program, "--version"}, std::chrono::minutes(2)).exit_code != 0)
                GTEST_SKIP() << "needs " << program;
        for (const char* file : GetParam().packages)
            if (run_command({"kpsewhich", file}, std::chrono::minutes(2)).exit_code != 0)
                GTEST_SKIP() << "needs " << file << " (scripts/packages.txt)";
    }
};

// psrender and gs on one page of the PostScript dvips wrote.
void expect_psrender_matches(const std::string& dvi, int page, const std::string& name)
{
    const std::string ps = home() + "/" + name + ".ps";
    ASSERT_TRUE(run({"dvips", "-q", "-D", std::to_string(DPI), "-t", "letter", "-o", ps, dvi}));
    const std::string size = std::to_string(DPI * 17 / 2) + "x" + std::to_string(DPI * 11);
    const std::string ours_ppm = home() + "/psrender-out.ppm", gs_ppm = home() + "/gs-out.ppm";
    std::string printed;
    ASSERT_TRUE(run({PSRENDER_PATH, "-r", std::to_string(DPI), "-g", size, "-p", std::to_string(page), "-o",
                     ours_ppm, ps},
                    &printed));
    ASSERT_TRUE(run({"gs", "-q", "-dSAFER", "-dBATCH", "-dNOPAUSE", "-dUseFastColor", "-sDEVICE=ppmraw",
                     "-dTextAlphaBits=1", "-dGraphicsAlphaBits=1", "-r" + std::to_string(DPI), "-g" + size,
                     "-dFIXEDMEDIA", "-dFirstPage=" + std::to_string(page), "-dLastPage=" + std::to_string(page),
                     "-sOutputFile=" + gs_ppm, ps}));
    EXPECT_EQ(printed.find("Error"), std::string::npos) << printed;
    ic::Image ours, reference;
    std::string error;
    ASSERT_TRUE(ic::read_ppm(ours_ppm, &ours, &error)) << error;
    ASSERT_TRUE(ic::read_ppm(gs_ppm, &reference, &error)) << error;
    ASSERT_EQ(ours.width, reference.width) << name;
    ASSERT_EQ(ours.height, reference.height) << name;
    const ic::MatchResult m = ic::match_images(ours, reference);
    EXPECT_LE(m.mismatch_fraction(), MAX_MISMATCH) << name << ": " << m.mismatched << " pixels differ";
    // Words missing from a page of few are a small share of its pixels.
    const double ink = ic::ink_coverage(reference, 250);
    EXPECT_NEAR(ic::ink_coverage(ours, 250), ink, ink * 0.1) << name;
}

TEST_P(TexLivePackages, PagesMatchDvipsAndGhostscript)
{
    const PackageDocument& d = GetParam();
    std::ofstream(home() + "/screen.eps") << SCREEN_EPS;
    std::ofstream(home() + "/image.eps") << IMAGE_EPS;
    const std::string dvi = latex(d.name, d.text);
    ASSERT_FALSE(dvi.empty());
    const std::string pdf = home() + "/" + d.name + ".pdf";
    if (d.pdf_too) {
        ASSERT_TRUE(run({DVIEXPORT_PATH, dvi, "-o", pdf}));
    }
    for (int page = 1; page <= d.pages; ++page) {
        const std::string name = std::string(d.name) + "-" + std::to_string(page);
        const PageCheck check{DPI, d.paper, d.max_mismatch_of_ink, d.ink_tolerance};
        expect_page_matches(dvi, page, name, check);
        if (d.psrender_too)
            expect_psrender_matches(dvi, page, name + "-psrender");
        if (d.pdf_too) {
            ic::Image exported;
            ASSERT_TRUE(pdf_page(pdf, page, DPI, &exported)) << name;
            expect_same_as_dvips(exported, dvi, page, name + "-pdf", check);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Documents, TexLivePackages, ::testing::ValuesIn(DOCUMENTS),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
