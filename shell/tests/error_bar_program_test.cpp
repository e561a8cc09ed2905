// TeX's errors show in the error bar at the bottom of the window as soon
// as the document is typeset, also when the layout the program keeps from
// an earlier run without errors had the bar hidden: the preview's pane
// is then shorter by the bar.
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

TEST(ScrivlaErrorBar, ShowsAfterARunWithoutErrorsKeptItsLayout) {
    const std::string clean = test_root() + "/clean.tex";
    Write_File(clean, "\\documentclass{article}\n\\begin{document}\nNo error here.\n\\end{document}\n");
    int pane_without_bar = 0;
    {
        AuthorSession first(kScrivla, clean);
        ASSERT_TRUE(first.ok()) << first.why();
        ASSERT_TRUE(first.focus_source());
        // The pane as the window last painted it, laid out whole.
        first.paints().read();
        pane_without_bar = first.paints().pages().back().pane_h;
        ASSERT_EQ(first.exit_by_key(), std::optional<int>(0)) << "the first run did not end";
    }
    const std::string faulty = test_root() + "/faulty.tex";
    Write_File(faulty, "\\documentclass{article}\n\\begin{document}\nAn \\undefinedmacro{} error.\n\\end{document}\n");
    AuthorSession second(kScrivla, faulty);
    ASSERT_TRUE(second.ok()) << second.why();
    // Once the window has started whole (the keyboard goes to the page
    // and back), its last paint shows the layout it keeps.
    ASSERT_TRUE(second.focus_source());
    second.paints().read();
    EXPECT_LT(second.paints().pages().back().pane_h, pane_without_bar)
        << "no error bar: the pane is as high as without it\n" << pellix::testing::Recent_Messages(60);
}

}  // namespace
