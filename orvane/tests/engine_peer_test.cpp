// The engine library typesetting real LaTeX through the callbacks, with
// TeX Live's latex and dvitype as the oracles.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <functional>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <sstream>
#include <thread>

#include "dvi/dvi_document.h"
#include "dvi/dvi_export.h"
#include "dvi/tests/dvitype_listing.h"
#include "dvi/tests/peer_support.h"
#include "orvane/orvane.h"
#include "program_side.h"

namespace {

std::string read_file(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// The command line the word processor builds for a LaTeX document.
struct EngineArgs {
    std::vector<std::string> texts;
    std::vector<char*> argv;
    explicit EngineArgs(const std::string& file, const std::string& format = "latex")
        : texts{"tex.exe", "-progname=" + format, "-fmt=" + format, "-int=scrollmode", "-ipc",
                "-srcinfo=14", file}
    {
        for (auto& text : texts)
            argv.push_back(text.data());
    }
    int argc() { return static_cast<int>(argv.size()); }
};

TeXPauseRequest goal(int pages) { return {-1, 0, 0, pages, -1000000}; }

// Our children (the engine's first process and nothing else may be one).
std::vector<pid_t> child_pids()
{
    std::vector<pid_t> children;
    std::ifstream list("/proc/self/task/" + std::to_string(getpid()) + "/children");
    for (pid_t pid; list >> pid;)
        children.push_back(pid);
    return children;
}

int Child_Processes() { return static_cast<int>(child_pids().size()); }

// SIGKILL to the process group of each child; how many there were.
int Kill_Child_Groups()
{
    std::vector<pid_t> children = child_pids();
    for (pid_t pid : children)
        kill(-pid, SIGKILL);
    return static_cast<int>(children.size());
}

// The bytes of one page the DVIBUF shows, read through DVIBUF_Get.
std::string page_bytes(DVIBUF* buffer, int page)
{
    int32_t start = buffer->page_offsets[page];
    int32_t end = page + 1 < buffer->page_count ? buffer->page_offsets[page + 1] : buffer->total_bytes;
    const uint8_t* run = nullptr;
    int n = DVIBUF_Get(buffer, start, &run);
    if (n < end - start)
        return "";
    return std::string(reinterpret_cast<const char*>(run), end - start);
}

class EnginePeerTest : public ::testing::Test {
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

    int start(const std::string& file, int pages = 0)
    {
        EngineArgs args(file);
        TeXPauseRequest request = goal(pages);
        return StartTeX(args.argc(), args.argv.data(), &request);
    }

    TempFolder folder;
    std::string previous_folder;
    ProgramSide side;
    DVIBUF* buffer = nullptr;
};

TEST_F(EnginePeerTest, Sample2eFromABufferReadsBackAsLatexWritesIt)
{
    std::string sample = Kpsewhich("sample2e.tex");
    ASSERT_FALSE(sample.empty());
    side.set_text("sample2e.tex", read_file(sample));
    ASSERT_EQ(start("sample2e.tex"), ORVANE_FINISHED);

    // latex on the same text, written straight to disk.
    TempFolder direct;
    Write_Text(direct.file("sample2e.tex"), read_file(sample));
    ASSERT_EQ(Run_Program({"latex", "-src-specials", "-interaction=nonstopmode", "sample2e.tex"},
                          direct.path()).exit_code, 0);
    DvitypeListing expected = Run_Dvitype_Listing(direct.file("sample2e.dvi"));
    ASSERT_TRUE(expected.ok);

    ASSERT_EQ(buffer->page_count, 3);
    EXPECT_EQ(buffer->more_pages, 0);
    EXPECT_EQ(buffer->num, 25400000u);
    EXPECT_EQ(buffer->den, 473628672u);
    EXPECT_EQ(buffer->mag, 1000);
    for (int page = 0; page < 3; ++page)
        EXPECT_EQ(buffer->page_count0[page], page + 1);

    // The DVI reader exports the engine's pages as a file dvitype reads.
    DVI_EngineLink link{buffer, DVIBUF_Get, GetTeXFontInfo};
    DVI_Document document;
    document.engine = &link;
    document.path = "*engine";
    std::string exported = folder.file("exported.dvi");
    ASSERT_EQ(Export_DVI(&document, exported), buffer->total_bytes);
    DvitypeListing listing = Run_Dvitype_Listing(exported);
    ASSERT_TRUE(listing.ok);
    ASSERT_EQ(listing.chars.size(), expected.chars.size());
    for (size_t i = 0; i < listing.chars.size(); ++i) {
        EXPECT_EQ(listing.chars[i].code, expected.chars[i].code) << i;
        EXPECT_EQ(listing.chars[i].h, expected.chars[i].h) << i;
        EXPECT_EQ(listing.chars[i].v, expected.chars[i].v) << i;
    }
    EXPECT_EQ(listing.rules.size(), expected.rules.size());
    EXPECT_EQ(listing.specials, expected.specials);
    // Source specials name the file as the program named it.
    EXPECT_NE(std::find(listing.specials.begin(), listing.specials.end(), "src:23 sample2e.tex"),
              listing.specials.end());

    // The log and the terminal reached the program.
    EXPECT_NE(side.outputs["sample2e.log"].find("Output written on sample2e.dvi (3 pages"), std::string::npos);
    EXPECT_NE(side.terminal.find("sample2e.tex"), std::string::npos);
    EXPECT_TRUE(side.errors.empty());
    EXPECT_STREQ(GetTeXString(ORVANE_STRING_JOB), "sample2e");
    // Only the document's own files become working files: no engine
    // bookkeeping such as a recorder's list under a made-up job name.
    for (const std::string& name : side.outputs_opened)
        EXPECT_EQ(name.rfind("sample2e.", 0), 0u) << name;
}

TEST_F(EnginePeerTest, PageGoalShowsPagesAsTheyAreAskedFor)
{
    side.set_text("sample2e.tex", read_file(Kpsewhich("sample2e.tex")));
    ASSERT_EQ(start("sample2e.tex", 1), ORVANE_PAGE_GOAL);
    EXPECT_EQ(buffer->page_count, 1);
    EXPECT_EQ(buffer->more_pages, 1);
    EXPECT_EQ(TeXState(), ORVANE_PAUSED);
    // The reader never sees bytes of a page not yet shown.
    const uint8_t* beyond = nullptr;
    EXPECT_GT(buffer->total_bytes, buffer->page_offsets[0]);
    EXPECT_EQ(DVIBUF_Get(buffer, buffer->total_bytes, &beyond), 0);
    TeXPauseRequest two = goal(2);
    EXPECT_EQ(ContinueTeX(&two), ORVANE_PAGE_GOAL);
    EXPECT_EQ(buffer->page_count, 2);
    TeXPauseRequest all = goal(0);
    EXPECT_EQ(ContinueTeX(&all), ORVANE_FINISHED);
    EXPECT_EQ(buffer->page_count, 3);
    EXPECT_EQ(TeXState(), ORVANE_IDLE);

    // A whole run shows every page at once.
    EngineArgs args("sample2e.tex");
    EXPECT_EQ(RunTeX(args.argc(), args.argv.data()), ORVANE_FINISHED);
    EXPECT_EQ(buffer->page_count, 3);
    EXPECT_EQ(buffer->more_pages, 0);
}

// Three pages; the last one comes from a file that only the editor has.
const char* three_pages =
    "\\documentclass{article}\n"
    "\\begin{document}\n"
    "First page.\\newpage\n"
    "Second page.\\newpage\n"
    "\\input{part}\n"
    "\\end{document}\n";

TEST_F(EnginePeerTest, AnEditedBufferChangesOnlyThePagesAfterTheEdit)
{
    side.set_text("book.tex", three_pages);
    side.set_text("part.tex", "Third page with mmmm.\n");
    ASSERT_EQ(start("book.tex"), ORVANE_FINISHED);
    ASSERT_EQ(buffer->page_count, 3);
    std::string first = page_bytes(buffer, 0), second = page_bytes(buffer, 1);
    EXPECT_NE(page_bytes(buffer, 2).find("mmmm"), std::string::npos);
    EXPECT_EQ(buffer->prescan_marker, 0);
    buffer->prescan_marker = 3;

    side.set_text("part.tex", "Third page with wwww.\n");
    InvalidatePages("part.tex", 1);
    // Pages typeset before TeX read the file stay (how many depends on the
    // snapshots kept); the edited one waits to be asked for.
    ASSERT_GE(buffer->page_count, 1);
    EXPECT_LE(buffer->page_count, 2);
    EXPECT_EQ(buffer->more_pages, 1);
    EXPECT_EQ(buffer->prescan_marker, 3);
    EXPECT_EQ(page_bytes(buffer, 0), first);
    if (buffer->page_count == 2) {
        EXPECT_EQ(page_bytes(buffer, 1), second);
    }
    TeXPauseRequest all = goal(0);
    EXPECT_EQ(ContinueTeX(&all), ORVANE_FINISHED);
    ASSERT_EQ(buffer->page_count, 3);
    EXPECT_EQ(page_bytes(buffer, 1), second);
    std::string third = page_bytes(buffer, 2);
    EXPECT_EQ(third.find("mmmm"), std::string::npos);
    EXPECT_NE(third.find("wwww"), std::string::npos);

    // An edit of a file the document never reads changes nothing.
    side.set_text("other.tex", "x\n");
    InvalidatePages("other.tex", 1);
    EXPECT_EQ(buffer->page_count, 3);
}

TEST_F(EnginePeerTest, AnEditOnTheFirstPageAsksForANewPrescan)
{
    side.set_text("book.tex", three_pages);
    side.set_text("part.tex", "Third.\n");
    ASSERT_EQ(start("book.tex"), ORVANE_FINISHED);
    buffer->prescan_marker = 3;
    std::string changed = three_pages;
    changed.replace(changed.find("First"), 5, "Early");
    side.set_text("book.tex", changed);
    InvalidatePages("book.tex", 3);
    EXPECT_EQ(buffer->page_count, 0);
    EXPECT_EQ(buffer->prescan_marker, 0);
    EXPECT_EQ(RestartTeX(), ORVANE_FINISHED);
    EXPECT_EQ(buffer->page_count, 3);
}

TEST_F(EnginePeerTest, CrossReferencesAreResolvedWithinOneStart)
{
    side.set_text("refs.tex",
                  "\\documentclass{article}\n\\begin{document}\n"
                  "See section~\\ref{later} on page~\\pageref{later}.\\newpage\n"
                  "\\section{Later}\\label{later}\n\\end{document}\n");
    ASSERT_EQ(start("refs.tex"), ORVANE_FINISHED);
    ASSERT_EQ(buffer->page_count, 2);
    // Unresolved references print as "??"; resolved ones as "1" and "2".
    EXPECT_EQ(page_bytes(buffer, 0).find("??"), std::string::npos);
    EXPECT_EQ(side.outputs["refs.log"].find("Rerun to get"), std::string::npos);
}

TEST_F(EnginePeerTest, ErrorsReachTheHookWithFileLineAndColumn)
{
    side.set_text("broken.tex",
                  "\\documentclass{article}\n"
                  "\\begin{document}\n"
                  "Hello \\undefinedfoo\\ there.\n"
                  "\\input{sub}\n"
                  "\\end{document}\n");
    side.set_text("sub.tex", "Sub \\alsoundefined\n");
    ASSERT_EQ(start("broken.tex"), ORVANE_FINISHED);
    EXPECT_EQ(side.errors, (std::vector<HookedError>{{"broken.tex", 3, 19}, {"sub.tex", 1, 18}}));
    // Each error follows its terminal text, as the console marks the line.
    EXPECT_NE(side.terminal.find("broken.tex:3: Undefined control sequence."), std::string::npos);
    EXPECT_NE(std::string(GetTeXString(ORVANE_STRING_LAST_ERROR)).find("sub.tex:1:"), std::string::npos);
    EXPECT_EQ(buffer->page_count, 1);

    // Typesetting again takes back the terminal text of the run it
    // replaces from where it resumes.
    side.set_text("sub.tex", "Sub fixed\n");
    InvalidatePages("sub.tex", 1);
    EXPECT_EQ(side.terminal.find("alsoundefined"), std::string::npos) << side.terminal;
    TeXPauseRequest all = goal(0);
    EXPECT_EQ(ContinueTeX(&all), ORVANE_FINISHED);
    EXPECT_EQ(side.errors, (std::vector<HookedError>{{"broken.tex", 3, 19}}));
    EXPECT_EQ(side.terminal.find("alsoundefined"), std::string::npos);
}

// A source that ends without \\end{document} (the user has not typed it
// yet) stops TeX's run with no page: that is an error of the source, on
// its last line, not a run without a word.
TEST_F(EnginePeerTest, ASourceEndingWithoutEndDocumentIsAnError)
{
    side.set_text("noend.tex", "\\documentclass{article}\n\\begin{document}\nNo end here.\n");
    start("noend.tex");
    EXPECT_EQ(buffer->page_count, 0);
    EXPECT_EQ(side.errors, (std::vector<HookedError>{{"noend.tex", 0, 0}})) << side.terminal;
    EXPECT_EQ(std::string(GetTeXString(ORVANE_STRING_LAST_ERROR)), "! Emergency stop.");

    // After an error of its own, the missing end is one more.
    side.set_text("twice.tex", "\\documentclass{article}\n\\begin{document}\n\\undefinedfoo\n");
    start("twice.tex");
    EXPECT_EQ(side.errors, (std::vector<HookedError>{{"twice.tex", 3, 13}, {"twice.tex", 0, 0}})) << side.terminal;

    // A file that ends inside an argument has its error at the end already:
    // the stop that follows is not listed again.
    side.set_text("open.tex", "\\documentclass{article}\n\\begin{document}\n\\section{Title\n\nText.\n");
    start("open.tex");
    EXPECT_EQ(side.errors, (std::vector<HookedError>{{"open.tex", 0, 0}})) << side.terminal;
}

const char* endless = "\\documentclass{article}\n\\begin{document}\nx\\loop\\iftrue\\repeat\n\\end{document}\n";

// The user's click on the cancel window, from a thread of its own as the
// window's is: `click` (SetTeXInterrupt, StopTeX) runs once the engine has
// read the endless loop's line and opened the log, that is once the run is
// inside the part that never ends by itself, its log half-written. Made
// before the run, Run_Ended() after it returned.
class ClickInTheLoop {
public:
    ClickInTheLoop(ProgramSide& side, std::function<void()> click) : side_(side)
    {
        side.line_read = [this](const std::string& name, int line) {
            loop_read_ = loop_read_ || (name == "endless.tex" && line == 3);
            reached_ = loop_read_ && log_open_;
        };
        side.output_opened = [this](const std::string& name) {
            log_open_ = log_open_ || name == "endless.log";
            reached_ = loop_read_ && log_open_;
        };
        clicker_ = std::thread([this, click] {
            while (!reached_ && !ended_)
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            if (reached_)
                click();
        });
    }
    ~ClickInTheLoop()
    {
        Run_Ended();
        side_.line_read = nullptr;
        side_.output_opened = nullptr;
    }
    // A run that ended before the loop (a fault the test reports) needs
    // no click.
    void Run_Ended()
    {
        ended_ = true;
        if (clicker_.joinable())
            clicker_.join();
    }

private:
    ProgramSide& side_;
    bool loop_read_ = false, log_open_ = false;  // on the engine's thread
    std::atomic<bool> reached_ = false, ended_ = false;
    std::thread clicker_;
};

TEST_F(EnginePeerTest, ANeverEndingDocumentIsInterrupted)
{
    side.set_text("endless.tex", endless);
    ClickInTheLoop click(side, [] { SetTeXInterrupt(1); });
    auto began = std::chrono::steady_clock::now();
    EXPECT_EQ(start("endless.tex"), ORVANE_INTERRUPTED);
    click.Run_Ended();
    EXPECT_LT(std::chrono::steady_clock::now() - began, std::chrono::seconds(90));
    EXPECT_EQ(buffer->page_count, 0);
    // No engine process is left behind.
    EXPECT_EQ(Child_Processes(), 0);
    // Asking for more pages does not run the endless job again.
    TeXPauseRequest all = goal(0);
    EXPECT_EQ(ContinueTeX(&all), ORVANE_INTERRUPTED);
    // The half-written log (when the run got as far as opening it) is
    // closed and not kept.
    const auto named = [](const std::vector<std::string>& names, const char* name) {
        return std::count(names.begin(), names.end(), name);
    };
    EXPECT_EQ(named(side.outputs_dropped, "endless.log"), named(side.outputs_opened, "endless.log"));
    EXPECT_EQ(side.outputs.count("endless.log"), 0u);
}

TEST_F(EnginePeerTest, ANeverEndingDocumentIsStopped)
{
    side.set_text("endless.tex", endless);
    ClickInTheLoop click(side, [] { StopTeX(); });
    EXPECT_EQ(start("endless.tex"), ORVANE_STOPPED);
    click.Run_Ended();
    EXPECT_EQ(TeXState(), ORVANE_IDLE);
    EXPECT_EQ(Child_Processes(), 0);
    EXPECT_EQ(buffer->page_count, 0);
    TeXPauseRequest all = goal(0);
    EXPECT_EQ(ContinueTeX(&all), ORVANE_FAILED);
}

TEST_F(EnginePeerTest, AnEngineThatDiesIsReportedAndTheNextRequestStartsAfresh)
{
    side.set_text("book.tex", three_pages);
    side.set_text("part.tex", "Third.\n");
    ASSERT_EQ(start("book.tex", 1), ORVANE_PAGE_GOAL);
    // Something outside kills every engine process.
    ASSERT_EQ(Kill_Child_Groups(), 1);
    TeXPauseRequest all = goal(0);
    EXPECT_EQ(ContinueTeX(&all), ORVANE_FAILED);
    EXPECT_NE(side.terminal.find("ERROR: the TeX engine stopped"), std::string::npos);
    EXPECT_EQ(ContinueTeX(&all), ORVANE_FINISHED);
    EXPECT_EQ(buffer->page_count, 3);
}

TEST_F(EnginePeerTest, ACallersTimeGoalEndsTheRun)
{
    side.set_text("endless.tex", endless);
    EngineArgs args("endless.tex");
    TeXPauseRequest request{-1, 0, 0, 0, 500};
    EXPECT_EQ(StartTeX(args.argc(), args.argv.data(), &request), ORVANE_INTERRUPTED);
}

TEST_F(EnginePeerTest, ShellCharactersInAFileNameStayPartOfTheName)
{
    // TeX Live's engine quotes a name with blanks on TeX's first line: one
    // name, as latex reads "my file.tex".
    const std::string name = "a;touch pwned;b$HOME`x`.tex";
    side.set_text(name, "\\documentclass{article}\\begin{document}Named.\\end{document}\n");
    ASSERT_EQ(start(name), ORVANE_FINISHED) << side.terminal;
    EXPECT_EQ(buffer->page_count, 1);
    EXPECT_EQ(side.outputs.count("a;touch pwned;b$HOME`x`.log"), 1u);
    EXPECT_STREQ(GetTeXString(ORVANE_STRING_JOB), "a;touch pwned;b$HOME`x`");
    EXPECT_NE(access(folder.file("pwned").c_str(), F_OK), 0);

    // A name TeX cannot take whole (a quote, a brace) is refused, not split.
    side.set_text("a\"b.tex", "\\documentclass{article}\\begin{document}Named.\\end{document}\n");
    EXPECT_EQ(start("a\"b.tex"), ORVANE_FAILED);
    EXPECT_NE(side.terminal.find("can't read the file name"), std::string::npos);

    const std::string odd = "a;b$c`d`&e|f.tex";
    side.set_text(odd, "\\documentclass{article}\\begin{document}Named.\\end{document}\n");
    ASSERT_EQ(start(odd), ORVANE_FINISHED);
    EXPECT_EQ(buffer->page_count, 1);
    EXPECT_EQ(side.outputs.count("a;b$c`d`&e|f.log"), 1u);
    EXPECT_NE(access(folder.file("pwned").c_str(), F_OK), 0);
    EXPECT_STREQ(GetTeXString(ORVANE_STRING_JOB), "a;b$c`d`&e|f");
}

TEST_F(EnginePeerTest, FilesNoBufferServesAreReadFromTheStartFolder)
{
    Write_Text(folder.file("ondisk.tex"), "From disk.\n");
    side.set_text("main.tex",
                  "\\documentclass{article}\\begin{document}\n\\input{ondisk}\n\\end{document}\n");
    ASSERT_EQ(start("main.tex"), ORVANE_FINISHED);
    EXPECT_EQ(buffer->page_count, 1);
    EXPECT_TRUE(side.errors.empty());
    // The engine asked the program for it before taking it from disk.
    EXPECT_NE(std::find(side.opened.begin(), side.opened.end(), "ondisk.tex"), side.opened.end());
}

// The runner remembers the names the program serves nothing for (a
// figure or a package is looked up many times a pass), but not past a
// file the pass writes itself: read back, it is the program's.
TEST_F(EnginePeerTest, ANameFoundNowhereIsFoundOnceThePassWroteIt)
{
    side.set_text("written.tex", "\\documentclass{article}\\begin{document}\n"
                                 "\\IfFileExists{note.tex}{qqqq}{wwww}\n"
                                 "\\immediate\\openout15=note.tex\\immediate\\write15{mmmm}\\immediate\\closeout15\n"
                                 "\\input{note.tex}\n"
                                 "\\end{document}\n");
    ASSERT_EQ(start("written.tex"), ORVANE_FINISHED);
    ASSERT_EQ(buffer->page_count, 1);
    EXPECT_NE(page_bytes(buffer, 0).find("mmmm"), std::string::npos);
    EXPECT_STREQ(GetTeXString(ORVANE_STRING_LAST_ERROR), "") << "no pass stopped for want of the file";
}

struct CsCase {
    std::string name;
    int defined;
};

// The format's definitions, not the document's: \section comes from a
// class, so it is not there.
TEST_F(EnginePeerTest, CheckTeXCSAsksTheFormat)
{
    const CsCase cases[] = {{"textbf", 1}, {"relax", 1}, {"@@end", 1},
                            {"nosuchmacrohere", 0}, {"{%\\}", 0}, {"", 0}};
    for (const auto& c : cases)
        EXPECT_EQ(CheckTeXCS(c.name.c_str(), static_cast<int>(c.name.size())), c.defined) << c.name;
}

TEST_F(EnginePeerTest, BadCommandLinesFailCleanly)
{
    char program[] = "tex.exe", option[] = "-bogus", file[] = "x.tex";
    char* no_file[] = {program};
    char* bad_option[] = {program, option, file};
    TeXPauseRequest all = goal(0);
    EXPECT_EQ(StartTeX(1, no_file, &all), ORVANE_FAILED);
    EXPECT_EQ(StartTeX(3, bad_option, &all), ORVANE_FAILED);
    EXPECT_EQ(ContinueTeX(&all), ORVANE_FAILED);
    EXPECT_EQ(RestartTeX(), ORVANE_FAILED);
    // A document with no buffer and no file: TeX's own error, no pages.
    EXPECT_EQ(start("missing.tex"), ORVANE_FINISHED);
    EXPECT_EQ(buffer->page_count, 0);
    const uint8_t* run = nullptr;
    EXPECT_EQ(DVIBUF_Get(buffer, 0, &run), 0);
    EXPECT_EQ(DVIBUF_Get(nullptr, 0, &run), 0);
}

}  // namespace
