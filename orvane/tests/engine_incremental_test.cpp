// Typesetting as the user types: after each edit the engine resumes from
// a snapshot taken before TeX read the edited line, and every page it
// shows once it reached the end equals, byte for byte, the page TeX
// Live's latex makes of the same text.
#include <dirent.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <thread>

#include "dvi/tests/peer_support.h"
#include "latex_oracle.h"
#include "orvane/orvane.h"
#include "program_side.h"

namespace {

TeXPauseRequest goal(int pages) { return {-1, 0, 0, pages, -1000000}; }

// Pages an edit may resume before the page it changes: the first run keeps
// a snapshot every eight pages in a document's first 24, the pages after
// an edit one every two, and TeX may have read the line while it finished
// the page before.
constexpr int FIRST_RESUME_SLACK = 9;
constexpr int RESUME_SLACK = 3;
// The pages before the one that reads the caret's line after which a place
// made ready while idle has snapshots.
constexpr int PAGES_CLOSE = 2;

// A document of some twenty pages: contents, sections with labels and
// references back and forth, lists, displayed maths, a table and a file
// it inputs.
std::string book_text()
{
    std::ostringstream text;
    text << "\\documentclass{article}\n"
            "\\usepackage{amsmath}\n"
            "\\begin{document}\n"
            "\\tableofcontents\n"
            "See section~\\ref{sec:late} on page~\\pageref{sec:late}.\n"
            "\n";
    const char* words = "typesetting resumes from the page before the change while the text after it stays ";
    for (int section = 1; section <= 12; ++section) {
        text << "\\section{Part " << section << "}\\label{sec:" << section << "}\n";
        for (int paragraph = 0; paragraph < 4; ++paragraph) {
            for (int i = 0; i < 6; ++i)
                text << words;
            text << "\n\n";
        }
        text << "\\begin{itemize}\n\\item one\n\\item two, see~\\ref{sec:" << (section % 12) + 1 << "}\n"
             << "\\end{itemize}\n"
             << "\\begin{equation} x_" << section << " = \\sum_{k=1}^{n} k^2 \\end{equation}\n"
             << "\\begin{tabular}{|l|r|}\\hline a & " << section << " \\\\ \\hline\\end{tabular}\n\n";
        if (section == 6)
            text << "\\input{part}\n\n";
    }
    text << "\\section{Late}\\label{sec:late}\nThe end.\n\\end{document}\n";
    return text.str();
}

// Our one child: the engine's first process, leader of the process group
// of every engine process (snapshots and the runners resumed from them).
pid_t engine_group()
{
    std::ifstream list("/proc/self/task/" + std::to_string(getpid()) + "/children");
    pid_t pid = -1;
    list >> pid;
    return pid;
}

// Processes of `group` still alive (zombies waiting to be reaped are not).
int live_processes_in_group(pid_t group)
{
    int live = 0;
    DIR* proc = opendir("/proc");
    if (!proc)
        return -1;
    while (dirent* entry = readdir(proc)) {
        std::ifstream stat(std::string("/proc/") + entry->d_name + "/stat");
        std::string line;
        if (entry->d_name[0] < '0' || entry->d_name[0] > '9' || !std::getline(stat, line))
            continue;
        // pid (comm) state ppid pgrp ...: comm may hold blanks and parentheses.
        std::istringstream fields(line.substr(line.rfind(')') + 2));
        char state = 0;
        pid_t parent = 0, pgrp = 0;
        fields >> state >> parent >> pgrp;
        if (pgrp == group && state != 'Z')
            ++live;
    }
    closedir(proc);
    return live;
}

// Killed processes leave the process table a moment after the signal: the
// count is read again until it is at most `at_most` or two minutes have
// passed.
int processes_left_in_group(pid_t group, int at_most = 0)
{
    int live = live_processes_in_group(group);
    for (int tries = 0; live > at_most && tries < 2400; ++tries) {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        live = live_processes_in_group(group);
    }
    return live;
}

std::vector<std::string> lines_of(const std::string& text)
{
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

std::string text_of(const std::vector<std::string>& lines)
{
    std::string text;
    for (const auto& line : lines)
        text += line + "\n";
    return text;
}

// One edit: insert `text` before line `line` (from 1) of `file`, or
// delete that line when `text` is null.
struct EditCase {
    const char* what;
    const char* file;
    int line;          // <= 0: counted from the end of the file
    const char* text;
};

class EngineIncrementalTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        char here[4096];
        ASSERT_TRUE(getcwd(here, sizeof here));
        previous_folder = here;
        ASSERT_EQ(chdir(folder.path().c_str()), 0);
        side.install();
        buffer = DVIBUF_Init(1);
        files["book.tex"] = book_text();
        files["part.tex"] = "Text from another file, with $a^2+b^2=c^2$.\n\nAnd a second paragraph.\n";
        for (const auto& [name, text] : files)
            side.set_text(name, text);
    }
    void TearDown() override
    {
        StopTeX();
        ASSERT_EQ(chdir(previous_folder.c_str()), 0);
    }

    void expect_pages_as_latex(const std::string& what)
    {
        std::vector<std::string> expected = Latex_Pages(files, "book.tex");
        ASSERT_FALSE(expected.empty()) << what;
        std::vector<std::string> pages = Engine_Pages(buffer, DVIBUF_Get);
        ASSERT_EQ(pages.size(), expected.size()) << what;
        for (size_t page = 0; page < pages.size(); ++page)
            EXPECT_TRUE(pages[page] == expected[page]) << what << ": page " << page + 1 << " differs";
    }

    int start_book(int page_goal = 0)
    {
        const char* char_args[] = {"tex.exe", "-progname=latex", "-fmt=latex", "-int=scrollmode", "-ipc",
                                   "-srcinfo=14", "book.tex"};
        std::vector<char*> argv;
        for (const char* arg : char_args)
            argv.push_back(const_cast<char*>(arg));
        TeXPauseRequest request = goal(page_goal);
        return StartTeX(static_cast<int>(argv.size()), argv.data(), &request);
    }

    // A whole run, then its .aux and .toc served as the folder of a
    // document opened again holds them: the next start is a settled pass.
    void open_again_with_job_files()
    {
        ASSERT_EQ(start_book(), ORVANE_FINISHED);
        side.set_text("book.aux", side.outputs["book.aux"]);
        side.set_text("book.toc", side.outputs["book.toc"]);
        StopTeX();
    }

    // Applies the edit to the buffer and tells the engine; the line.
    int apply(const EditCase& edit)
    {
        std::vector<std::string> lines = lines_of(files[edit.file]);
        int line = edit.line > 0 ? edit.line : static_cast<int>(lines.size()) + edit.line;
        if (edit.text)
            lines.insert(lines.begin() + (line - 1), edit.text);
        else
            lines.erase(lines.begin() + (line - 1));
        files[edit.file] = text_of(lines);
        side.set_text(edit.file, files[edit.file]);
        InvalidatePages(edit.file, line);
        return line;
    }

    TempFolder folder;
    std::string previous_folder;
    ProgramSide side;
    DVIBUF* buffer = nullptr;
    std::map<std::string, std::string> files;
};

TEST_F(EngineIncrementalTest, EveryEditGivesTheSamePagesAsLatex)
{
    TeXPauseRequest all = goal(0);
    ASSERT_EQ(start_book(), ORVANE_FINISHED);
    expect_pages_as_latex("the first run");
    int pages = buffer->page_count;
    ASSERT_GE(pages, 10);

    const EditCase edits[] = {
        {"a paragraph late in the document", "book.tex", -3, "A new paragraph near the end."},
        {"a page added before the late section", "book.tex", -4, "\\newpage"},
        {"that page removed again", "book.tex", -4, nullptr},
        {"the late label renamed: the reference on page 1 breaks", "book.tex", -3,
         "\\section{Later}\\label{sec:later}"},
        {"an edit in the input file", "part.tex", 2, "Inserted in the part."},
        {"an edit in the preamble", "book.tex", 2, "\\setlength{\\parindent}{3em}"},
        {"the line holding \\end{document} deleted", "book.tex", 0, nullptr},
    };
    for (const auto& edit : edits) {
        int kept_before = buffer->page_count;
        apply(edit);
        // The late edits resume from a snapshot a few pages before them,
        // the second from one of those the first left near it: every
        // earlier page stays.
        const bool late = &edit == &edits[0] || &edit == &edits[1];
        const int slack = &edit == &edits[0] ? FIRST_RESUME_SLACK : RESUME_SLACK;
        if (late) {
            EXPECT_GE(buffer->page_count, kept_before - slack) << edit.what;
        }
        EXPECT_GE(ContinueTeX(&all), 0) << edit.what;
        if (late) {
            EXPECT_GE(std::atoi(GetTeXString(ORVANE_STRING_RESUMED_AFTER)), kept_before - slack) << edit.what;
        }
        expect_pages_as_latex(edit.what);
    }
}

}  // namespace

namespace {

// An edit that puts an endless loop late in the document: the runner
// resumed from a snapshot never ends, the program interrupts it, and every
// engine process goes, the snapshots and the resumed runner included.
// Taking the loop out again typesets the document as latex does.
TEST_F(EngineIncrementalTest, AnEndlessLoopTypedLateIsInterruptedWithNoProcessLeft)
{
    TeXPauseRequest all = goal(0);
    ASSERT_EQ(start_book(), ORVANE_FINISHED);
    pid_t group = engine_group();
    ASSERT_GT(group, 0);
    // The paused snapshots of the pages wait in the engine's group.
    ASSERT_GT(live_processes_in_group(group), 2);
    int pages = buffer->page_count;

    int line = apply({"a loop", "book.tex", -3, "x\\loop\\iftrue\\repeat"});
    // The click comes from another thread once the resumed run is under
    // way: from then on it never ends by itself.
    std::thread clicker([] {
        while (TeXState() != ORVANE_RUNNING)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        SetTeXInterrupt(1);
    });
    EXPECT_EQ(ContinueTeX(&all), ORVANE_INTERRUPTED);
    clicker.join();
    EXPECT_EQ(processes_left_in_group(group), 0);
    // The pages typeset before the loop stay.
    EXPECT_GE(buffer->page_count, pages - FIRST_RESUME_SLACK);

    apply({"the loop taken out", "book.tex", line, nullptr});
    EXPECT_EQ(ContinueTeX(&all), ORVANE_FINISHED);
    expect_pages_as_latex("after the loop");
}

}  // namespace

namespace {

int line_holding(const std::string& text, const std::string& what)
{
    std::vector<std::string> lines = lines_of(text);
    for (size_t i = 0; i < lines.size(); ++i)
        if (lines[i].find(what) != std::string::npos)
            return static_cast<int>(i) + 1;
    return -1;
}

// Typing in the middle of the document, the viewer asking only for the
// pages up to the edit: the runner waits at its page goal, and the next
// keystroke's resume is made by that runner taking the snapshot's state
// in place. The pages still equal latex's, and stopping leaves no process.
TEST_F(EngineIncrementalTest, TypingInThePausedRunnerGivesLatexPagesAndLeavesNoProcess)
{
    TeXPauseRequest all = goal(0);
    ASSERT_EQ(start_book(), ORVANE_FINISHED);
    pid_t group = engine_group();
    ASSERT_GT(group, 0);
    int line = line_holding(files["book.tex"], "\\section{Part 7}") + 1;
    ASSERT_GT(line, 1);
    int restores_before = std::atoi(GetTeXString(ORVANE_STRING_RESTORES));
    for (int key = 1; key <= 5; ++key) {
        std::string text = "Words typed here, number " + std::to_string(key) + ".";
        apply({"typing", "book.tex", line + key - 1, text.c_str()});
        TeXPauseRequest shown = goal(buffer->page_count + 2);
        EXPECT_EQ(ContinueTeX(&shown), ORVANE_PAGE_GOAL) << "key " << key;
    }
    // The first resume forks a runner from the snapshot; the later ones
    // find it waiting.
    EXPECT_GE(std::atoi(GetTeXString(ORVANE_STRING_RESTORES)) - restores_before, 1);
    EXPECT_EQ(ContinueTeX(&all), ORVANE_FINISHED);
    expect_pages_as_latex("typing in the middle");

    StopTeX();
    EXPECT_EQ(processes_left_in_group(group), 0);
}

// An error the program's hook is told of raises the interrupt, as a
// Cancel would while the program takes the engine's output.
int interrupt_at_error(const char*, int, int)
{
    SetTeXInterrupt(1);
    return 0;
}

// The runner goes on through the pages where no snapshot is due while the
// program takes their outputs. An interrupt raised while the program reads
// a late page's output (an error there) stops the run at once, with pages
// typeset beyond it still on their way: the pages shown are the first
// pages of the edited text, in order, none of the pass before it (a comment
// line typed near the start moves the source line numbers every later page
// carries), and no engine process stays.
TEST_F(EngineIncrementalTest, AnInterruptWhileTheRunnerIsAheadShowsOnlyPagesOfTheEditedText)
{
    const int late = line_holding(files["book.tex"], "\\section{Part 10}");
    ASSERT_GT(late, 0);
    apply({"an error late in the document", "book.tex", late, "\\undefinedcommand"});
    TeXPauseRequest all = goal(0);
    ASSERT_EQ(start_book(), ORVANE_FINISHED);
    const int pages_before = buffer->page_count;
    pid_t group = engine_group();
    ASSERT_GT(group, 0);

    Set_Error_Hook(interrupt_at_error);
    apply({"a comment near the start", "book.tex", line_holding(files["book.tex"], "\\section{Part 2}") + 1,
           "% typed here"});
    EXPECT_EQ(ContinueTeX(&all), ORVANE_INTERRUPTED);
    EXPECT_EQ(processes_left_in_group(group), 0);

    std::vector<std::string> expected = Latex_Pages(files, "book.tex");
    std::vector<std::string> pages = Engine_Pages(buffer, DVIBUF_Get);
    ASSERT_EQ(static_cast<int>(expected.size()), pages_before);
    ASSERT_LT(pages.size(), expected.size());
    for (size_t page = 0; page < pages.size(); ++page)
        EXPECT_TRUE(pages[page] == expected[page]) << "page " << page + 1 << " is not the edited text's";
}

// The viewer has asked for every page, so the run reached the end: the
// ended runner waits, and the next keystroke anywhere after the snapshot it
// was resumed from is made by that runner taking the snapshot's state in
// place, with no new process. Pages are latex's, and stopping leaves no
// process.
TEST_F(EngineIncrementalTest, AKeystrokeAfterTheRunEndedIsTypesetByTheEndedRunnerInPlace)
{
    TeXPauseRequest all = goal(0);
    ASSERT_EQ(start_book(), ORVANE_FINISHED);
    pid_t group = engine_group();
    ASSERT_GT(group, 0);
    const char* places[] = {"\\section{Part 3}", "\\section{Part 10}", "\\section{Part 2}"};
    for (const char* place : places) {
        int line = line_holding(files["book.tex"], place) + 1;
        ASSERT_GT(line, 1) << place;
        const int restores_before = std::atoi(GetTeXString(ORVANE_STRING_RESTORES));
        apply({place, "book.tex", line, "A few words typed at a new place."});
        EXPECT_EQ(ContinueTeX(&all), ORVANE_FINISHED) << place;
        EXPECT_GE(std::atoi(GetTeXString(ORVANE_STRING_RESTORES)) - restores_before, 1) << place;
        expect_pages_as_latex(place);
    }
    StopTeX();
    EXPECT_EQ(processes_left_in_group(group), 0);
}

// Jumps back and forth between two places: each edit drops the snapshots
// after its place, which end once the program is idle or, without idle
// time, at the next edit. The processes do not pile up from jump to jump.
TEST_F(EngineIncrementalTest, TheSnapshotsAnEditDropsEndByTheNextEdit)
{
    TeXPauseRequest all = goal(0);
    ASSERT_EQ(start_book(), ORVANE_FINISHED);
    pid_t group = engine_group();
    ASSERT_GT(group, 0);
    int after_second_jump = 0;
    for (int jump = 1; jump <= 10; ++jump) {
        const char* place = jump % 2 ? "\\section{Part 11}" : "\\section{Part 2}";
        // A comment: no page moves, so no pass runs again (which would end
        // them too).
        apply({place, "book.tex", line_holding(files["book.tex"], place) + 2, "% typed after a jump"});
        ASSERT_EQ(ContinueTeX(&all), ORVANE_FINISHED) << jump;
        if (jump == 2)
            after_second_jump = live_processes_in_group(group);
    }
    EXPECT_LE(processes_left_in_group(group, after_second_jump + 1), after_second_jump + 1);
    expect_pages_as_latex("after the jumps");
}

// The index of the first page that differs between `before` and `after`.
int first_changed_page(const std::vector<std::string>& before, const std::vector<std::string>& after)
{
    size_t page = 0;
    while (page < before.size() && page < after.size() && before[page] == after[page])
        ++page;
    return static_cast<int>(page);
}

int page_snapshots_taken() { return std::atoi(GetTeXString(ORVANE_STRING_PAGE_SNAPSHOTS)); }

// The program idle with the caret at a place in the document typeset
// whole: the engine replays the pages before it and takes snapshots after
// the last two before the page that reads the caret's line, and the pages
// shown stay as they are. A keystroke there then resumes at most two pages
// before the page it changes, in the waiting runner itself, and its pages
// are latex's. Given in slices of at most a millisecond (a slice ends at a
// page boundary) the work comes to the same; asked again for a place made
// ready, the engine takes no more snapshots. Stopping leaves no process.
TEST_F(EngineIncrementalTest, APlaceMadeReadyWhileIdleResumesAKeystrokeThereAPageOrTwoBefore)
{
    struct Case {
        const char* place;
        int slice_ms;
    } cases[] = {{"\\documentclass", 0}, {"\\section{Part 8}", 0}, {"\\section{Part 4}", 1}, {"\\section{Part 11}", 1}};
    TeXPauseRequest all = goal(0);
    ASSERT_EQ(start_book(), ORVANE_FINISHED);
    pid_t group = engine_group();
    ASSERT_GT(group, 0);
    for (const Case& c : cases) {
        const int line = line_holding(files["book.tex"], c.place) + 2;
        ASSERT_GT(line, 2) << c.place;
        const std::vector<std::string> shown = Engine_Pages(buffer, DVIBUF_Get);
        const int snapshots_before = page_snapshots_taken();
        int slices = 1;
        while (PrepareTeXPlace("book.tex", line, c.slice_ms) == 1 && slices < 100)
            ++slices;
        EXPECT_LT(slices, 100) << c.place;
        EXPECT_LE(page_snapshots_taken() - snapshots_before, PAGES_CLOSE) << c.place;
        EXPECT_TRUE(Engine_Pages(buffer, DVIBUF_Get) == shown) << c.place;
        const int ready = page_snapshots_taken();
        EXPECT_EQ(PrepareTeXPlace("book.tex", line, c.slice_ms), 0) << c.place;
        EXPECT_EQ(page_snapshots_taken(), ready) << c.place;

        const int restores_before = std::atoi(GetTeXString(ORVANE_STRING_RESTORES));
        apply({c.place, "book.tex", line, "A few words typed at the place made ready."});
        EXPECT_EQ(ContinueTeX(&all), ORVANE_FINISHED) << c.place;
        EXPECT_GE(std::atoi(GetTeXString(ORVANE_STRING_RESTORES)) - restores_before, 1) << c.place;
        const int changed = first_changed_page(shown, Engine_Pages(buffer, DVIBUF_Get));
        EXPECT_GE(std::atoi(GetTeXString(ORVANE_STRING_RESUMED_AFTER)), changed - 1) << c.place;
        expect_pages_as_latex(c.place);
    }
    StopTeX();
    EXPECT_EQ(processes_left_in_group(group), 0);
}

// A short document typeset whole: the ended runner waits at its last page,
// the only page snapshot is after page 1. The caret on page 3 is made ready
// all the same: a keystroke there typesets its own page alone, not the page
// before it again.
TEST_F(EngineIncrementalTest, APlaceOnTheLastPageNextToTheEndedRunnerIsMadeReadyToo)
{
    const std::string paragraph = "A paragraph of its own page.\n\n";
    files["book.tex"] = "\\documentclass{article}\n\\begin{document}\n" + paragraph + "\\newpage\n" + paragraph +
                        "\\newpage\n" + paragraph + "The place.\n\n\\end{document}\n";
    side.set_text("book.tex", files["book.tex"]);
    TeXPauseRequest all = goal(0);
    ASSERT_EQ(start_book(), ORVANE_FINISHED);
    const std::vector<std::string> shown = Engine_Pages(buffer, DVIBUF_Get);
    ASSERT_EQ(shown.size(), 3u);
    const int line = line_holding(files["book.tex"], "The place.") + 1;
    int slices = 1;
    while (PrepareTeXPlace("book.tex", line, 0) == 1 && slices < 100)
        ++slices;
    EXPECT_LT(slices, 100);

    apply({"on the last page", "book.tex", line, "Words typed on the last page."});
    EXPECT_EQ(ContinueTeX(&all), ORVANE_FINISHED);
    EXPECT_EQ(first_changed_page(shown, Engine_Pages(buffer, DVIBUF_Get)), 2);
    EXPECT_EQ(std::atoi(GetTeXString(ORVANE_STRING_RESUMED_AFTER)), 2);
    expect_pages_as_latex("on the last page");
}

// A document opened again with its .aux and .toc, the viewer asking for
// the first pages only, the caret far past them (the source scrolled on):
// the idle time typesets on to the caret's page, the pages shown staying
// as they are, and makes the place ready. A keystroke there then resumes
// right before its page, and the pages are latex's.
TEST_F(EngineIncrementalTest, APlacePastThePagesShownIsTypesetUpToWhileIdle)
{
    open_again_with_job_files();
    ASSERT_EQ(start_book(2), ORVANE_PAGE_GOAL);
    const std::vector<std::string> before = Latex_Pages(files, "book.tex");
    const int line = line_holding(files["book.tex"], "\\section{Part 10}") + 2;
    int slices = 1;
    while (PrepareTeXPlace("book.tex", line, 1) == 1 && slices < 1000)
        ++slices;
    EXPECT_LT(slices, 1000);
    EXPECT_EQ(Engine_Pages(buffer, DVIBUF_Get).size(), 2u);

    apply({"past the pages shown", "book.tex", line, "Words typed far ahead of the viewer."});
    TeXPauseRequest all = goal(0);
    EXPECT_EQ(ContinueTeX(&all), ORVANE_FINISHED);
    const int changed = first_changed_page(before, Engine_Pages(buffer, DVIBUF_Get));
    EXPECT_GT(changed, 2);
    EXPECT_GE(std::atoi(GetTeXString(ORVANE_STRING_RESUMED_AFTER)), changed - 1);
    expect_pages_as_latex("past the pages shown");
}

// Typeset on to the place past the pages shown in one go, the place is
// ready: the run on took the snapshots after the last pages before the
// place's, and no page before it is typeset again.
TEST_F(EngineIncrementalTest, APlacePastThePagesShownIsReadyOnceItsPageIsTypeset)
{
    open_again_with_job_files();
    ASSERT_EQ(start_book(2), ORVANE_PAGE_GOAL);
    const int line = line_holding(files["book.tex"], "\\section{Part 10}") + 2;
    EXPECT_EQ(PrepareTeXPlace("book.tex", line, 0), 1);
    const int snapshots = page_snapshots_taken();
    EXPECT_EQ(PrepareTeXPlace("book.tex", line, 0), 0);
    EXPECT_EQ(page_snapshots_taken(), snapshots) << "the pages before the place were replayed";

    const std::vector<std::string> before = Latex_Pages(files, "book.tex");
    apply({"past the pages shown", "book.tex", line, "Words typed far ahead of the viewer."});
    TeXPauseRequest all = goal(0);
    EXPECT_EQ(ContinueTeX(&all), ORVANE_FINISHED);
    const int changed = first_changed_page(before, Engine_Pages(buffer, DVIBUF_Get));
    EXPECT_GE(std::atoi(GetTeXString(ORVANE_STRING_RESUMED_AFTER)), changed - 1);
    expect_pages_as_latex("past the pages shown");
}

// Past the pages shown lies a loop without end, or one that makes pages
// without end: the idle time, which typesets on towards the caret on the
// program's thread, gives up on a page that never ends (as an interrupt
// would) and stops a thousand pages past those shown, instead of holding
// the program or its memory for ever. The pages shown stay, and a
// keystroke that removes the loop then gives latex's pages.
TEST_F(EngineIncrementalTest, ALoopPastThePagesShownStopsTheIdleTime)
{
    open_again_with_job_files();
    const std::string original = files["book.tex"];
    for (const char* loop : {"\\loop\\iftrue\\repeat", "\\loop\\null\\newpage\\iftrue\\repeat"}) {
        files["book.tex"] = original;
        const int at = apply({loop, "book.tex", line_holding(original, "\\section{Part 9}") + 1, loop});
        ASSERT_EQ(start_book(2), ORVANE_PAGE_GOAL) << loop;
        const int line = line_holding(files["book.tex"], "\\section{Part 11}") + 2;
        EXPECT_EQ(PrepareTeXPlace("book.tex", line, 0), 0) << loop;
        EXPECT_EQ(Engine_Pages(buffer, DVIBUF_Get).size(), 2u) << loop;

        apply({"the loop removed", "book.tex", at, nullptr});
        TeXPauseRequest all = goal(0);
        EXPECT_EQ(ContinueTeX(&all), ORVANE_FINISHED) << loop;
        expect_pages_as_latex(loop);
        StopTeX();
    }
}

// The viewer asked for the first pages; a keystroke far past them, in text
// the paused runner has not read yet: the runner goes on with the new
// text and takes snapshots on the last pages before the one that reads
// the line, not on every page up to it (each costs a fork). The pages are
// latex's, and a second keystroke there resumes a page or two before its
// page.
TEST_F(EngineIncrementalTest, AKeystrokeFarPastThePausedRunnerForksOnlyNearItsPage)
{
    ASSERT_EQ(start_book(2), ORVANE_PAGE_GOAL);
    const std::vector<std::string> before = Latex_Pages(files, "book.tex");
    const int line = line_holding(files["book.tex"], "\\section{Part 11}") + 2;
    const int snapshots_before = page_snapshots_taken();
    apply({"far past the pause", "book.tex", line, "Words typed far past the pause."});
    TeXPauseRequest all = goal(0);
    EXPECT_EQ(ContinueTeX(&all), ORVANE_FINISHED);
    const int changed = first_changed_page(before, Engine_Pages(buffer, DVIBUF_Get));
    ASSERT_GT(changed, 8);
    EXPECT_LT(page_snapshots_taken() - snapshots_before, changed);
    expect_pages_as_latex("far past the pause");

    apply({"again there", "book.tex", line, "More words."});
    EXPECT_EQ(ContinueTeX(&all), ORVANE_FINISHED);
    EXPECT_GE(std::atoi(GetTeXString(ORVANE_STRING_RESUMED_AFTER)), changed - PAGES_CLOSE);
    expect_pages_as_latex("again there");
}

// A keystroke that comes while the place is being made ready (one slice
// given, the runner waiting halfway) or at another place: the pages are
// latex's all the same.
TEST_F(EngineIncrementalTest, AKeystrokeBeforeThePlaceIsReadyGivesLatexPages)
{
    TeXPauseRequest all = goal(0);
    ASSERT_EQ(start_book(), ORVANE_FINISHED);
    const int prepared = line_holding(files["book.tex"], "\\section{Part 8}") + 2;
    struct Case {
        const char* what;
        int line;
    } cases[] = {{"at the place", prepared}, {"earlier", line_holding(files["book.tex"], "\\section{Part 3}") + 2},
                 {"later", line_holding(files["book.tex"], "\\section{Late}") + 1}};
    for (const Case& c : cases) {
        PrepareTeXPlace("book.tex", prepared, 1);
        apply({c.what, "book.tex", c.line, "Words typed at once."});
        EXPECT_EQ(ContinueTeX(&all), ORVANE_FINISHED) << c.what;
        expect_pages_as_latex(c.what);
    }
}

// The runner paused at the viewer's page goal, pages after it still to
// come: the idle time makes a place before the pause ready all the same,
// the pages shown stay, and whatever comes next (the viewer asking for the
// rest, a keystroke at the place, or one the pause had not read yet) gives
// latex's pages; the keystroke at the place resumes a page or two before
// its page.
TEST_F(EngineIncrementalTest, APlaceBeforeAPauseIsMadeReadyAndThePauseGoesOnLater)
{
    struct Case {
        const char* what;
        const char* typed_at;   // nullptr: no keystroke, the rest is asked for
        int after;              // lines after the section's heading
    } cases[] = {{"the rest asked for", nullptr, 0},
                 {"a keystroke at the place", "\\section{Part 10}", 2},
                 {"a keystroke after the pause", "\\section{Late}", 1}};
    ASSERT_EQ(start_book(), ORVANE_FINISHED);
    const int pages = static_cast<int>(Engine_Pages(buffer, DVIBUF_Get).size());
    const int place = line_holding(files["book.tex"], "\\section{Part 10}") + 2;
    TeXPauseRequest all = goal(0), most = goal(pages - 2);
    for (const Case& c : cases) {
        // An edit near the start leaves snapshots far apart further on.
        apply({c.what, "book.tex", line_holding(files["book.tex"], "\\section{Part 1}") + 2, "Typed first."});
        ASSERT_EQ(ContinueTeX(&most), ORVANE_PAGE_GOAL) << c.what;
        const std::vector<std::string> shown = Engine_Pages(buffer, DVIBUF_Get);
        const int snapshots_before = page_snapshots_taken();
        int slices = 1;
        while (PrepareTeXPlace("book.tex", place, 1) == 1 && slices < 100)
            ++slices;
        EXPECT_LT(slices, 100) << c.what;
        EXPECT_GT(page_snapshots_taken(), snapshots_before) << c.what << ": the place was ready already";
        EXPECT_TRUE(Engine_Pages(buffer, DVIBUF_Get) == shown) << c.what;
        EXPECT_EQ(PrepareTeXPlace("book.tex", place, 1), 0) << c.what;

        if (c.typed_at) {
            const int line = line_holding(files["book.tex"], c.typed_at) + c.after;
            apply({c.what, "book.tex", line, "Words typed after the pause was kept."});
        }
        EXPECT_EQ(ContinueTeX(&all), ORVANE_FINISHED) << c.what;
        if (c.typed_at && std::string(c.typed_at) == "\\section{Part 10}") {
            const int changed = first_changed_page(shown, Engine_Pages(buffer, DVIBUF_Get));
            EXPECT_GE(std::atoi(GetTeXString(ORVANE_STRING_RESUMED_AFTER)), changed - 1) << c.what;
        }
        expect_pages_as_latex(c.what);
    }
}

}  // namespace

namespace {

// A document opened again: the program serves the .aux and .toc an earlier
// run left in its folder, as the editor loads them. When they hold what
// the run writes, the document is typeset once, not again for them; when
// they hold an older text's contents and references, once more, and the
// pages are latex's either way.
TEST_F(EngineIncrementalTest, TheFilesOfAnEarlierRunSpareTheRunAgain)
{
    ASSERT_EQ(start_book(), ORVANE_FINISHED);
    const std::string settled_aux = side.outputs["book.aux"], settled_toc = side.outputs["book.toc"];
    ASSERT_NE(settled_aux.find("sec:late"), std::string::npos);
    StopTeX();

    struct Case {
        const char* what;
        std::string aux, toc;
        int passes;
    };
    const Case cases[] = {
        {"the files the text writes", settled_aux, settled_toc, 1},
        {"the files of a text with another late section", settled_aux + "\\newlabel{sec:gone}{{14}{9}}\n",
         settled_toc + "\\contentsline {section}{\\numberline {14}Gone}{9}\n", 2},
    };
    for (const Case& c : cases) {
        side.set_text("book.aux", c.aux);
        side.set_text("book.toc", c.toc);
        const int passes_before = std::atoi(GetTeXString(ORVANE_STRING_PASSES));
        ASSERT_EQ(start_book(), ORVANE_FINISHED) << c.what;
        EXPECT_EQ(std::atoi(GetTeXString(ORVANE_STRING_PASSES)) - passes_before, c.passes) << c.what;
        expect_pages_as_latex(c.what);
        StopTeX();
    }
}

}  // namespace

namespace {

// The first run of a document with contents and page references is
// typeset three times: without an .aux, with the first pass's (whose
// page numbers the contents then move by one) and with the settled one.
// Only the last pass's page snapshots serve edits: the second writes its
// .aux otherwise than it read it from its first label on, and takes none
// after that (its first page comes before). The first run then takes one
// page snapshot more than the one pass of the document opened again with
// the files it wrote, and gives latex's pages.
TEST_F(EngineIncrementalTest, OnlyTheFirstRunsLastPassTakesPageSnapshots)
{
    std::string text = "\\documentclass{article}\n\\begin{document}\n\\tableofcontents\n\\newpage\n";
    for (int section = 1; section <= 40; ++section)
        text += "\\section{Part " + std::to_string(section) + "}\\label{sec:" + std::to_string(section) +
                "}\nA page of its own, see page~\\pageref{sec:1}.\n\\newpage\n";
    text += "\\end{document}\n";
    files["book.tex"] = text;
    side.set_text("book.tex", text);
    auto count = [](int which) { return std::atoi(GetTeXString(which)); };

    int snapshots_before = count(ORVANE_STRING_PAGE_SNAPSHOTS);
    int passes_before = count(ORVANE_STRING_PASSES);
    ASSERT_EQ(start_book(), ORVANE_FINISHED);
    ASSERT_EQ(count(ORVANE_STRING_PASSES) - passes_before, 3);
    const int first_run = count(ORVANE_STRING_PAGE_SNAPSHOTS) - snapshots_before;
    expect_pages_as_latex("the first run");
    StopTeX();

    side.set_text("book.aux", side.outputs["book.aux"]);
    side.set_text("book.toc", side.outputs["book.toc"]);
    snapshots_before = count(ORVANE_STRING_PAGE_SNAPSHOTS);
    passes_before = count(ORVANE_STRING_PASSES);
    ASSERT_EQ(start_book(), ORVANE_FINISHED);
    ASSERT_EQ(count(ORVANE_STRING_PASSES) - passes_before, 1);
    const int opened_again = count(ORVANE_STRING_PAGE_SNAPSHOTS) - snapshots_before;
    EXPECT_GE(opened_again, 2);
    EXPECT_EQ(first_run, opened_again + 1);
}

}  // namespace

namespace {

// A document whose contents come on its third page: reruns for the files
// latex writes go back to the state before the file that changed was read,
// never to the format. A changed section title changes only the contents
// (the .aux read at \begin{document} ignores the lines that fill the
// .toc): the rerun starts at \tableofcontents, the pages before it stay. A
// renamed label changes what \begin{document} reads: the rerun starts
// there. The packages are not read again, and the pages are latex's.
TEST_F(EngineIncrementalTest, ARerunStartsWhereTheChangedFileIsRead)
{
    std::string text = "\\documentclass{article}\n\\usepackage{amsmath}\n\\begin{document}\n"
                       "See section~\\ref{sec:late} on page~\\pageref{sec:late}.\n\\newpage\n"
                       "A page before the contents.\n\\newpage\n\\tableofcontents\n";
    for (int section = 1; section <= 8; ++section) {
        text += "\\section{Part " + std::to_string(section) + "}\n";
        for (int paragraph = 0; paragraph < 3; ++paragraph)
            text += "Words that fill the pages after the contents, one paragraph after another, and more words.\n\n";
    }
    text += "\\section{Late}\\label{sec:late}\nThe end.\n\\end{document}\n";
    files["book.tex"] = text;
    side.set_text("book.tex", text);
    TeXPauseRequest all = goal(0);
    ASSERT_EQ(start_book(), ORVANE_FINISHED);
    const int pages_before_contents = 2;

    struct Case {
        const char* what;
        const char* old_line;
        const char* new_line;
        int resumed_after;
    };
    const Case cases[] = {
        {"a late section's title changed", "\\section{Part 8}", "\\section{Part Eight}", pages_before_contents},
        {"the late label renamed", "\\section{Late}\\label{sec:late}", "\\section{Late}\\label{sec:later}", 0},
    };
    for (const Case& c : cases) {
        int line = line_holding(files["book.tex"], c.old_line);
        ASSERT_GT(line, 0) << c.what;
        apply({c.what, "book.tex", line, nullptr});
        apply({c.what, "book.tex", line, c.new_line});
        auto package_lookups = [&] { return std::count(side.opened.begin(), side.opened.end(), "amsmath.sty"); };
        const auto lookups_before = package_lookups();
        const int passes_before = std::atoi(GetTeXString(ORVANE_STRING_PASSES));
        EXPECT_EQ(ContinueTeX(&all), ORVANE_FINISHED) << c.what;
        EXPECT_GE(std::atoi(GetTeXString(ORVANE_STRING_PASSES)) - passes_before, 2) << c.what << ": no rerun";
        EXPECT_EQ(std::atoi(GetTeXString(ORVANE_STRING_RESUMED_AFTER)), c.resumed_after) << c.what;
        EXPECT_EQ(package_lookups(), lookups_before) << c.what << ": typeset again from the format";
        expect_pages_as_latex(c.what);
    }
}

}  // namespace
