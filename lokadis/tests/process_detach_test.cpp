// LKDDetach: the process leaves the store as its end would, and the next
// call meets the library as a new process does.
#include "helper_processes.h"
#include "lokadis/lokadis.h"
#include "store_setup.h"

#include <cstdlib>
#include <gtest/gtest.h>
#include <string>
#include <sys/stat.h>

using namespace lokadis::testing;

namespace {

TEST(ProcessDetach, TheNextCallAttachesFromTheEnvironmentAsItIsThen) {
    set_up_store("[common]\nWho=first\n");
    EXPECT_STREQ(LKDValue("common", "Who"), "first");
    LKDReady("Renamed");
    ASSERT_EQ(LKDMessage(nullptr, ": before", LKD_KIND_PLAIN), 1);
    EXPECT_EQ(newest_message(), "Renamed: before");

    LKDDetach();
    const std::string elsewhere = test_root() + "/elsewhere";
    mkdir(elsewhere.c_str(), 0700);
    mkdir((elsewhere + "/run").c_str(), 0700);
    write_file(elsewhere + "/TEXMF.INI", "[common]\nWho=second\n");
    setenv("PELLIX_RUNTIME_DIR", (elsewhere + "/run").c_str(), 1);
    setenv("PELLIX_TEXMF_INI", (elsewhere + "/TEXMF.INI").c_str(), 1);

    EXPECT_STREQ(LKDValue("common", "Who"), "second") << "a new store over the INI named now";
    EXPECT_STREQ(LKDINIFile(0), (elsewhere + "/TEXMF.INI").c_str());
    EXPECT_FALSE(recent_message_holds(": before"));
    ASSERT_EQ(LKDMessage(nullptr, ": after", LKD_KIND_PLAIN), 1);
    EXPECT_EQ(newest_message(), "lokadis_tests: after") << "the name LKDReady gave is gone";
}

// The store stays for the other processes, with what was posted; this
// process's windows are no longer found in it.
TEST(ProcessDetach, TheStoreStaysWithoutThisProcesssWindows) {
    set_up_store("[common]\n");
    auto other = start_helper({"register", "Other"});
    ASSERT_TRUE(other);
    ASSERT_NE(read_line(*other), "");
    ASSERT_EQ(RegisterFrame("Detaching-0", LKDWindowHandle(1)), 1);
    ASSERT_EQ(FindFrame("Detaching-0"), LKDWindowHandle(1));
    ASSERT_EQ(LKDMessage("Detaching: ", "posted before", LKD_KIND_PLAIN), 1);

    LKDDetach();
    EXPECT_EQ(FindFrame("Detaching-0"), 0u);
    EXPECT_TRUE(recent_message_holds("Detaching: posted before"));
    EXPECT_NE(FindFrame("Other"), 0u);
    other->kill();
    other->wait();
}

}  // namespace
