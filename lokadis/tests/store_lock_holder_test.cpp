// A program stopped (Ctrl+Z, SIGSTOP) while it holds the store's lock lets
// it go only when someone continues it: the programs started meanwhile
// wait for it a little, then answer from the files (the INI files, the
// databases, the disk) in a store of their own, and say so; a program
// that leaves is not held up.
#include "helper_processes.h"
#include "lokadis/lokadis.h"
#include "store_setup.h"

#include <csignal>
#include <gtest/gtest.h>
#include <string>
#include <sys/stat.h>

using namespace lokadis::testing;

namespace {

const char kIni[] =
    "[common]\n"
    "TEXMF={$SELFAUTOPARENT/tree}\n"
    "[LKD]\n"
    "ls-R=$TEXMF\n"
    "tfm=$TEXMF/fonts/tfm//+.tfm\n";

TEST(StoppedLockHolder, TheNextLookupIsAnsweredFromTheFiles) {
    const std::string root = test_root() + "/installation";
    for (const char* folder : {"", "/tree", "/tree/fonts", "/tree/fonts/tfm"})
        mkdir((root + folder).c_str(), 0700);
    write_file(root + "/tree/ls-R", "% ls-R -- the tree's database\n./fonts/tfm:\ncmr10.tfm\n");
    write_file(root + "/tree/fonts/tfm/cmr10.tfm", "x");
    set_up_store(kIni);

    auto holder = start_helper({"post-then-hold", "1", "1"});
    ASSERT_TRUE(holder);
    ASSERT_EQ(read_line(*holder), "holding\n");
    ASSERT_EQ(kill(holder->pid(), SIGSTOP), 0);

    auto found = run_lkdtool({"find", "tfm", "cmr10"});
    // A program that leaves meanwhile is not held up either.
    LKDDetach();
    holder->kill();
    holder->wait();
    EXPECT_EQ(found.exit_code, 0) << found.output;
    EXPECT_NE(found.output.find(root + "/tree/fonts/tfm/cmr10.tfm\n"), std::string::npos) << found.output;
    EXPECT_NE(found.output.find("a stopped process holds the shared store's lock"), std::string::npos)
        << found.output;
}

}  // namespace
