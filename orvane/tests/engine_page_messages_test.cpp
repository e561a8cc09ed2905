// The runner tells the program of most pages in batches: those no answer
// waits on are held back until several are together, or until a message
// of another kind goes. Whatever the batches, the program sees every page
// once, in order, and before any later message: a file closed while pages
// are held keeps the bytes those pages wrote, and a runner resumed from a
// snapshot taken while pages were held sends none of them again. Pages
// held while TeX ships no more (it computes, or loops for ever) go on
// their own, so that the user who interrupts it sees where it got.
#include <atomic>
#include <cctype>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "engine_document_fixture.h"

namespace {

constexpr int BATCHED_PAGES = 20;
// The page that closes the notes (the page before it is held then) and the
// one whose verbatim text shows "\begin{document}": the program asks for a
// state before the line after it, which TeX reads between the page
// snapshots of the first pages, with the page before held.
constexpr int CLOSING_PAGE = 11;
constexpr int VERBATIM_PAGE = 12;

// Twenty pages, each writing a note to notes.txt until the closing page.
std::string batched_document(const std::string& shown)
{
    std::string text = "\\documentclass{article}\n\\newwrite\\notes\n\\begin{document}\n"
                       "\\immediate\\openout\\notes=notes.txt\n";
    for (int page = 1; page <= BATCHED_PAGES; ++page) {
        const std::string n = std::to_string(page);
        text += "Page " + n + ".\n";
        if (page <= CLOSING_PAGE)
            text += "\\immediate\\write\\notes{Note " + n + ".}\n";
        if (page == CLOSING_PAGE)
            text += "\\immediate\\closeout\\notes\n";
        if (page == VERBATIM_PAGE)
            text += "\\begin{verbatim}\n\\begin{document}\n" + shown + "\n\\end{verbatim}\n";
        text += "\\newpage\n";
    }
    return text + "\\end{document}\n";
}

std::string expected_notes()
{
    std::string notes;
    for (int page = 1; page <= CLOSING_PAGE; ++page)
        notes += "Note " + std::to_string(page) + ".\n";
    return notes;
}

// The line (from 1) of `text` that is `line`.
int number_of_line(const std::string& text, const std::string& line)
{
    const size_t at = text.find("\n" + line + "\n");
    int number = 2;
    for (size_t i = 0; i < at; ++i)
        number += text[i] == '\n';
    return at == std::string::npos ? -1 : number;
}

// The page counts TeX printed on the terminal ("[12"), in their order.
std::vector<int> pages_on_terminal(const std::string& terminal)
{
    std::vector<int> pages;
    for (size_t open = terminal.find('['); open != std::string::npos; open = terminal.find('[', open + 1)) {
        const bool starts = open == 0 || terminal[open - 1] == ' ' || terminal[open - 1] == '\n';
        size_t end = open + 1;
        while (end < terminal.size() && std::isdigit(static_cast<unsigned char>(terminal[end])))
            ++end;
        if (starts && end > open + 1)
            pages.push_back(std::stoi(terminal.substr(open + 1, end - open - 1)));
    }
    return pages;
}

// Pages, an error on the last of them, then a loop that never ends.
constexpr int PAGES_BEFORE_LOOP = 10;
constexpr int ERROR_LINE = 2 + PAGES_BEFORE_LOOP;

std::string hanging_document()
{
    std::string text = "\\documentclass{article}\n\\begin{document}\n";
    for (int page = 1; page <= PAGES_BEFORE_LOOP; ++page)
        text += "Page " + std::to_string(page) + (page == PAGES_BEFORE_LOOP ? ". \\undefinedmacro" : ".") +
                "\\newpage\n";
    return text + "x\\loop\\iftrue\\repeat\n\\end{document}\n";
}

// How long the user waits for the last page before the loop before
// interrupting anyway.
constexpr auto USER_PATIENCE = std::chrono::minutes(2);

using EnginePageMessagesTest = EngineDocumentTest;

TEST_F(EnginePageMessagesTest, EveryPageReachesTheProgramOnceInOrderBeforeLaterMessages)
{
    std::vector<int> all_pages;
    for (int page = 1; page <= BATCHED_PAGES; ++page)
        all_pages.push_back(page);

    const std::string before = batched_document("shown");
    ASSERT_EQ(start_main(before), ORVANE_FINISHED);
    expect_pages_as_latex(before, "the first run");
    EXPECT_EQ(pages_on_terminal(side.terminal), all_pages) << "the first run";
    EXPECT_EQ(side.outputs["notes.txt"], expected_notes()) << "the first run";

    const std::string after = batched_document("shown, edited");
    const int line = number_of_line(after, "shown, edited");
    ASSERT_GT(line, 0);
    side.set_text("main.tex", after);
    // The state asked for before the edited line was taken with a page
    // held: the run after the edit goes on from it, and the console's first
    // text after the edit already shows the pages before it. Were that page
    // left in the state's memory, the state would end on sending it (it has
    // no program to send to), and the edit would typeset the document again
    // from its start.
    std::string first_terminal;
    bool terminal_seen = false;
    side.terminal_written = [&](const std::string& terminal) {
        if (!terminal_seen)
            first_terminal = terminal;
        terminal_seen = true;
    };
    InvalidatePages("main.tex", line);
    ASSERT_EQ(buffer->page_count, VERBATIM_PAGE - 1) << "the edit resumes the state asked for before its line";
    const int result = continue_to_end();
    side.terminal_written = nullptr;
    ASSERT_EQ(result, ORVANE_FINISHED);
    EXPECT_GE(pages_on_terminal(first_terminal).size(), static_cast<size_t>(VERBATIM_PAGE - 1))
        << "the console after the edit, as first written:\n" << first_terminal;
    expect_pages_as_latex(after, "after the edit");
    EXPECT_EQ(pages_on_terminal(side.terminal), all_pages) << "after the edit";
    EXPECT_EQ(side.outputs["notes.txt"], expected_notes()) << "after the edit";
}

}  // namespace

namespace {

TEST_F(EnginePageMessagesTest, PagesBeforeALoopThatNeverEndsReachTheProgramBeforeTheUserInterrupts)
{
    const std::string last_page = "[" + std::to_string(PAGES_BEFORE_LOOP) + "]";
    std::atomic<bool> shown = false, returned = false;
    side.terminal_written = [&](const std::string& terminal) {
        if (terminal.find(last_page) != std::string::npos)
            shown = true;
    };
    // The user's click on the cancel window, from a thread of its own as
    // the window's is, once the console shows the last page.
    std::thread user([&] {
        const auto started = std::chrono::steady_clock::now();
        while (!shown && !returned && std::chrono::steady_clock::now() - started < USER_PATIENCE)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        if (!returned)
            SetTeXInterrupt(1);
    });
    const int result = start_main(hanging_document());
    returned = true;
    user.join();
    side.terminal_written = nullptr;

    EXPECT_TRUE(shown) << "the console showed " << last_page << " while TeX looped";
    EXPECT_EQ(result, ORVANE_INTERRUPTED);
    std::vector<int> pages;
    for (int page = 1; page <= PAGES_BEFORE_LOOP; ++page)
        pages.push_back(page);
    EXPECT_EQ(pages_on_terminal(side.terminal), pages);
    ASSERT_EQ(side.errors.size(), 1u) << side.terminal;
    EXPECT_EQ(side.errors[0].line, ERROR_LINE);
}

}  // namespace
