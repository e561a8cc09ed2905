// Files a document writes and reads back in the same run (beamer's
// fragile frames, fancyvrb's VerbatimOut, \immediate\write then \input,
// the kernel's filecontents): each read sees what was written and closed
// before it, as under TeX Live's latex, whose pages are the oracle.
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>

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

// The size and date of a file of the job, as TeX's file primitives give
// them: its log (still being written), its main file (served by the
// program) and a note it wrote and closed. Each is known under latex,
// where the files lie in its folder; the page says which were.
const DocumentCase status_cases[] = {
    {"the size and date of the job's files",
     "\\documentclass{article}\n\\newwrite\\notes\n\\begin{document}\n"
     "\\immediate\\openout\\notes=note.tex\\immediate\\write\\notes{A note}\\immediate\\closeout\\notes\n"
     "\\def\\known#1{\\edef\\knownsize{\\pdffilesize{#1}}\\edef\\knowndate{\\pdffilemoddate{#1}}%\n"
     "  #1: \\ifx\\knownsize\\empty no size\\else a size\\fi, \\ifx\\knowndate\\empty no date\\else a date\\fi.\\par}\n"
     "\\known{\\jobname.log}\\known{\\jobname.tex}\\known{note.tex}\n"
     "\\end{document}\n"},
    // LaTeX's document metadata code dates the PDF by the log (at the last
    // page); a missing date is its "no value" mark, whose expansion never ends.
    {"the log's date expanded as the metadata code does",
     "\\documentclass{article}\n\\begin{document}\n\\ExplSyntaxOn\n"
     "\\file_get_timestamp:nN{\\jobname.log}\\l_tmpa_tl\n"
     "\\tl_set:Nx\\l_tmpb_tl{\\text_expand:n{\\l_tmpa_tl}}\n"
     "\\ExplSyntaxOff\nDated by its log.\n\\end{document}\n"},
};

// Interrupts the engine when the run it watches has not ended within a
// deadline far beyond any run of these small documents: a document that
// made TeX loop fails its test instead of holding the suite.
class Deadline {
public:
    Deadline()
        : watcher_([this] {
              std::unique_lock<std::mutex> lock(mutex_);
              if (!ended_.wait_for(lock, std::chrono::seconds(120), [this] { return done_; }))
                  SetTeXInterrupt(1);
          })
    {
    }
    ~Deadline()
    {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            done_ = true;
        }
        ended_.notify_all();
        watcher_.join();
    }

private:
    std::mutex mutex_;
    std::condition_variable ended_;
    bool done_ = false;
    std::thread watcher_;
};

TEST_F(EngineWrittenFilesTest, TheJobsFilesHaveASizeAndADate)
{
    for (const DocumentCase& c : status_cases) {
        int ended;
        {
            Deadline deadline;
            ended = start_main(c.text);
        }
        ASSERT_EQ(ended, ORVANE_FINISHED) << c.what << ": TeX did not end (interrupted after 120 s)";
        expect_pages_as_latex(c.text, c.what);
    }
}

}  // namespace
