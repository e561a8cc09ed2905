// The message store that every program of the suite shares, and that the
// messages window shows, gets only lines a user can act on: an idle
// Scrivla whose page has the keyboard blinks its caret without a line
// (twice a second they pushed the other programs' messages out), and
// typing posts none of the program's own traces.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include "lokadis/lokadis.h"
#include "tests/program_kit/author_session.h"
#include "tests/gtest_main/case_world.h"
#include "tests/program_kit/message_ring.h"
#include "tests/program_kit/program_kit.h"
#include "build_paths.h"

namespace {

const std::string kScrivla = std::string(PELLIX_BINARY_DIR) + "/shell/scrivla";
const bool kOwnWorlds = pellix::testing::GiveEachCaseItsOwnWorld(LKDDetach);

// A fingerprint of a rectangle of the screen.
class ScreenArea {
public:
    ScreenArea() : display_(XOpenDisplay(nullptr)) {}
    ~ScreenArea() {
        if (display_) XCloseDisplay(display_);
    }
    uint64_t hash(int x, int y, int width, int height) {
        XImage* image = XGetImage(display_, DefaultRootWindow(display_), x, y, static_cast<unsigned>(width),
                                  static_cast<unsigned>(height), AllPlanes, ZPixmap);
        if (!image) return 0;
        uint64_t h = 1469598103934665603ull;
        for (int row = 0; row < height; ++row)
            for (int column = 0; column < width; ++column) h = (h ^ XGetPixel(image, column, row)) * 1099511628211ull;
        XDestroyImage(image);
        return h;
    }

private:
    Display* display_;
};

TEST(IdleScrivla, TheBlinkingCaretPostsNoMessages) {
    const std::string source = std::string(std::getenv("PELLIX_TEST_ROOT")) + "/idle.tex";
    Write_File(source, "\\documentclass{article}\n\\begin{document}\nIdle words.\n\\end{document}\n");
    AuthorSession author(kScrivla, source);
    ASSERT_TRUE(author.ok()) << author.why();
    // The page's caret on a word, the page with the keyboard.
    ASSERT_TRUE(author.focus_source());
    author.source_caret(2, 3);
    author.keys({"F4"});
    ASSERT_TRUE(author.focus_page());
    const PagesShown shown = author.paints().pages().back();
    const int before = pellix::testing::Count_Posted("OnPaint");
    // The pane's pixels going back and forth between two images six times
    // with no key: the caret's blinks, three on and three off.
    ScreenArea screen;
    std::vector<uint64_t> seen{screen.hash(shown.pane_x, shown.pane_y, shown.pane_w, shown.pane_h)};
    const auto blinking = [&] {
        if (seen.size() < 8) return false;
        for (size_t i = seen.size() - 6; i < seen.size(); ++i)
            if (seen[i] != seen[i - 2]) return false;
        return true;
    };
    EXPECT_TRUE(pellix::testing::Wait_Until([&] {
        const uint64_t now = screen.hash(shown.pane_x, shown.pane_y, shown.pane_w, shown.pane_h);
        if (now != seen.back()) seen.push_back(now);
        return blinking();
    })) << "the caret did not blink";
    // A paint that composed pages (the click's) may still come in.
    EXPECT_LE(pellix::testing::Count_Posted("OnPaint") - before, 2) << pellix::testing::Recent_Messages(20);
}

TEST(ScrivlaMessages, TypingPostsNoTracesOfTheProgramsWork) {
    const std::string source = std::string(std::getenv("PELLIX_TEST_ROOT")) + "/typed.tex";
    Write_File(source, "\\documentclass{article}\n\\begin{document}\nWords.\n\\end{document}\n");
    AuthorSession author(kScrivla, source);
    ASSERT_TRUE(author.ok()) << author.why();
    ASSERT_TRUE(author.focus_source());
    author.source_caret(2, 0);
    author.keys({"x", "y"});
    ASSERT_EQ(author.saved_text("\\documentclass{article}\n\\begin{document}\nxyWords.\n\\end{document}\n"),
              "\\documentclass{article}\n\\begin{document}\nxyWords.\n\\end{document}\n");
    // The timings of each key's update step, the menu's work, and a name
    // the program no longer has.
    for (const char* trace : {"Update started at", "Update ended at", "UNTESTED", "Marlet"})
        EXPECT_EQ(pellix::testing::Count_Posted(trace), 0) << trace << "\n" << pellix::testing::Recent_Messages(60);
}

}  // namespace
