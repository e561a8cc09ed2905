// Ctrl+Q, File > Exit, pressed in the source view of the program itself
// through XTest, ends the program: a test in the program's own process
// could not see that. With an edit not saved it asks first, as editors do,
// and the answer, given by its key in the real box, decides.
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

using pellix::testing::kAlt;
using pellix::testing::kControl;
using pellix::testing::kNoModifier;
using pellix::testing::Wait_Until;

const bool kOwnWorlds = pellix::testing::GiveEachCaseItsOwnWorld(LKDDetach);

const std::string kScrivla = std::string(PELLIX_BINARY_DIR) + "/shell/scrivla";
const char* const kPage = "\\documentclass{article}\n\\begin{document}\nA page.\n\\end{document}\n";
const char* const kEdited = "\\documentclass{article}\n\\begin{document}\nxA page.\n\\end{document}\n";

std::string letter() {
    const std::string source = std::string(std::getenv("PELLIX_TEST_ROOT")) + "/letter.tex";
    Write_File(source, kPage);
    return source;
}

TEST(ScrivlaKeys, ControlQEndsTheProgram) {
    const std::string source = letter();
    AuthorSession author(kScrivla, source);
    ASSERT_TRUE(author.ok()) << author.why();
    ASSERT_TRUE(author.focus_source());
    EXPECT_EQ(author.exit_by_key(), std::optional<int>(0)) << "still running";
    EXPECT_EQ(Read_File(source), kPage);
}

struct ExitAnswer {
    const char* name;
    const char* keysym;  // the answer's key in the box
    unsigned modifiers;
    bool cancels;  // the program stays, with the edit: a second Ctrl+Q asks again
    const char* file;  // the file once the program ended (No is the second answer)
    // The user turns to another program while the box waits: leaving the
    // program saves its sources, but not the ones the box asks about, or No
    // would find the edit already written.
    bool leaves_first = false;
};

class ExitWithAnEdit : public ::testing::TestWithParam<ExitAnswer> {};

TEST_P(ExitWithAnEdit, AsksAndDoesWhatTheAnswerSays) {
    const ExitAnswer& answer = GetParam();
    const std::string source = letter();
    AuthorSession author(kScrivla, source);
    ASSERT_TRUE(author.ok()) << author.why();
    ASSERT_TRUE(author.focus_source());
    author.source_caret(2, 0);
    author.keys({"x"});
    const int windows = author.input().viewable_top_windows();
    // Ctrl+Q, and the box that asks opens, taking the keyboard.
    const auto asks = [&] {
        author.input().key("q", kControl);
        return Wait_Until([&] { return author.input().viewable_top_windows() > windows; }) &&
               author.input().focus_top_window();
    };
    ASSERT_TRUE(asks()) << "Ctrl+Q with an edit asked nothing: " << windows << " windows, now "
                        << author.input().viewable_top_windows() << "\n" << pellix::testing::Recent_Messages(40);
    if (answer.leaves_first) {
        const std::string left = "INFO: The window is now inactive";
        const int before = pellix::testing::Count_Posted(left);
        const unsigned long other = author.input().focus_other_window();
        const bool noticed = Wait_Until([&] {
            if (pellix::testing::Count_Posted(left) > before) return true;
            author.input().keep_focus(other);
            return false;
        });
        author.input().close_window(other);
        ASSERT_TRUE(noticed) << "the program never saw the focus go\n" << pellix::testing::Recent_Messages(40);
        ASSERT_TRUE(author.input().focus_top_window());
    }
    author.input().key(answer.keysym, answer.modifiers);
    if (answer.cancels) {
        ASSERT_TRUE(Wait_Until([&] { return author.input().viewable_top_windows() == windows; }));
        ASSERT_TRUE(asks()) << "Cancel ended the program";
        author.input().key("n", kAlt);
    }
    EXPECT_EQ(author.ended(), std::optional<int>(0)) << "still running";
    EXPECT_EQ(Read_File(source), answer.file);
}

INSTANTIATE_TEST_SUITE_P(Answers, ExitWithAnEdit,
                         ::testing::Values(ExitAnswer{"YesByReturn", "Return", kNoModifier, false, kEdited},
                                           ExitAnswer{"NoByAltN", "n", kAlt, false, kPage},
                                           ExitAnswer{"CancelByEscape", "Escape", kNoModifier, true, kPage},
                                           ExitAnswer{"NoAfterTurningToAnotherProgram", "n", kAlt, false, kPage, true}),
                         [](const ::testing::TestParamInfo<ExitAnswer>& info) { return info.param.name; });

}  // namespace
