// What a document's PostScript does on one page of a latex-made document
// (dvirender draws every page in one process) ends with that page: the
// values it planted in global VM and in the fonts the program loaded are
// gone on the next page, and the program's own font loading never runs
// anything of the document.
#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "tools/dvirender/tests/document_runs.h"
#include "build_paths.h"

using namespace document_runs;

namespace {

class PageState : public DocumentTest {
protected:
    static Result render_all(const std::string& dvi, const std::string& name)
    {
        return run({DVIRENDER_PATH, "-r", "72", "-p", "all", "-o", home() + "/" + name + "-%d.png", dvi});
    }
};

// Page 1 plants in globaldict, in the program's font cache and in a
// cached font's encoding, and hides code where the program's font
// loading looks; page 2 reports what it finds.
TEST_F(PageState, NothingPlantedOnAPageReachesTheNext)
{
    const std::string plant =
        "globaldict /planted 1 put "
        "TeXDict /DVIcaches get /fonts get /cmr10 TeXDict /DVInullfont get put "
        "{ TeXDict /DVIcaches get /fonts get /cmbx10 get /Encoding get 65 /bullet put } stopped "
        "{ (encoding-refused ) print } if "
        "TeXDict /DVItype1font (globaldict /hidden 1 put) cvx put "
        "userdict /mine 1 put";
    const std::string report =
        "[ /planted /hidden ] { dup 64 string cvs print globaldict exch known { (-kept ) } { (-gone ) } ifelse "
        "print } forall "
        "(cmr10-is-) print TeXDict /DVIcaches get /fonts get /cmr10 get /FontName get 64 string cvs print ( ) print "
        "(mine) print userdict /mine known { (-kept ) } { (-gone ) } ifelse print";
    const std::string dvi = latex("planted", "\\special{ps: " + plant + "}Text on page one. \\textbf{Bold after it.}"
                                                 "\\newpage \\textit{Italic} and upright text."
                                                 "\\special{ps: " + report + "}");
    const Result r = render_all(dvi, "planted");
    EXPECT_EQ(r.exit_code, 0) << r.output;
    EXPECT_NE(r.output.find("encoding-refused"), std::string::npos) << r.output;
    EXPECT_NE(r.output.find("planted-gone hidden-gone cmr10-is-CMR10 mine-gone"), std::string::npos) << r.output;
    // The second page's upright text is drawn with the real font again.
    EXPECT_GT(ink_of_png(home() + "/planted-2.png"), 0) << r.output;
}

// Code a document puts where the program's font loading looks (a loop
// behind a name the loading calls) never runs: the page's fonts load
// before any of its PostScript, the new font after the special included.
TEST_F(PageState, FontLoadingRunsNothingOfTheDocument)
{
    const std::string dvi =
        latex("font-hook", "Text \\special{ps: TeXDict /DVItype1font ({} loop) cvx put "
                           "TeXDict /DVIpkfont ({} loop) cvx put} then \\textit{italic} \\textsl{slanted}.");
    const Result r = render_all(dvi, "font-hook");
    EXPECT_EQ(r.exit_code, 0) << r.output;
    EXPECT_EQ(r.output.find("time limit"), std::string::npos) << r.output;
    EXPECT_EQ(r.output.find("invalidfont"), std::string::npos) << r.output;
    const std::string plain = latex("font-plain", "Text \\special{ps: } then \\textit{italic} \\textsl{slanted}.");
    render_all(plain, "font-plain");
    EXPECT_NEAR(ink_of_png(home() + "/font-hook-1.png"), ink_of_png(home() + "/font-plain-1.png"), 1e-9);
}

// A figure or a graphics special that fails leaves none of its operands:
// what follows finds the stack as it was, and the page's end has nothing
// of the figure to discard.
TEST_F(PageState, AFailingFigureLeavesNoOperands)
{
    struct Case {
        const char* name;
        const char* special;
    } cases[] = {
        {"failing-figure", "PSfile=\"failing.eps\" llx=0 lly=0 urx=72 ury=72"},
        {"failing-scaled-figure", "PSfile=\"failing.eps\" llx=0 lly=0 urx=72 ury=72 rwi=720"},
        {"failing-special", "\" 1 2 3 nosuchprocedure"},
    };
    std::ofstream(home() + "/failing.eps") << "%!PS-Adobe-3.0 EPSF-3.0\n1 2 3 nosuchprocedure\n";
    for (const Case& c : cases) {
        const std::string dvi = latex(c.name, std::string("Text \\special{") + c.special +
                                                  "}\\special{ps: (operands-after:) print count =} more text.");
        const Result r = render_all(dvi, c.name);
        EXPECT_EQ(r.exit_code, 0) << c.name << r.output;
        EXPECT_NE(r.output.find("operands-after:0"), std::string::npos) << c.name << r.output;
        EXPECT_EQ(r.output.find("PS_restore"), std::string::npos) << c.name << r.output;
    }
}

}  // namespace
