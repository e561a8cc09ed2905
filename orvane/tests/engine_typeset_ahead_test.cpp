// The idle time after the caret's place is ready: the engine typesets the
// rest of the document (the pages shown staying) and keeps page snapshots
// close together everywhere, so that the first key at a place far from
// the caret, typed without any idle time of its own, typesets only a few
// pages before its page; the pages stay latex's.
#include <cstdlib>
#include <string>

#include "engine_document_fixture.h"

namespace {

constexpr int PAGES = 140;
// The snapshots the idle time keeps lie at most this far apart.
constexpr int SPACING = 16;

// A page a line: page k is typeset from line 3 + k.
std::string pages_text(int edited_page = 0)
{
    std::string text = "\\documentclass{article}\n\\begin{document}\n";
    for (int page = 1; page <= PAGES; ++page)
        text += "Page " + std::to_string(page) + (page == edited_page ? ", typed on" : "") + ".\\newpage\n";
    return text + "\\end{document}\n";
}

int line_of_page(int page) { return 3 + page - 1; }

// The document opened again: its .aux as latex left it.
std::string latex_aux()
{
    TempFolder earlier;
    if (!Run_Latex(earlier.path(), "main", pages_text()))
        return "";
    const std::vector<unsigned char> aux = Read_Bytes(earlier.file("main.aux"));
    return std::string(aux.begin(), aux.end());
}

class EngineTypesetAheadTest : public EngineDocumentTest {
protected:
    // The viewer shows the first two pages, the caret is on the first.
    void open_document(const std::string& aux)
    {
        ASSERT_FALSE(aux.empty());
        ASSERT_EQ(start_main(pages_text(), 2, {{"main.aux", aux}}), ORVANE_PAGE_GOAL);
    }
    // Idle time as the program gives it, in slices of `slice_ms` (0: no
    // limit), with the caret on the first page, until the engine wants no
    // more or `limit` slices have passed; the slices taken.
    int idle_slices(int slice_ms, int limit)
    {
        int slices = 0;
        while ((PrepareTeXPlace("main.tex", line_of_page(1), slice_ms) == 1 ||
                TypesetAheadTeX("main.tex", line_of_page(1), slice_ms) == 1) &&
               slices < limit)
            ++slices;
        return slices;
    }
    // The program stays idle until the engine wants no more.
    void read()
    {
        EXPECT_LT(idle_slices(0, 1000), 1000);
        EXPECT_EQ(buffer->page_count, 2) << "the pages shown stay";
    }
};

TEST_F(EngineTypesetAheadTest, IdleTimeTypesetsToTheEndAndAFarKeyResumesAFewPagesBefore)
{
    open_document(latex_aux());
    read();

    // A key far from the caret and from the end, without idle time of its own.
    const int page = 120;
    const std::string edited = pages_text(page);
    side.set_text("main.tex", edited);
    InvalidatePages("main.tex", line_of_page(page));
    ASSERT_EQ(continue_to_end(), ORVANE_FINISHED);
    EXPECT_GE(std::atoi(GetTeXString(ORVANE_STRING_RESUMED_AFTER)), page - 1 - SPACING);
    expect_pages_as_latex(edited, "a key far from the caret");
}

// The document's last page comes before \end{document}, and the .aux an
// earlier run left names another page count: the pass the idle time
// typesets ends asking for another. That one goes back over the pages
// shown, so it waits for the program's next request.
TEST_F(EngineTypesetAheadTest, APassTheIdleTimeEndsIsTypesetAgainOnlyWhenThePagesAreAskedFor)
{
    std::string aux = latex_aux();
    const size_t count = aux.find("@abspage@last{");
    ASSERT_NE(count, std::string::npos);
    aux.replace(count + 14, aux.find('}', count) - count - 14, "999");
    open_document(aux);
    const size_t opened = side.outputs_opened.size();
    read();
    EXPECT_EQ(buffer->more_pages, 1);
    EXPECT_EQ(side.outputs_opened.size(), opened) << "no output went back while idle";
    ASSERT_EQ(continue_to_end(), ORVANE_FINISHED);
    EXPECT_GT(side.outputs_opened.size(), opened) << "the pass was typeset again";
    expect_pages_as_latex(pages_text(), "the pass typeset again");
}

// Idle time comes in slices of a millisecond, in which a page of text is
// about all the runner typesets. The caret's place is ready and the gaps
// between snapshots are filled slice after slice, the runner going on where
// the last slice left it: idle time then comes to rest, and a key far from
// the caret still finds a snapshot a few pages before its own.
TEST_F(EngineTypesetAheadTest, IdleTimeInShortSlicesComesToRestWithTheSnapshotsInPlace)
{
    std::string paragraph;
    for (int sentence = 0; sentence < 25; ++sentence)
        paragraph += "This is a sentence of ordinary text that fills the page with words. ";
    auto text = [&](int edited_page) {
        std::string text = "\\documentclass{article}\n\\begin{document}\n";
        for (int page = 1; page <= PAGES; ++page)
            text += "Page " + std::to_string(page) + (page == edited_page ? ", typed on" : "") + ". " + paragraph +
                    "\\newpage\n";
        return text + "\\end{document}\n";
    };
    ASSERT_EQ(start_main(text(0), 0), ORVANE_FINISHED);
    // Each slice typesets at least a page on the way: a few calls a page at most.
    EXPECT_LT(idle_slices(1, 10 * PAGES), 4 * PAGES) << "idle time never came to rest";

    const int page = 120;
    side.set_text("main.tex", text(page));
    InvalidatePages("main.tex", line_of_page(page));
    ASSERT_EQ(continue_to_end(), ORVANE_FINISHED);
    EXPECT_GE(std::atoi(GetTeXString(ORVANE_STRING_RESUMED_AFTER)), page - 1 - SPACING);
    expect_pages_as_latex(text(page), "a key far from the caret after short slices");
}

// The program's idle time comes in slices of a millisecond, each asking
// first for the caret's place and then for the pages ahead. Once the place
// has its snapshot, the runner typesets on towards the end; each step was
// followed by a hold of its pause (a snapshot) and a replay at the caret
// (two restores of the runner's memory) before the next few pages, and the
// rest of a long document was still untypeset when the user jumped there.
TEST_F(EngineTypesetAheadTest, SlicesOfIdleTimeTypesetOnWithoutGoingBackToTheCaretAtEachStep)
{
    open_document(latex_aux());
    const int restores = std::atoi(GetTeXString(ORVANE_STRING_RESTORES));
    EXPECT_LT(idle_slices(1, 10 * PAGES), 10 * PAGES) << "idle time never came to rest";
    EXPECT_EQ(buffer->page_count, 2) << "the pages shown stay";
    // The runner leaves the caret's place for the pages ahead once: a held
    // pause taken back in place at every step was a restore every few pages.
    EXPECT_LE(std::atoi(GetTeXString(ORVANE_STRING_RESTORES)) - restores, 1);

    const int page = 120;
    side.set_text("main.tex", pages_text(page));
    InvalidatePages("main.tex", line_of_page(page));
    ASSERT_EQ(continue_to_end(), ORVANE_FINISHED);
    EXPECT_GE(std::atoi(GetTeXString(ORVANE_STRING_RESUMED_AFTER)), page - 1 - SPACING);
    expect_pages_as_latex(pages_text(page), "a key far from the caret after typesetting ahead in slices");
}

}  // namespace
