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

namespace {

// The program's environment when its engine is made ready, then at the
// open (null: the variable unset).
struct EnvironmentCase {
    const char* what;
    const char* at_start;
    const char* at_open;
    const char* read;  // what the document reads of it
};

const EnvironmentCase environment_cases[] = {
    {"set once the windows are made (the main window's handle)", nullptr, "4242", "4242 "},
    {"changed since", "1111", "4242", "4242 "},
    {"unset since", "1111", nullptr, "\\par "},
};

void set_window_variable(const char* value)
{
    if (value)
        setenv("PELLIXSTERWINDOW", value, 1);
    else
        unsetenv("PELLIXSTERWINDOW");
}

}  // namespace

// The engine made ready before the program had its windows typesets the
// document opened later; the programs its shell escape runs (a download
// question's owner window among what they read) get the program's
// environment as at the open, as those of an engine started then do.
TEST_F(EngineShellEscapeTest, TheProgramsOfAReadyEngineGetTheProgramsEnvironmentAsAtTheOpen)
{
    const std::string probe = "\\documentclass{article}\n\\newread\\probe\n"
                              "\\openin\\probe=|\"kpsewhich -var-value=PELLIXSTERWINDOW\"\n"
                              "\\read\\probe to\\value\n\\closein\\probe\n"
                              "\\message{[WINDOW:\\meaning\\value]}\n\\begin{document}\nText.\n\\end{document}\n";
    for (const EnvironmentCase& c : environment_cases) {
        set_window_variable(c.at_start);
        // The engine waiting now was made with an earlier environment: it
        // takes a document, and the next one is made with this one.
        ASSERT_EQ(start_main("\\documentclass{article}\n\\begin{document}\nFirst.\n\\end{document}\n"),
                  ORVANE_FINISHED)
            << c.what;
        side.install();
        set_window_variable(c.at_open);
        ASSERT_EQ(start_main(probe), ORVANE_FINISHED) << c.what;
        const std::string& log = side.outputs["main.log"];
        EXPECT_NE(log.find("OrvaneDocumentLine"), std::string::npos) << c.what << ": no ready engine typeset it";
        EXPECT_NE(log.find(std::string("[WINDOW:macro:->") + c.read + "]"), std::string::npos)
            << c.what << ": " << log;
    }
    unsetenv("PELLIXSTERWINDOW");
}
