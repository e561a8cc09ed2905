// Sevok's Find as its user meets it, keys through XTest: a search from the
// last page goes round to the first, and text that is on no page is said
// so in a box, not only in the messages window. The box offers the text
// searched last, and a match never brings the editor up over the viewer.
// F3 and Shift+F3 find the next and the previous match without the box.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <string>

#include "lokadis/lokadis.h"
#include "platform/process.h"
#include "tests/gtest_main/case_world.h"
#include "tests/program_kit/author_session.h"
#include "tests/program_kit/desktop.h"
#include "tests/program_kit/message_ring.h"
#include "tests/program_kit/program_kit.h"
#include "build_paths.h"

namespace {

using pellix::testing::Desktop;
using pellix::testing::Wait_Until;

const bool kOwnWorlds = pellix::testing::GiveEachCaseItsOwnWorld(LKDDetach);

// Three pages of plain TeX, "word" on the first only; the DVI's path.
std::string three_pages() {
    const std::string folder = std::getenv("HOME");
    Write_File(folder + "/three.tex", "Alpha word here.\n\\vfil\\eject\nBeta text.\n\\vfil\\eject\nGamma text.\n\\bye\n");
    const auto tex = Typeset_In(folder, "tex", "three");
    EXPECT_EQ(tex.exit_code, 0) << tex.output;
    return folder + "/three.dvi";
}

bool first_page_shown(AuthorSession& viewer, int page) {
    return viewer.paints().wait(120000, [&] { return viewer.paints().pages().back().first_page == page; });
}

// Ctrl+F, then `text` typed into the box (none: the box's own text) and
// Return.
void find(AuthorSession& viewer, const std::string& text) {
    viewer.input().key("f", pellix::testing::kControl);
    ASSERT_TRUE(Wait_Until([&] { return !Desktop::Window_Of(viewer.pid(), "^Find$").empty(); }))
        << "no Find dialog";
    if (!text.empty()) viewer.input().type(text);
    viewer.input().key("Return");
}

TEST(SevokFind, GoesRoundToTheFirstPageAndSaysWhenNothingIsFound) {
    AuthorSession viewer(std::string(PELLIX_BINARY_DIR) + "/apps/sevok/sevok", three_pages());
    ASSERT_TRUE(viewer.ok()) << viewer.why();
    ASSERT_TRUE(viewer.focus_page());
    viewer.keys({"End"});
    ASSERT_TRUE(first_page_shown(viewer, 2));

    find(viewer, "word");
    EXPECT_TRUE(first_page_shown(viewer, 0)) << "the search did not go round";

    find(viewer, "absent");
    std::string box;
    EXPECT_TRUE(Wait_Until([&] {
        box = Desktop::Window_Of(viewer.pid(), "^Search$");
        return !box.empty();
    })) << "nothing told the user";
    viewer.input().key("Return");
    EXPECT_TRUE(Wait_Until([&] { return Desktop::Window_Of(viewer.pid(), "^Search$").empty(); }));
}

// "word" on the first and last of three pages, with source specials: a
// click would hand a character's source line to the editor.
std::string three_pages_with_sources() {
    const std::string folder = std::getenv("HOME");
    Write_File(folder + "/sources.tex", "Alpha word here.\n\\vfil\\eject\nBeta text.\n\\vfil\\eject\nGamma word.\n\\bye\n");
    pellix::platform::ProcessOptions options;
    options.working_dir = folder;
    const auto tex = pellix::platform::run_command({"tex", "-interaction=nonstopmode", "-src-specials", "sources.tex"},
                                                   std::chrono::seconds(120), options);
    EXPECT_EQ(tex.exit_code, 0) << tex.output;
    return folder + "/sources.dvi";
}

// Goes to the middle page by its keys, from the last.
bool on_the_middle_page(AuthorSession& viewer) {
    if (!viewer.focus_page()) return false;
    viewer.keys({"End"});
    if (!first_page_shown(viewer, 2)) return false;
    viewer.keys({"BackSpace"});
    return first_page_shown(viewer, 1);
}

TEST(SevokFind, TheBoxOffersTheLastTextAndTheEditorStaysAway) {
    AuthorSession viewer(std::string(PELLIX_BINARY_DIR) + "/apps/sevok/sevok", three_pages_with_sources());
    ASSERT_TRUE(viewer.ok()) << viewer.why();
    ASSERT_TRUE(on_the_middle_page(viewer));

    find(viewer, "word");
    ASSERT_TRUE(first_page_shown(viewer, 2));
    find(viewer, "");
    EXPECT_TRUE(first_page_shown(viewer, 0)) << "the box did not offer the text searched last";
    find(viewer, "Beta");
    EXPECT_TRUE(first_page_shown(viewer, 1)) << "the text typed did not take the offered text's place";
    // Each key was handled after the one before it: the matches are done.
    EXPECT_FALSE(pellix::testing::Posted("Inverse search to")) << pellix::testing::Recent_Messages(40);
}

// F3 with nothing searched yet asks for the text; then F3 goes on to the
// next match, round the document, and Shift+F3 back to the one before.
TEST(SevokFind, F3FindsTheNextMatchAndShiftF3ThePreviousOne) {
    AuthorSession viewer(std::string(PELLIX_BINARY_DIR) + "/apps/sevok/sevok", three_pages_with_sources());
    ASSERT_TRUE(viewer.ok()) << viewer.why();
    ASSERT_TRUE(on_the_middle_page(viewer));

    viewer.keys({"F3"});
    ASSERT_TRUE(Wait_Until([&] { return !Desktop::Window_Of(viewer.pid(), "^Find$").empty(); }))
        << "F3 with nothing searched did not ask for the text";
    viewer.input().type("word");
    viewer.input().key("Return");
    ASSERT_TRUE(first_page_shown(viewer, 2));

    struct Step {
        unsigned modifiers;
        int page;  // the match's page
    };
    const Step steps[] = {{pellix::testing::kNoModifier, 0}, {pellix::testing::kShift, 2},
                          {pellix::testing::kShift, 0}, {pellix::testing::kNoModifier, 2}};
    for (const Step& step : steps) {
        SCOPED_TRACE(step.modifiers == pellix::testing::kShift ? "Shift+F3" : "F3");
        viewer.input().key("F3", step.modifiers);
        EXPECT_TRUE(first_page_shown(viewer, step.page)) << pellix::testing::Recent_Messages(30);
        EXPECT_TRUE(Desktop::Window_Of(viewer.pid(), "^Find$").empty()) << "F3 asked again";
    }
}

}  // namespace
