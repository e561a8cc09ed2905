// Ctrl+Q, File > Exit, pressed on the page of the program itself through
// XTest, ends the program: a test in the program's own process could not
// see that.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "lokadis/lokadis.h"
#include "platform/process.h"
#include "tests/gtest_main/case_world.h"
#include "tests/program_kit/author_session.h"
#include "build_paths.h"

namespace {

const bool kOwnWorlds = pellix::testing::GiveEachCaseItsOwnWorld(LKDDetach);

TEST(SevokKeys, ControlQEndsTheProgram) {
    const std::string folder = std::getenv("HOME");
    Write_File(folder + "/one.tex", "One page.\n\\bye\n");
    const auto tex = Typeset_In(folder, "tex", "one");
    ASSERT_EQ(tex.exit_code, 0) << tex.output;
    AuthorSession viewer(std::string(PELLIX_BINARY_DIR) + "/apps/sevok/sevok", folder + "/one.dvi");
    ASSERT_TRUE(viewer.ok()) << viewer.why();
    ASSERT_TRUE(viewer.focus_page());
    EXPECT_EQ(viewer.exit_by_key(), std::optional<int>(0)) << "still running";
}

}  // namespace
