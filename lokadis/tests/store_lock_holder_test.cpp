// A program stopped (Ctrl+Z, SIGSTOP) while it holds the store's lock lets
// it go only when someone continues it: the programs started meanwhile,
// and those already waiting when it stopped, wait for it a little, then
// answer from the files (the INI files, the databases, the disk) in a
// store of their own, and say so; a program that leaves is not held up.
#include "helper_processes.h"
#include "lokadis/lokadis.h"
#include "store_setup.h"

#include "build_paths.h"
#include "tests/lock_watch/lock_watch.h"

#include <csignal>
#include <gtest/gtest.h>
#include <string>
#include <sys/stat.h>

using namespace lokadis::testing;

namespace {

const char kHeldStoreLock[] = "Pellix TeX 9 Cache Mutex";

const char kIni[] =
    "[common]\n"
    "TEXMF={$SELFAUTOPARENT/tree}\n"
    "[LKD]\n"
    "ls-R=$TEXMF\n"
    "tfm=$TEXMF/fonts/tfm//+.tfm\n";

// The installation's tree with cmr10.tfm, the store built, and a helper
// holding the store's lock (running).
class StoppedLockHolder : public ::testing::Test {
protected:
    void SetUp() override {
        for (const char* folder : {"", "/tree", "/tree/fonts", "/tree/fonts/tfm"})
            mkdir((root_ + folder).c_str(), 0700);
        write_file(root_ + "/tree/ls-R", "% ls-R -- the tree's database\n./fonts/tfm:\ncmr10.tfm\n");
        write_file(root_ + "/tree/fonts/tfm/cmr10.tfm", "x");
        set_up_store(kIni);
        holder_ = start_helper({"post-then-hold", "1", "1"});
        ASSERT_TRUE(holder_);
        ASSERT_EQ(read_line(*holder_), "holding\n");
    }

    void TearDown() override {
        // A program that leaves meanwhile is not held up either.
        LKDDetach();
        if (holder_) {
            holder_->kill();
            holder_->wait();
        }
    }

    void expect_answered_from_the_files(const std::string& output) {
        EXPECT_NE(output.find(root_ + "/tree/fonts/tfm/cmr10.tfm\n"), std::string::npos) << output;
        EXPECT_NE(output.find("a stopped process holds the shared store's lock"), std::string::npos) << output;
    }

    const std::string root_ = test_root() + "/installation";
    std::optional<pellix::platform::Process> holder_;
};

TEST_F(StoppedLockHolder, TheNextLookupIsAnsweredFromTheFiles) {
    ASSERT_EQ(kill(holder_->pid(), SIGSTOP), 0);
    auto found = run_lkdtool({"find", "tfm", "cmr10"});
    EXPECT_EQ(found.exit_code, 0) << found.output;
    expect_answered_from_the_files(found.output);
}

TEST_F(StoppedLockHolder, ALookupWaitingBeforeTheHolderStopsIsAnsweredFromTheFiles) {
    pellix::platform::ProcessOptions options;
    options.capture_output = true;
    auto waiter = pellix::platform::Process::start({LKD_TOOL, "find", "tfm", "cmr10"}, options);
    ASSERT_TRUE(waiter);
    // The lookup waits for the lock while the holder still runs.
    const bool waiting = pellix::testing::Wait_For_Named_Lock_Waiters(kHeldStoreLock, 1);
    ASSERT_EQ(kill(holder_->pid(), SIGSTOP), 0);
    ASSERT_TRUE(waiting) << "the lookup never waited for the lock";
    // Holding it for good: a waiter still there after a minute waits on it.
    const std::optional<int> ended = waiter->wait_for(std::chrono::minutes(1));
    if (!ended) {
        waiter->kill();
        waiter->wait();
    }
    ASSERT_TRUE(ended) << "the waiter still waits for the stopped holder";
    EXPECT_EQ(*ended, 0);
    expect_answered_from_the_files(waiter->read_all_output());
}

}  // namespace
