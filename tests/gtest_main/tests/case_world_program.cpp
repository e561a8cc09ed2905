// A test program whose cases each get a world of their own: the second
// case looks for what the first left behind. Run whole by gtest_main_tests.
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <string>

#include <gtest/gtest.h>

#include "tests/gtest_main/case_world.h"

namespace {

// Counts the calls of the leave hook. It runs before each case, the first included, so the first
// case sees 1 and the second 2.
int leaves = 0;
void count_leave() { ++leaves; }

const bool kOwnWorlds = pellix::testing::GiveEachCaseItsOwnWorld(count_leave);

// Globals carry these values from the first case to the second: a new world resets files,
// environment and working folder, not the program's memory.
std::string first_root;
std::string start_folder;

std::string variable(const char* name) {
    const char* value = std::getenv(name);
    return value ? value : "";
}

TEST(CaseWorld, FirstCaseLeavesTraces) {
    EXPECT_EQ(leaves, 1);
    first_root = variable("PELLIX_TEST_ROOT");
    std::ofstream(variable("HOME") + "/trace") << "left\n";
    setenv("LEFT_BY_THE_FIRST_CASE", "1", 1);
    setenv("XDG_CONFIG_HOME", "/nowhere", 1);
    char folder[4096];
    ASSERT_NE(getcwd(folder, sizeof folder), nullptr);
    start_folder = folder;
    // Moves away from the start folder so that the second case can tell whether it was brought
    // back.
    ASSERT_EQ(chdir("/"), 0);
}

TEST(CaseWorld, SecondCaseFindsNone) {
    // Empty when the first case did not run earlier in this same process.
    ASSERT_FALSE(first_root.empty()) << "run the program whole";
    EXPECT_EQ(leaves, 2);
    const std::string root = variable("PELLIX_TEST_ROOT");
    EXPECT_NE(root, first_root);
    // Cutting each root at its last slash drops the case's own folder name and leaves the common
    // parent.
    EXPECT_EQ(root.substr(0, root.find_last_of('/')), first_root.substr(0, first_root.find_last_of('/')))
        << "both lie in the program's root";
    EXPECT_EQ(variable("HOME"), root + "/home");
    EXPECT_EQ(variable("XDG_CONFIG_HOME"), root + "/config");
    EXPECT_EQ(variable("PELLIX_RUNTIME_DIR"), root + "/run/pellix");
    EXPECT_EQ(std::getenv("LEFT_BY_THE_FIRST_CASE"), nullptr);
    struct stat st;
    // The trace file was written under the first case's HOME, so stat must fail under the new one.
    EXPECT_NE(stat((variable("HOME") + "/trace").c_str(), &st), 0);
    ASSERT_EQ(stat(variable("XDG_RUNTIME_DIR").c_str(), &st), 0);
    // The mask drops the file type bits and leaves the permissions, here owner only.
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    char folder[4096];
    ASSERT_NE(getcwd(folder, sizeof folder), nullptr);
    EXPECT_EQ(std::string(folder), start_folder);
}

}  // namespace
