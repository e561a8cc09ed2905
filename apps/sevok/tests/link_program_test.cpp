// Sevok follows the links of a LaTeX document made with hyperref when the
// user clicks on them (left button, through XTest): a link to a section
// shows the section's page, and a link to another DVI file ("file:b.dvi")
// opens that file from the folder of the document that names it, not
// from the folder Sevok was started in. A link to a web page is asked
// about first, in a box that names Sevok.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "lokadis/lokadis.h"
#include "platform/process.h"
#include "tests/gtest_main/case_world.h"
#include "tests/program_kit/author_session.h"
#include "tests/program_kit/desktop.h"
#include "tests/program_kit/program_kit.h"
#include "build_paths.h"

namespace {

using pellix::testing::Desktop;
using pellix::testing::Wait_Until;

const bool kOwnWorlds = pellix::testing::GiveEachCaseItsOwnWorld(LKDDetach);

// A small page (4in by 3in, margins of a quarter inch) whose first two
// lines are links in \Huge letters: to the section on page 2, then to
// b.dvi beside it, then to a web page.
const char* kLinks =
    "\\documentclass{article}\n"
    "\\usepackage[paperwidth=4in,paperheight=3in,margin=0.25in]{geometry}\n"
    "\\usepackage{hyperref}\n"
    "\\pagestyle{empty}\n"
    "\\begin{document}\n"
    "\\noindent\\Huge\\hyperref[sec:far]{Jumping~far}\\par\n"
    "\\noindent\\href{file:b.dvi}{Other~file}\\par\n"
    "\\noindent\\href{http://example.invalid/}{Web~page}\\par\n"
    "\\newpage\n"
    "\\section{Far}\\label{sec:far}\n"
    "Far text.\n"
    "\\end{document}\n";

void latex(const std::string& folder, const std::string& name, int runs) {
    const auto made = Typeset_In(folder, "latex", name, runs);
    ASSERT_EQ(made.exit_code, 0) << made.output;
}

// a.dvi and b.dvi in a folder of their own; a.dvi's path.
std::string linked_documents() {
    const std::string folder = std::string(std::getenv("PELLIX_TEST_ROOT")) + "/docs";
    std::filesystem::create_directories(folder);
    Write_File(folder + "/a.tex", kLinks);
    Write_File(folder + "/b.tex", "\\documentclass{article}\\begin{document}The other file.\\end{document}\n");
    latex(folder, "a", 2);  // the second run knows the label
    latex(folder, "b", 1);
    return folder + "/a.dvi";
}

// A left click on the page shown at a point given in points from the
// page's top left corner (the page is 288 by 216 points).
void click_on_page(AuthorSession& viewer, double x_pt, double y_pt) {
    const PagesShown& shown = viewer.paints().pages().back();
    const double across = (shown.page_x1 - shown.page_x0) / 288.0, down = (shown.page_y1 - shown.page_y0) / 216.0;
    viewer.input().click(shown.pane_x + shown.page_x0 + static_cast<int>(x_pt * across),
                         shown.pane_y + shown.page_y0 + static_cast<int>(y_pt * down));
}

// The first line's baseline lies some 35pt below the page's top, the
// second's 30pt lower; a click 8pt above a baseline, 40pt into the line,
// is on the link's letters.
constexpr double kLineX = 58, kFirstLineY = 27, kSecondLineY = 57, kThirdLineY = 87;

TEST(SevokLinks, AClickOnALinkGoesToItsSectionOrOpensTheFileBesideTheDocument) {
    const std::string document = linked_documents();
    const std::string folder = document.substr(0, document.rfind('/'));
    // Sevok's working folder is the test's root, not the documents'.
    AuthorSession viewer(std::string(PELLIX_BINARY_DIR) + "/apps/sevok/sevok", document);
    ASSERT_TRUE(viewer.ok()) << viewer.why();
    ASSERT_EQ(viewer.paints().pages().back().first_page, 0);

    click_on_page(viewer, kLineX, kFirstLineY);
    EXPECT_TRUE(viewer.paints().wait(120000, [&] { return viewer.paints().pages().back().first_page == 1; }))
        << "the link to the section did not show its page";

    viewer.input().key("Home");
    ASSERT_TRUE(viewer.paints().wait(120000, [&] { return viewer.paints().pages().back().first_page == 0; }));
    click_on_page(viewer, kLineX, kSecondLineY);
    EXPECT_TRUE(Wait_Until([&] { return !Desktop::Window_Of(viewer.pid(), folder + "/b\\.dvi$").empty(); }))
        << "b.dvi beside the document is not shown";
}

TEST(SevokLinks, TheQuestionBeforeAWebPageNamesSevok) {
    AuthorSession viewer(std::string(PELLIX_BINARY_DIR) + "/apps/sevok/sevok", linked_documents());
    ASSERT_TRUE(viewer.ok()) << viewer.why();
    click_on_page(viewer, kLineX, kThirdLineY);
    EXPECT_TRUE(Wait_Until([&] { return !Desktop::Window_Of(viewer.pid(), "^Sevok - Link$").empty(); }))
        << "no question titled for Sevok";
    EXPECT_TRUE(Desktop::Window_Of(viewer.pid(), "Scrivla").empty());
}

}  // namespace
