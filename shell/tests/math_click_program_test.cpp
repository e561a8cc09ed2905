// A click on the page that puts the caret in a formula brings up the math
// toolbar in place of the LaTeX one, as typing into a formula does; a
// click back in the text brings the LaTeX toolbar back.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "tests/program_kit/author_session.h"
#include "tests/program_kit/message_ring.h"
#include "tests/program_kit/program_kit.h"
#include "build_paths.h"

namespace {

const std::string kScrivla = std::string(PELLIX_BINARY_DIR) + "/shell/scrivla";

// On US Letter with inch margins: a paragraph of words, then displayed
// formulas down the page, whose glyphs ("m c" typeset as "mc") the page
// finds in the source only with the blanks a formula ignores; each
// formula a paragraph of its own, or all in the words' paragraph.
std::string formulas_document(const std::string& between) {
    std::string text = "\\documentclass{article}\n\\usepackage[letterpaper,margin=1in,noheadfoot]{geometry}\n"
                       "\\pagestyle{empty}\n\\begin{document}\n";
    for (int line = 0; line < 4; ++line) text += "Words of text and more words of text, a line of them. ";
    text += between;
    for (int line = 0; line < 14; ++line) text += "\\[ m c + m c + m c + m c + m c + m c + m c + m c \\]" + between;
    return text + "\\end{document}\n";
}

class MathToolbar : public ::testing::TestWithParam<const char*> {};

TEST_P(MathToolbar, AClickIntoAFormulaShowsItAndAClickIntoTextTakesItAway) {
    const std::string source = std::string(std::getenv("PELLIX_TEST_ROOT")) + "/formulas.tex";
    Write_File(source, formulas_document(GetParam()));
    AuthorSession author(kScrivla, source);
    ASSERT_TRUE(author.ok()) << author.why();
    ASSERT_TRUE(author.focus_page());
    const PagesShown page = author.paints().pages().back();
    // Pixels of the pane for a place on the page in inches from its top
    // left corner: the words' lines stand between 1 and 1.5 inches down,
    // the formulas, in the middle of the line, from 1.6 inches on.
    const double pixels_per_inch = (page.page_x1 - page.page_x0) / 8.5;
    const auto at = [&](double inches) { return static_cast<int>(inches * pixels_per_inch); };
    const int words_x = page.pane_x + page.page_x0 + at(2), formulas_x = page.pane_x + page.page_x0 + at(4.25);
    const int words_y = page.pane_y + page.page_y0 + at(1.2);
    const int formulas_y = page.pane_y + page.page_y0 + at(2.6);
    ASSERT_LT(formulas_y, page.pane_y + page.pane_h) << "the formulas are not in the pane";

    // A click, and the toolbars swapped to the formula's or the text's.
    const auto click_swaps_to = [&](int x, int y, const std::string& kind) {
        const std::string swapped = "Toggle Math Toolbar in to " + kind;
        const int before = pellix::testing::Count_Posted(swapped);
        author.input().click(x, y);
        return pellix::testing::Wait_Until([&] { return pellix::testing::Count_Posted(swapped) > before; });
    };
    EXPECT_TRUE(click_swaps_to(formulas_x, formulas_y, "Math")) << pellix::testing::Recent_Messages(200);
    EXPECT_TRUE(click_swaps_to(words_x, words_y, "Text")) << pellix::testing::Recent_Messages(200);
}

INSTANTIATE_TEST_SUITE_P(Formulas, MathToolbar, ::testing::Values("\n\n", "\n"),
                         [](const ::testing::TestParamInfo<const char*>& info) {
                             return std::string(info.param[1] ? "ParagraphsOfTheirOwn" : "InTheWordsParagraph");
                         });

}  // namespace
