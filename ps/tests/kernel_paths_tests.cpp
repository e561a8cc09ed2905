// Folder services: the current folder and making folders with parents.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <string>

#include "ps/kernel_paths.h"

namespace fs = std::filesystem;

namespace {

// Checks PS_mkdirs inside a fresh temporary folder that SetUp makes and TearDown removes with all
// it holds, and PS_getcwd against std::filesystem.
class KernelPaths : public ::testing::Test {
protected:
    void SetUp() override {
        // mkdtemp writes the chosen name over the X's, so the pattern has to be a writable array.
        char pattern[] = "/tmp/ps-mkdirs-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        root_ = pattern;
    }
    void TearDown() override { fs::remove_all(root_); }
    std::string root_;
};

TEST_F(KernelPaths, MakesOneFolderOrAWholeChain) {
    EXPECT_EQ(PS_mkdirs((root_ + "/one").c_str()), 0);
    EXPECT_TRUE(fs::is_directory(root_ + "/one"));
    // Backslashes part folders as slashes do, and one call makes all three missing levels.
    EXPECT_EQ(PS_mkdirs((root_ + "\\a\\b\\c").c_str()), 0);
    EXPECT_TRUE(fs::is_directory(root_ + "/a/b/c"));
    EXPECT_EQ(PS_mkdirs((root_ + "/a/b/c/").c_str()), 0);  // existing, trailing separator
}

TEST_F(KernelPaths, FailsWhereAFileStandsInTheWay) {
    std::string file = root_ + "/file";
    FILE* f = std::fopen(file.c_str(), "w");
    ASSERT_NE(f, nullptr);
    std::fclose(f);
    EXPECT_NE(PS_mkdirs((file + "/below").c_str()), 0);
    // An existing folder counts as success, an existing file does not.
    EXPECT_NE(PS_mkdirs(file.c_str()), 0);
    EXPECT_NE(PS_mkdirs(""), 0);
}

TEST_F(KernelPaths, GetcwdReportsTheCurrentFolder) {
    char buffer[4096];
    size_t n = PS_getcwd(buffer, sizeof buffer);
    EXPECT_EQ(std::string(buffer, n), fs::current_path().string());
    // A buffer too small for the path yields 0, not a shortened path.
    char tiny[2];
    EXPECT_EQ(PS_getcwd(tiny, sizeof tiny), 0u);
}

}  // namespace
