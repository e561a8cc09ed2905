// A click on the page places the caret where it lands, however soon it
// follows what came before: while the engine typesets the page a key just
// edited, and at the same place as the click before it (which the toolkit
// hands over as a double click, in place of the press).
#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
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

// Two large lines at the top of a US Letter page with inch margins.
const std::string kHead =
    "\\documentclass{article}\n\\usepackage[letterpaper,margin=1in,noheadfoot]{geometry}\n"
    "\\pagestyle{empty}\n\\begin{document}\n\\raggedright\\Huge\n";
const std::string kTail = "\\end{document}\n";
std::string lines(const std::string& first, const std::string& second) {
    return "\\noindent " + first + "First line\n\n\\noindent " + second + "Second line\n";
}
// Keeps the engine at work for a while each time the page is typeset.
const std::string kSlowPage = "\\count255=0 \\loop\\advance\\count255 by 1 \\ifnum\\count255<400000 \\repeat\n";

// The program on the source, and the screen places of the two lines,
// within their words.
struct TwoLines {
    explicit TwoLines(const std::string& text) : source(test_root() + "/clicks.tex") {
        Write_File(source, text);
        author.emplace(kScrivla, source);
        if (!author->ok() || !author->focus_page()) return;
        author->paints().read();
        const PagesShown page = author->paints().pages().back();
        const double pixels_per_inch = (page.page_x1 - page.page_x0) / 8.5;
        x = page.pane_x + page.page_x0 + static_cast<int>(1.5 * pixels_per_inch);
        first_y = page.pane_y + page.page_y0 + static_cast<int>(1.15 * pixels_per_inch);
        second_y = page.pane_y + page.page_y0 + static_cast<int>(1.5 * pixels_per_inch);
    }
    bool ok() const { return x > 0; }
    std::string source;
    std::optional<AuthorSession> author;
    int x = 0, first_y = 0, second_y = 0;
};

TEST(ScrivlaClicks, AClickWhileThePageTypedOnIsTypesetPlacesTheCaret) {
    TwoLines page(kHead + lines("", "") + kSlowPage + kTail);
    ASSERT_TRUE(page.ok()) << page.author->why();
    AuthorSession& author = *page.author;
    author.input().click(page.x, page.first_y);
    author.keys({"Home"});
    const size_t runs = author.paints().engine().size();
    author.input().type("z");
    // The click comes once the engine typesets the page the key edited.
    ASSERT_TRUE(author.paints().wait(
        60000, [&] { return author.paints().engine_running() || author.paints().engine().size() > runs; }));
    author.input().click(page.x, page.second_y);
    author.keys({"Home"});
    author.input().type("y");
    const std::string expected = kHead + lines("z", "y") + kSlowPage + kTail;
    EXPECT_EQ(author.saved_text(expected), expected) << pellix::testing::Recent_Messages(60);
}

TEST(ScrivlaClicks, AClickSoonAfterAnotherAtTheSamePlacePlacesTheCaret) {
    TwoLines page(kHead + lines("", "") + kTail);
    ASSERT_TRUE(page.ok()) << page.author->why();
    AuthorSession& author = *page.author;
    author.input().click(page.x, page.second_y);
    author.keys({"Up"});
    author.input().click(page.x, page.second_y);
    author.keys({"Home"});
    author.input().type("y");
    const std::string expected = kHead + lines("", "y") + kTail;
    EXPECT_EQ(author.saved_text(expected), expected) << pellix::testing::Recent_Messages(60);
}

}  // namespace
