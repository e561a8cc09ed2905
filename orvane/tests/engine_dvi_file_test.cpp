// The DVI file the engine hands out once every page is typeset (what
// texincr --dvi writes) is the file TeX Live's latex writes of the same
// text, byte for byte but the time in the preamble's comment: colours that
// run across a page boundary carry no page-state specials of our own.
#include <gtest/gtest.h>
#include <unistd.h>

#include <map>
#include <string>

#include "dvi/tests/peer_support.h"
#include "latex_oracle.h"
#include "orvane/orvane.h"
#include "program_side.h"
#include "tools/texincr/texincr_pages.h"

namespace {

// pre i[1] num[4] den[4] mag[4] k[1] x[k]: x is " TeX output YYYY.MM.DD:HHMM".
std::string without_time(std::string dvi)
{
    if (dvi.size() > 15 && dvi.size() >= 15u + static_cast<unsigned char>(dvi[14]))
        dvi.replace(15, static_cast<unsigned char>(dvi[14]), static_cast<unsigned char>(dvi[14]), ' ');
    return dvi;
}

struct DviCase {
    const char* what;
    const char* text;   // the document, main.tex
};

const DviCase dvi_cases[] = {
    {"beamer frames, whose colour stack runs across pages",
     "\\documentclass{beamer}\n\\begin{document}\n"
     "\\begin{frame}{One}\nFirst frame.\n\\end{frame}\n"
     "\\begin{frame}{Two}\n\\textcolor{red}{Second} frame.\n\\end{frame}\n"
     "\\end{document}\n"},
    {"coloured text across a page break",
     "\\documentclass{article}\n\\usepackage{xcolor}\n\\begin{document}\n"
     "{\\color{blue} Blue on the first page.\\newpage Still blue on the second.}\n"
     "Black again.\n\\end{document}\n"},
    {"a page colour set, kept and taken back",
     "\\documentclass{article}\n\\usepackage{xcolor}\n\\begin{document}\n"
     "\\pagecolor{yellow}First.\\newpage Second.\\newpage\\nopagecolor Third.\n\\end{document}\n"},
};

class EngineDviFileTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        char here[4096];
        ASSERT_TRUE(getcwd(here, sizeof here));
        previous_folder = here;
        ASSERT_EQ(chdir(folder.path().c_str()), 0);
        side.install();
        buffer = DVIBUF_Init(1);
    }
    void TearDown() override
    {
        StopTeX();
        ASSERT_EQ(chdir(previous_folder.c_str()), 0);
    }

    int start(const std::string& file)
    {
        std::vector<std::string> texts = {"tex.exe", "-progname=latex", "-fmt=latex", "-int=scrollmode",
                                          "-ipc", "-srcinfo=14", file};
        std::vector<char*> argv;
        for (auto& text : texts)
            argv.push_back(text.data());
        TeXPauseRequest all = {-1, 0, 0, 0, -1000000};
        return StartTeX(static_cast<int>(argv.size()), argv.data(), &all);
    }

    void expect_latex_file(const std::string& text, const std::string& what)
    {
        const std::string expected = Latex_Dvi_File({{"main.tex", text}}, "main.tex");
        ASSERT_FALSE(expected.empty()) << what;
        const std::string dvi = Tex_Dvi_File(Linked_Engine(), buffer);
        ASSERT_FALSE(dvi.empty()) << what;
        EXPECT_EQ(dvi.size(), expected.size()) << what;
        EXPECT_TRUE(without_time(dvi) == without_time(expected)) << what;
    }

    TempFolder folder;
    std::string previous_folder;
    ProgramSide side;
    DVIBUF* buffer = nullptr;
};

TEST_F(EngineDviFileTest, TheEnginesDviFileIsLatexs)
{
    for (const DviCase& c : dvi_cases) {
        StopTeX();
        side.buffers.clear();
        side.set_text("main.tex", c.text);
        ASSERT_EQ(start("main.tex"), ORVANE_FINISHED) << c.what;
        expect_latex_file(c.text, c.what);
    }
}

TEST_F(EngineDviFileTest, AfterAnEditTheDviFileIsLatexsOfTheEditedText)
{
    std::string text = dvi_cases[1].text;
    side.set_text("main.tex", text);
    ASSERT_EQ(start("main.tex"), ORVANE_FINISHED);
    text.replace(text.find("Black again."), 12, "Black again, edited.");
    side.set_text("main.tex", text);
    InvalidatePages("main.tex", 5);
    EXPECT_TRUE(Tex_Dvi_File(Linked_Engine(), buffer).empty()) << "no file while pages can come";
    TeXPauseRequest all = {-1, 0, 0, 0, -1000000};
    ASSERT_EQ(ContinueTeX(&all), ORVANE_FINISHED);
    expect_latex_file(text, "after the edit");
}

}  // namespace
