// Links on Scrivla's page: a click places the caret to edit there, as on
// any text, and Ctrl+click follows the link (to its target's page), as a
// word processor's user knows it.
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

using pellix::testing::kControl;

const std::string kScrivla = std::string(PELLIX_BINARY_DIR) + "/shell/scrivla";
const bool kOwnWorlds = pellix::testing::GiveEachCaseItsOwnWorld(LKDDetach);

// On US Letter with inch margins, a large link at the top of the first
// page to a target on the third.
const char* const kLinked =
    "\\documentclass{article}\n\\usepackage[letterpaper,margin=1in,noheadfoot]{geometry}\n"
    "\\usepackage[hypertex]{hyperref}\n\\pagestyle{empty}\n\\begin{document}\n"
    "{\\Huge\\hyperlink{far}{FOLLOW THIS LINK}}\n\\newpage\nBetween.\n\\newpage\n"
    "\\hypertarget{far}{Target} of the link.\n\\end{document}\n";

// A screen point within the link's words on the page shown: 1.5 inches
// in, a tenth of an inch below the top margin.
struct ScreenPoint {
    int x, y;
};
ScreenPoint point_on_link(const PagesShown& page) {
    const double pixels_per_inch = (page.page_x1 - page.page_x0) / 8.5;
    return {page.pane_x + page.page_x0 + static_cast<int>(1.5 * pixels_per_inch),
            page.pane_y + page.page_y0 + static_cast<int>(1.1 * pixels_per_inch)};
}

// Ctrl+click there, and the page shown becomes the target's, the third.
bool control_click_follows(AuthorSession& author, ScreenPoint at) {
    author.input().hold(kControl, true);
    author.input().click(at.x, at.y);
    author.input().hold(kControl, false);
    return author.paints().wait(60000, [&] { return author.paints().pages().back().first_page == 2; });
}

// An edit drops the pages after the one shown until the engine typesets
// them again (in idle time, once the author stops typing): a Ctrl+click
// on a link to a page not typeset again yet has the engine typeset on
// until the target is there, and then follows it.
TEST(ScrivlaLinks, ControlClickFollowsALinkAndAClickEditsIt) {
    const std::string source = std::string(std::getenv("PELLIX_TEST_ROOT")) + "/linked.tex";
    Write_File(source, kLinked);
    AuthorSession author(kScrivla, source);
    ASSERT_TRUE(author.ok()) << author.why();
    ASSERT_TRUE(author.focus_page());
    author.paints().read();
    const PagesShown page = author.paints().pages().back();
    ASSERT_EQ(page.first_page, 0);
    const ScreenPoint link = point_on_link(page);

    // A plain click edits: the caret goes into the link's text, whose
    // first letter a key then precedes in the source.
    author.input().click(link.x, link.y);
    author.keys({"Home", "z"});
    const std::string typed = std::string(kLinked).replace(std::string(kLinked).find("FOLLOW"), 0, "z");
    EXPECT_EQ(author.saved_text(typed), typed);
    author.paints().read();
    EXPECT_EQ(author.paints().pages().back().first_page, 0) << "a plain click followed the link";

    EXPECT_TRUE(control_click_follows(author, link)) << pellix::testing::Recent_Messages(60);
}

// A Ctrl+click soon after a click at the same place comes from the
// toolkit as a double click, without its press: it follows the link all
// the same.
TEST(ScrivlaLinks, AControlClickRightAfterAClickThereFollowsTheLink) {
    const std::string source = std::string(std::getenv("PELLIX_TEST_ROOT")) + "/linked.tex";
    Write_File(source, kLinked);
    AuthorSession author(kScrivla, source);
    ASSERT_TRUE(author.ok()) << author.why();
    ASSERT_TRUE(author.focus_page());
    author.paints().read();
    const ScreenPoint link = point_on_link(author.paints().pages().back());
    author.input().click(link.x, link.y);
    EXPECT_TRUE(control_click_follows(author, link)) << pellix::testing::Recent_Messages(60);
}

}  // namespace
