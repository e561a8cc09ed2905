// A click on the page just before a period that follows a blank puts the
// caret between the blank and the period, so that Backspace takes the
// blank ("refined ." becomes "refined."), as in any word processor.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "lokadis/lokadis.h"
#include "tests/gtest_main/case_world.h"
#include "tests/program_kit/author_session.h"
#include "tests/program_kit/message_ring.h"
#include "build_paths.h"

namespace {

const std::string kScrivla = std::string(PELLIX_BINARY_DIR) + "/shell/scrivla";
const bool kOwnWorlds = pellix::testing::GiveEachCaseItsOwnWorld(LKDDetach);

std::string test_root() { return std::getenv("PELLIX_TEST_ROOT"); }

// On US Letter with inch margins, one large ragged line at the top, whose
// blank is the font's own interword space.
const std::string kHead =
    "\\documentclass{article}\n\\usepackage[letterpaper,margin=1in,noheadfoot]{geometry}\n"
    "\\pagestyle{empty}\n\\begin{document}\n\\raggedright\\Huge\n";
const std::string kLine = "\\noindent Text refined .\n";
const std::string kTail = "\\end{document}\n";

// Where the period starts, in points from the text's left edge: latex
// measures the words and the blank before it.
double period_offset_pt() {
    const std::string folder = test_root();
    Write_File(folder + "/measure.tex", "\\documentclass{article}\n\\begin{document}\n"
                                        "\\setbox0\\hbox{\\Huge Text refined\\ }\\typeout{PERIOD=\\the\\wd0}\n"
                                        "\\end{document}\n");
    const auto made = Typeset_In(folder, "latex", "measure");
    const size_t at = made.output.find("PERIOD=");
    if (at == std::string::npos) return -1;
    return std::stod(made.output.substr(at + 7));
}

TEST(ScrivlaPeriod, AClickJustBeforeAPeriodAfterABlankLetsBackspaceTakeTheBlank) {
    const double offset = period_offset_pt();
    ASSERT_GT(offset, 0) << "latex measured nothing";
    const std::string source = test_root() + "/period.tex";
    Write_File(source, kHead + kLine + kTail);
    AuthorSession author(kScrivla, source);
    ASSERT_TRUE(author.ok()) << author.why();
    ASSERT_TRUE(author.focus_page());
    author.paints().read();
    const PagesShown page = author.paints().pages().back();
    const double pixels_per_inch = (page.page_x1 - page.page_x0) / 8.5;
    // A pixel left of the period, half a line above its baseline.
    const int x = page.pane_x + page.page_x0 + static_cast<int>((1 + offset / 72.27) * pixels_per_inch) - 1;
    const int y = page.pane_y + page.page_y0 + static_cast<int>((1 + 10 / 72.27) * pixels_per_inch);
    author.input().click(x, y);
    author.keys({"BackSpace"});
    author.input().type("Z");
    const std::string expected = kHead + "\\noindent Text refinedZ.\n" + kTail;
    EXPECT_EQ(author.saved_text(expected), expected) << pellix::testing::Recent_Messages(40);
}

}  // namespace
