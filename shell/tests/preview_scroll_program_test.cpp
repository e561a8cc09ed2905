// Scrolling the pages of the running program with the keyboard: Page Down
// stops with the last page's bottom at the window's bottom (no empty pane
// past it), and View > First Page then shows the first page, as its label
// says.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "lokadis/lokadis.h"
#include "tests/program_kit/author_session.h"
#include "tests/gtest_main/case_world.h"
#include "tests/program_kit/program_kit.h"
#include "build_paths.h"

namespace {

const std::string kScrivla = std::string(PELLIX_BINARY_DIR) + "/shell/scrivla";
const bool kOwnWorlds = pellix::testing::GiveEachCaseItsOwnWorld(LKDDetach);

constexpr int PAGES = 6;

std::string pages_document() {
    std::string text = "\\documentclass{article}\n\\begin{document}\n";
    for (int page = 1; page <= PAGES; ++page) {
        text += "Page " + std::to_string(page) + " has a line.\n";
        if (page < PAGES) text += "\\newpage\n";
    }
    return text + "\\end{document}\n";
}

// The pane's first page is `page` and its bottom stands at the window's
// bottom, within the slide's margin.
bool page_fills_to_the_bottom(AuthorSession& author, int page) {
    return author.paints().wait(120000, [&] {
        const PagesShown& shown = author.paints().pages().back();
        return shown.first_page == page && shown.page_y1 <= shown.pane_h && shown.page_y1 >= shown.pane_h - 20;
    });
}

TEST(PreviewScrolling, PageDownStopsAtTheLastPagesBottomAndFirstPageShowsTheFirst) {
    const std::string source = std::string(std::getenv("PELLIX_TEST_ROOT")) + "/pages.tex";
    Write_File(source, pages_document());
    AuthorSession author(kScrivla, source);
    ASSERT_TRUE(author.ok()) << author.why();
    ASSERT_TRUE(author.focus_page());
    // Enough for pages three times the window's height.
    for (int i = 0; i < 10 * PAGES; ++i) author.keys({"Next"});
    const auto last_shown = [&] {
        const PagesShown& shown = author.paints().pages().back();
        return "first page " + std::to_string(shown.first_page) + ", its bottom at " + std::to_string(shown.page_y1) +
               " in a pane of " + std::to_string(shown.pane_h);
    };
    EXPECT_TRUE(page_fills_to_the_bottom(author, PAGES - 1)) << last_shown();
    // View > First Page, through the menu's keys.
    author.input().key("v", pellix::testing::kAlt);
    author.input().key("f");
    EXPECT_TRUE(page_fills_to_the_bottom(author, 0)) << last_shown();
    // The keys before the menu's were handled before it: never did the
    // last page's bottom go up into the window, leaving it empty below.
    for (const PagesShown& shown : author.paints().pages())
        EXPECT_FALSE(shown.first_page == PAGES - 1 && shown.page_y1 < shown.pane_h - 20)
            << "the last page's bottom at " << shown.page_y1 << " in a pane of " << shown.pane_h;
}

// Eight notches of the wheel scroll the lines the desktop gives a notch
// each (three), not one line a notch or less when notches come together.
TEST(PreviewScrolling, EachWheelNotchScrollsItsLines) {
    const std::string source = std::string(std::getenv("PELLIX_TEST_ROOT")) + "/wheel.tex";
    Write_File(source, pages_document());
    AuthorSession author(kScrivla, source);
    ASSERT_TRUE(author.ok()) << author.why();
    ASSERT_TRUE(author.focus_page());
    const PagesShown top = author.paints().pages().back();
    const int line_step = top.pane_h / 16 + 1;
    const int x = top.pane_x + top.pane_w / 2, y = top.pane_y + top.pane_h / 2;
    for (int notch = 0; notch < 8; ++notch) author.input().click(x, y, 5);
    // Eight notches of one line each moved the page eight line steps.
    EXPECT_TRUE(author.paints().wait(120000, [&] {
        const PagesShown& shown = author.paints().pages().back();
        return shown.first_page == 0 && top.page_y0 - shown.page_y0 >= 12 * line_step;
    })) << "the page moved " << top.page_y0 - author.paints().pages().back().page_y0 << " pixels, a line step is "
        << line_step;
}

}  // namespace
