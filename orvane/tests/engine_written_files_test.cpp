// Files a document writes and reads back in the same run (beamer's
// fragile frames, fancyvrb's VerbatimOut, \immediate\write then \input,
// the kernel's filecontents): each read sees what was written and closed
// before it, as under TeX Live's latex, whose pages are the oracle.
#include <string>

#include "engine_document_fixture.h"

namespace {

const DocumentCase written_cases[] = {
    {"beamer's fragile frames",
     "\\documentclass{beamer}\n\\begin{document}\n"
     "\\begin{frame}[fragile]\n\\begin{verbatim}\nfirst frame text\n\\end{verbatim}\n\\end{frame}\n"
     "\\begin{frame}[fragile]\n\\begin{verbatim}\nsecond frame text\n\\end{verbatim}\n\\end{frame}\n"
     "\\end{document}\n"},
    {"fancyvrb's VerbatimOut",
     "\\documentclass{article}\n\\usepackage{fancyvrb}\n\\begin{document}\n"
     "\\begin{VerbatimOut}{snippet.txt}\nalpha line\n\\end{VerbatimOut}\n\\VerbatimInput{snippet.txt}\n"
     "\\begin{VerbatimOut}{snippet.txt}\nbeta line\n\\end{VerbatimOut}\n\\VerbatimInput{snippet.txt}\n"
     "\\end{document}\n"},
    {"\\immediate\\write, then \\input without the extension",
     "\\documentclass{article}\n\\newwrite\\notes\n\\begin{document}\n"
     "\\immediate\\openout\\notes=foo.tex\\immediate\\write\\notes{First}\\immediate\\closeout\\notes\n"
     "\\input foo\n\n"
     "\\immediate\\openout\\notes=foo.tex\\immediate\\write\\notes{Second}\\immediate\\closeout\\notes\n"
     "\\input foo\n"
     "\\end{document}\n"},
    {"filecontents written and read twice in one paragraph",
     "\\documentclass{article}\n\\begin{document}\n"
     "Before \\begin{filecontents*}[overwrite]{note.tex}\ngamma\n\\end{filecontents*}\n"
     "\\input{note} between\n"
     "\\begin{filecontents*}[overwrite]{note.tex}\ndelta\n\\end{filecontents*}\n"
     "\\input{note} and after.\n"
     "\\end{document}\n"},
};

using EngineWrittenFilesTest = EngineDocumentTest;

TEST_F(EngineWrittenFilesTest, AReadSeesWhatWasWrittenAndClosedBeforeIt)
{
    for (const DocumentCase& c : written_cases) {
        ASSERT_EQ(start_main(c.text), ORVANE_FINISHED) << c.what;
        expect_pages_as_latex(c.text, c.what);
    }
}

// A note written on page 1, read on page 11, written again on page 12 and
// read on page 13. An edit on page 10 resumes from the snapshot taken
// after page 9: the read on page 11 sees the note as it stood there, not
// as the pass left it.
std::string notes_text(const std::string& page_ten)
{
    std::string text = "\\documentclass{article}\n\\newwrite\\notes\n\\begin{document}\n"
                       "\\immediate\\openout\\notes=note.tex\\immediate\\write\\notes{First note}"
                       "\\immediate\\closeout\\notes\n";
    for (int page = 1; page <= 9; ++page)
        text += "Page " + std::to_string(page) + ".\\newpage\n";
    text += page_ten + "\\newpage\n";
    text += "Page eleven reads: \\input{note.tex}\\newpage\n"
            "\\immediate\\openout\\notes=note.tex\\immediate\\write\\notes{Second note}"
            "\\immediate\\closeout\\notes\n"
            "Page twelve.\\newpage\n"
            "Page thirteen reads: \\input{note.tex}\n\\end{document}\n";
    return text;
}

TEST_F(EngineWrittenFilesTest, AResumedSnapshotReadsTheFilesAsTheyStoodAtItsPage)
{
    const std::string before = notes_text("Page ten.");
    ASSERT_EQ(start_main(before), ORVANE_FINISHED);
    expect_pages_as_latex(before, "the first run");

    const std::string after = notes_text("Page ten, edited.");
    side.set_text("main.tex", after);
    InvalidatePages("main.tex", 14);
    ASSERT_EQ(buffer->page_count, 9) << "the edit resumes after page 9";
    ASSERT_EQ(continue_to_end(), ORVANE_FINISHED);
    expect_pages_as_latex(after, "after the edit");
}

}  // namespace
