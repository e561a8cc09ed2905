// The idle time after the caret's place is ready: the engine typesets the
// rest of the document (the pages shown staying) and keeps page snapshots
// close together everywhere, so that the first key at a place far from
// the caret, typed without any idle time of its own, typesets only a few
// pages before its page; the pages stay latex's.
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

using EngineTypesetAheadTest = EngineDocumentTest;

TEST_F(EngineTypesetAheadTest, IdleTimeTypesetsToTheEndAndAFarKeyResumesAFewPagesBefore)
{
    // The document opened again: its .aux is as latex left it.
    TempFolder earlier;
    ASSERT_TRUE(Run_Latex(earlier.path(), "main", pages_text()));
    const std::vector<unsigned char> aux = Read_Bytes(earlier.file("main.aux"));
    ASSERT_FALSE(aux.empty());
    // The viewer shows the first two pages, the caret is on the first.
    ASSERT_EQ(start_main(pages_text(), 2, {{"main.aux", std::string(aux.begin(), aux.end())}}), ORVANE_PAGE_GOAL);
    int slices = 0;
    while ((PrepareTeXPlace("main.tex", line_of_page(1), 0) == 1 ||
            TypesetAheadTeX("main.tex", line_of_page(1), 0) == 1) &&
           slices < 1000)
        ++slices;
    EXPECT_LT(slices, 1000);
    EXPECT_EQ(buffer->page_count, 2) << "the pages shown stay";

    // A key far from the caret and from the end, without idle time of its own.
    const int page = 120;
    const std::string edited = pages_text(page);
    side.set_text("main.tex", edited);
    InvalidatePages("main.tex", line_of_page(page));
    ASSERT_EQ(continue_to_end(), ORVANE_FINISHED);
    EXPECT_GE(std::atoi(GetTeXString(ORVANE_STRING_RESUMED_AFTER)), page - 1 - SPACING);
    expect_pages_as_latex(edited, "a key far from the caret");
}

}  // namespace
