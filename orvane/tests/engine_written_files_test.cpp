// Files a document writes and reads back in the same run (beamer's
// fragile frames, fancyvrb's VerbatimOut, \immediate\write then \input,
// the kernel's filecontents): each read sees what was written and closed
// before it, as under TeX Live's latex, whose pages are the oracle.
#include <gtest/gtest.h>
#include <unistd.h>

#include <map>
#include <string>

#include "dvi/tests/peer_support.h"
#include "latex_oracle.h"
#include "orvane/orvane.h"
#include "program_side.h"

namespace {

// Every page, as the program asks for them all.
constexpr TeXPauseRequest ALL_PAGES = {-1, 0, 0, 0, -1000000};

struct WrittenCase {
    const char* what;
    const char* text;   // the document, main.tex
};

const WrittenCase written_cases[] = {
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

class EngineWrittenFilesTest : public ::testing::Test {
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
        TeXPauseRequest all = ALL_PAGES;
        return StartTeX(static_cast<int>(argv.size()), argv.data(), &all);
    }

    void expect_pages_as_latex(const std::string& text, const std::string& what)
    {
        std::vector<std::string> expected = Latex_Pages({{"main.tex", text}}, "main.tex");
        ASSERT_FALSE(expected.empty()) << what;
        std::vector<std::string> pages = Engine_Pages(buffer, DVIBUF_Get);
        ASSERT_EQ(pages.size(), expected.size()) << what;
        for (size_t page = 0; page < pages.size(); ++page)
            EXPECT_TRUE(pages[page] == expected[page]) << what << ": page " << page + 1 << " differs";
    }

    TempFolder folder;
    std::string previous_folder;
    ProgramSide side;
    DVIBUF* buffer = nullptr;
};

TEST_F(EngineWrittenFilesTest, AReadSeesWhatWasWrittenAndClosedBeforeIt)
{
    for (const WrittenCase& c : written_cases) {
        StopTeX();
        side.buffers.clear();
        side.set_text("main.tex", c.text);
        ASSERT_EQ(start("main.tex"), ORVANE_FINISHED) << c.what;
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
    side.set_text("main.tex", before);
    ASSERT_EQ(start("main.tex"), ORVANE_FINISHED);
    expect_pages_as_latex(before, "the first run");

    const std::string after = notes_text("Page ten, edited.");
    side.set_text("main.tex", after);
    InvalidatePages("main.tex", 14);
    ASSERT_EQ(buffer->page_count, 9) << "the edit resumes after page 9";
    TeXPauseRequest all = ALL_PAGES;
    ASSERT_EQ(ContinueTeX(&all), ORVANE_FINISHED);
    expect_pages_as_latex(after, "after the edit");
}

}  // namespace
