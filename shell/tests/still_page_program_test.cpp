// The page stays where it is under the pointer: a window whose kept
// layout had the LaTeX toolbar hidden (the math toolbar showed at the
// end of the run before, or neither) shows the bar of the caret's kind
// from the start, so the first click on the page brings no bar in above
// the page and moves nothing.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "lokadis/lokadis.h"
#include "tests/gtest_main/case_world.h"
#include "tests/program_kit/author_session.h"
#include "tests/program_kit/message_ring.h"
#include "tests/program_kit/program_kit.h"
#include "build_paths.h"

namespace {

const std::string kScrivla = std::string(PELLIX_BINARY_DIR) + "/shell/scrivla";
const bool kOwnWorlds = pellix::testing::GiveEachCaseItsOwnWorld(LKDDetach);

std::string test_root() { return std::getenv("PELLIX_TEST_ROOT"); }

// The layout the program keeps, with the LaTeX toolbar (slot 3) hidden.
bool hide_the_latex_bar_in_the_kept_layout() {
    const std::string conf = std::string(std::getenv("XDG_CONFIG_HOME")) + "/Pellix/Scrivla.conf";
    std::string text = Read_File(conf);
    const std::string pane = "name=toolbar_3;caption=User toolbar 3;state=";
    const size_t at = text.find(pane);
    if (at == std::string::npos) return false;
    const size_t state = at + pane.size(), end = text.find(';', state);
    // wxAuiPaneInfo's hidden flag is bit 1 of the state.
    const long flags = std::stol(text.substr(state, end - state)) | 2;
    text.replace(state, end - state, std::to_string(flags));
    Write_File(conf, text);
    return true;
}

TEST(ScrivlaPage, TheFirstClickMovesNoPageAfterAKeptLayout) {
    const std::string source = test_root() + "/still.tex";
    const std::string text = "\\documentclass{article}\n\\usepackage[letterpaper,margin=1in,noheadfoot]{geometry}\n"
                             "\\pagestyle{empty}\n\\begin{document}\nWords of text on the page.\n\\end{document}\n";
    Write_File(source, text);
    {
        AuthorSession first(kScrivla, source);
        ASSERT_TRUE(first.ok()) << first.why();
        ASSERT_TRUE(first.focus_source());
        ASSERT_EQ(first.exit_by_key(), std::optional<int>(0));
    }
    ASSERT_TRUE(hide_the_latex_bar_in_the_kept_layout()) << "no kept layout";

    // Another file, whose record of paints is the second run's alone.
    const std::string again = test_root() + "/again.tex";
    Write_File(again, text);
    AuthorSession author(kScrivla, again);
    ASSERT_TRUE(author.ok()) << author.why();
    const PagesShown before = author.paints().pages().back();
    // The first click on the page (its top margin), then a letter typed
    // into the source: the page painted with it shows where the pane is
    // now.
    ASSERT_TRUE(author.focus_page());
    ASSERT_TRUE(author.focus_source());
    author.source_caret(4, 0);
    author.keys({"z"});
    ASSERT_TRUE(author.paints().wait(60000, [&] { return author.paints().pages().back().hash != before.hash; }))
        << pellix::testing::Recent_Messages(60);
    EXPECT_EQ(author.paints().pages().back().pane_y, before.pane_y) << "the page moved down under the pointer";
}

}  // namespace
