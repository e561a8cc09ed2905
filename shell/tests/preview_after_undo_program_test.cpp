// The page after typing into a formula on it and the Undos that take the
// typing back, keys through XTest: the math toolbar comes with the formula
// and goes when the caret leaves it, the engine typesets meanwhile, and
// at the end the pane shows the document's page, not an empty grey pane
// (the caret had followed onto a page the engine was still making, which
// the Undos took away; only scrolling brought the page back).
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include "lokadis/lokadis.h"
#include "tests/gtest_main/case_world.h"
#include "tests/program_kit/author_session.h"
#include "tests/program_kit/program_kit.h"
#include "build_paths.h"

namespace {

const std::string kScrivla = std::string(PELLIX_BINARY_DIR) + "/shell/scrivla";
const bool kOwnWorlds = pellix::testing::GiveEachCaseItsOwnWorld(LKDDetach);

// The pixels of the page's white in a rectangle of the screen.
int white_pixels(int x, int y, int width, int height) {
    Display* display = XOpenDisplay(nullptr);
    if (!display) return -1;
    int white = 0;
    if (XImage* image = XGetImage(display, DefaultRootWindow(display), x, y, static_cast<unsigned>(width),
                                  static_cast<unsigned>(height), AllPlanes, ZPixmap)) {
        for (int row = 0; row < height; ++row)
            for (int column = 0; column < width; ++column)
                if ((XGetPixel(image, column, row) & 0xFFFFFF) == 0xFFFFFF) ++white;
        XDestroyImage(image);
    }
    XCloseDisplay(display);
    return white;
}

TEST(PreviewAfterUndo, ThePaneShowsThePageAfterTypingInAFormulaIsUndone) {
    const std::string source = std::string(std::getenv("PELLIX_TEST_ROOT")) + "/formula.tex";
    Write_File(source, "\\documentclass{article}\n\\begin{document}\nText before $x+y$ and after.\n\\end{document}\n");
    AuthorSession author(kScrivla, source);
    ASSERT_TRUE(author.ok()) << author.why();
    ASSERT_TRUE(author.focus_source());
    author.source_caret(2, 14);  // after the formula's x
    author.keys({"F4"});         // the page's caret there
    ASSERT_TRUE(author.focus_page());
    PaintLog& paints = author.paints();
    const std::string page_before = paints.pages().back().hash;
    author.keys({"Left", "Right"});
    const int64_t typed = pellix::testing::Monotonic_Ns();
    author.input().type("zw");
    author.keys({"End", "C-z", "C-z", "C-z", "C-z"});

    // Once the engine has typeset what the Undos left, the pane shows the
    // document's one page as it was before the typing.
    const auto page_shown = [&] {
        if (paints.engine_running() || paints.engine().empty() || paints.engine().back().start < typed)
            return false;
        const PagesShown& last = paints.pages().back();
        return last.at > paints.engine().back().end && last.first_page == 0 && last.hash == page_before;
    };
    EXPECT_TRUE(paints.wait(120000, page_shown))
        << "the pane's first page is " << paints.pages().back().first_page << " of the document's one";
    const PagesShown& last = paints.pages().back();
    EXPECT_GT(white_pixels(last.pane_x, last.pane_y, last.pane_w, last.pane_h), last.pane_w * last.pane_h / 4)
        << "the pane on the screen shows no page";
}

}  // namespace
