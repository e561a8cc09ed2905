// One process's answer serves every process: a name another process
// found absent is answered without any access to the tree, until a
// forced search looks again. File accesses are watched with strace.
#include "helper_processes.h"
#include "lokadis/lokadis.h"
#include "store_setup.h"

#include <gtest/gtest.h>
#include <string>
#include <sys/stat.h>
#include "build_paths.h"

using namespace lokadis::testing;

namespace {

class CrossProcessCache : public ::testing::Test {
protected:
    void SetUp() override {
        auto probe = pellix::platform::run_command({"strace", "-o", "/dev/null", "true"});
        if (probe.exit_code != 0)
            GTEST_SKIP() << "strace cannot trace here: " << probe.output;
        root_ = test_root() + "/installation";
        for (const char* folder : {"", "/tree", "/tree/fonts", "/tree/fonts/deep"})
            mkdir((root_ + folder).c_str(), 0700);
        write_file(root_ + "/tree/fonts/deep/present.tfm", "x");
        set_up_store("[common]\n[LKD]\ntfm=$SELFAUTOPARENT/tree//+.tfm\n");
    }

    // Runs lkdtool request under strace; returns its reply and sets
    // touched to whether any file access named the tree.
    std::string traced_request(const std::string& request, bool& touched) {
        std::string log = test_root() + "/strace.log";
        // The leak checker of sanitizer builds cannot run under ptrace.
        pellix::platform::ProcessOptions options;
        options.extra_env = {"ASAN_OPTIONS=detect_leaks=0"};
        auto run = pellix::platform::run_command(
            {"strace", "-f", "-e", "trace=file", "-o", log, LKD_TOOL, "request", request}, std::chrono::seconds(60),
            options);
        touched = read_file(log).find(root_ + "/tree") != std::string::npos;
        return run.output;
    }

    std::string root_;
};

TEST_F(CrossProcessCache, AbsentNameIsAnsweredFromTheStoreUntilForced) {
    bool touched = false;
    EXPECT_EQ(traced_request("<tfm>missing", touched), "[file not found]\n");
    EXPECT_TRUE(touched);  // the first search walks the tree
    EXPECT_EQ(traced_request("<tfm>missing", touched), "[file not found]\n");
    EXPECT_FALSE(touched);
    write_file(root_ + "/tree/fonts/deep/missing.tfm", "x");
    EXPECT_EQ(traced_request("<*tfm>missing", touched), root_ + "/tree/fonts/deep/missing.tfm\n");
    EXPECT_TRUE(touched);
    // The forced answer is shared too.
    EXPECT_EQ(std::string(LKDFind("<tfm>missing")), root_ + "/tree/fonts/deep/missing.tfm");
}

TEST_F(CrossProcessCache, FoundPathIsSharedWithoutASecondWalk) {
    bool touched = false;
    EXPECT_EQ(traced_request("<tfm>present", touched), root_ + "/tree/fonts/deep/present.tfm\n");
    EXPECT_TRUE(touched);
    EXPECT_EQ(traced_request("<tfm>present", touched), root_ + "/tree/fonts/deep/present.tfm\n");
    EXPECT_FALSE(touched);
}

}  // namespace
