// Ctrl+Q, File > Exit, pressed in the source view of the program itself
// through XTest, ends the program: a test in the program's own process
// could not see that.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "lokadis/lokadis.h"
#include "tests/gtest_main/case_world.h"
#include "tests/program_kit/author_session.h"
#include "build_paths.h"

namespace {

const bool kOwnWorlds = pellix::testing::GiveEachCaseItsOwnWorld(LKDDetach);

TEST(ScrivlaKeys, ControlQEndsTheProgram) {
    const std::string source = std::string(std::getenv("PELLIX_TEST_ROOT")) + "/letter.tex";
    Write_File(source, "\\documentclass{article}\n\\begin{document}\nA page.\n\\end{document}\n");
    AuthorSession author(std::string(PELLIX_BINARY_DIR) + "/shell/scrivla", source);
    ASSERT_TRUE(author.ok()) << author.why();
    ASSERT_TRUE(author.focus_source());
    EXPECT_EQ(author.exit_by_key(), std::optional<int>(0)) << "still running";
}

}  // namespace
