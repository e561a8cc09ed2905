// TeX Live's restricted shell escape, as latex runs it: the programs
// texmf.cnf lists run (extractbb gives graphicx's dvipdfmx driver the real
// size of an image, makeindex and bibtex read the files the pass wrote and
// the document's folder), any other command is refused.
#include <sys/stat.h>

#include <string>

#include "engine_document_fixture.h"

namespace {

const DocumentCase shell_cases[] = {
    {"graphicx's dvipdfmx driver sizes a JPEG and a PDF with extractbb",
     "\\documentclass{article}\n\\usepackage[dvipdfmx]{graphicx}\n\\begin{document}\n"
     "\\includegraphics{photo.jpg}\n\\includegraphics{figure.pdf}\n\\end{document}\n"},
    {"makeindex reads an index file the pass wrote",
     "\\documentclass{article}\n\\newwrite\\entries\n\\begin{document}\n"
     "\\immediate\\openout\\entries=data.idx\n"
     "\\immediate\\write\\entries{\\string\\indexentry{alpha}{1}}\n"
     "\\immediate\\write\\entries{\\string\\indexentry{beta}{2}}\n"
     "\\immediate\\closeout\\entries\n"
     "\\immediate\\write18{makeindex -q data.idx}\n"
     "\\begin{theindex}\\input{data.ind}\\end{theindex}\n\\end{document}\n"},
    {"bibtex reads the pass's aux file and the document's .bib and .bst",
     "\\documentclass{article}\n\\newwrite\\cites\n\\begin{document}\n"
     "\\immediate\\openout\\cites=refs.aux\n"
     "\\immediate\\write\\cites{\\string\\citation{knuth}}\n"
     "\\immediate\\write\\cites{\\string\\bibdata{refs}}\n"
     "\\immediate\\write\\cites{\\string\\bibstyle{local}}\n"
     "\\immediate\\closeout\\cites\n"
     "\\immediate\\write18{bibtex refs}\n"
     "\\input{refs.bbl}\n\\end{document}\n"},
};

class EngineShellEscapeTest : public EngineDocumentTest {
protected:
    // The document's folder: a 40 x 20 JPEG, a 200 x 100 pt PDF, a .bib
    // and a bibliography style of its own.
    void SetUp() override
    {
        EngineDocumentTest::SetUp();
        std::string pixels = "P6 40 20 255\n";
        for (int i = 0; i < 40 * 20; ++i)
            pixels += "\xc8\x1e\x1e";
        Write_Text(folder.file("photo.ppm"), pixels);
        ASSERT_EQ(Run_Program({"cjpeg", "-outfile", "photo.jpg", "photo.ppm"}, folder.path()).exit_code, 0);
        ASSERT_EQ(Run_Program({"gs", "-q", "-dSAFER", "-sDEVICE=pdfwrite", "-dDEVICEWIDTHPOINTS=200",
                               "-dDEVICEHEIGHTPOINTS=100", "-o", "figure.pdf", "-c", "10 10 50 50 rectfill showpage"},
                              folder.path())
                      .exit_code,
                  0);
        Write_Text(folder.file("refs.bib"), "@book{knuth, author={Donald Knuth}, title={The {\\TeX}book},\n"
                                            "  year=1984, publisher={Addison-Wesley}}\n");
        const std::vector<unsigned char> style = Read_Bytes(Kpsewhich("plain.bst"));
        ASSERT_FALSE(style.empty());
        Write_Bytes(folder.file("local.bst"), style);
    }
};

TEST_F(EngineShellEscapeTest, TheListedProgramsGiveWhatTheyGiveLatex)
{
    for (const DocumentCase& c : shell_cases) {
        ASSERT_EQ(start_main(c.text), ORVANE_FINISHED) << c.what;
        expect_dvi_file_as_latex(c.text, c.what);
    }
}

TEST_F(EngineShellEscapeTest, AnyOtherCommandIsRefused)
{
    const std::string made = folder.file("made-by-the-document");
    const std::string text = "\\documentclass{article}\n\\begin{document}\n"
                             "\\immediate\\write18{touch " + made + "}\nText.\n\\end{document}\n";
    ASSERT_EQ(start_main(text), ORVANE_FINISHED);
    struct stat info;
    EXPECT_NE(stat(made.c_str(), &info), 0);
    EXPECT_NE(side.outputs["main.log"].find("runsystem(touch"), std::string::npos);
    EXPECT_NE(side.outputs["main.log"].find("disabled (restricted)"), std::string::npos);
}

}  // namespace
