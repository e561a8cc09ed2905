// The size of a new store comes from the environment; a store that
// programs use keeps its size, so programs started with another setting
// share it.
#include "helper_processes.h"

#include <cstdlib>
#include <gtest/gtest.h>
#include <string>
#include <sys/stat.h>

using namespace lokadis::testing;

namespace {

// Gives -1 for a missing file, which keeps it apart from an empty one.
off_t store_file_size(const std::string& folder) {
    struct stat st;
    std::string path = folder + "/Pellix_TeX_9_Cache_Memory.map";
    return stat(path.c_str(), &st) == 0 ? st.st_size : -1;
}

// The helper starts the store at 2000000 and stays alive across both tool runs. The run that asks
// for 3000000 therefore joins the existing store: it reads the message posted before it, and the
// file keeps its size.
TEST(StoreSize, NewStoreTakesTheConfiguredSizeAndKeepsIt) {
    std::string folder = std::string(std::getenv("PELLIX_TEST_ROOT")) + "/sized";
    setenv("PELLIX_RUNTIME_DIR", folder.c_str(), 1);
    setenv("PELLIX_LKD_STORE_SIZE", "2000000", 1);
    auto user = start_helper({"register", "Sized"});  // keeps the store in use
    ASSERT_TRUE(user);
    ASSERT_NE(read_line(*user), "");
    EXPECT_EQ(store_file_size(folder), 2000000);
    auto first = run_lkdtool({"post", "1", "small store"});
    ASSERT_EQ(first.exit_code, 0) << first.output;

    auto second = run_lkdtool({"messages", "1"}, {"PELLIX_LKD_STORE_SIZE=3000000"});
    EXPECT_EQ(second.output, "1 small store\n");
    EXPECT_EQ(store_file_size(folder), 2000000);
    user->kill();
    user->wait();
}

TEST(StoreSize, UnusableSettingFallsBackToTheDefault) {
    // The first value has trailing letters, the second is a plain number that is still refused,
    // and the third does not fit in 32 bits. Each gets a folder of its own, so no run meets the
    // store of the one before.
    for (const char* setting : {"12abc", "4096", "99999999999"}) {
        std::string folder = std::string(std::getenv("PELLIX_TEST_ROOT")) + "/size-" + setting;
        auto run = run_lkdtool({"info"}, {"PELLIX_RUNTIME_DIR=" + folder, std::string("PELLIX_LKD_STORE_SIZE=") + setting});
        EXPECT_EQ(run.exit_code, 0) << run.output;
        EXPECT_NE(run.output.find("is not a size"), std::string::npos) << setting;
        EXPECT_EQ(store_file_size(folder), 8000000) << setting;
    }
}

}  // namespace
