// The DVI file the engine hands out once every page is typeset (what
// texincr --dvi writes) is the file TeX Live's latex writes of the same
// text, byte for byte but the time in the preamble's comment: colours that
// run across a page boundary carry no page-state specials of our own.
#include <string>

#include "engine_document_fixture.h"
#include "tools/texincr/texincr_pages.h"

namespace {

const DocumentCase dvi_cases[] = {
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

using EngineDviFileTest = EngineDocumentTest;

TEST_F(EngineDviFileTest, TheEnginesDviFileIsLatexs)
{
    for (const DocumentCase& c : dvi_cases) {
        ASSERT_EQ(start_main(c.text), ORVANE_FINISHED) << c.what;
        expect_dvi_file_as_latex(c.text, c.what);
    }
}

TEST_F(EngineDviFileTest, AfterAnEditTheDviFileIsLatexsOfTheEditedText)
{
    std::string text = dvi_cases[1].text;
    ASSERT_EQ(start_main(text), ORVANE_FINISHED);
    text.replace(text.find("Black again."), 12, "Black again, edited.");
    side.set_text("main.tex", text);
    InvalidatePages("main.tex", 5);
    EXPECT_TRUE(Tex_Dvi_File(Linked_Engine(), buffer).empty()) << "no file while pages can come";
    ASSERT_EQ(continue_to_end(), ORVANE_FINISHED);
    expect_dvi_file_as_latex(text, "after the edit");
}

// A file of the document's folder that no buffer serves (a style file,
// which comes from disk) is named in the source specials as latex names
// it, working in that folder: "src:1 words.sty", not by its path; its
// size is the file's.
TEST_F(EngineDviFileTest, AFolderFileTheEngineReadsFromDiskIsNamedAsLatexNamesIt)
{
    Write_Text(folder.file("words.sty"), "Words of a style file in the document's folder.\n");
    const std::string text = "\\documentclass{article}\n\\begin{document}\nBefore.\n\n\\input{words.sty}\n"
                             "\nAfter, \\pdffilesize{words.sty} bytes.\n\\end{document}\n";
    ASSERT_EQ(start_main(text), ORVANE_FINISHED);
    expect_dvi_file_as_latex(text, "a style file read from the folder");
}

}  // namespace
