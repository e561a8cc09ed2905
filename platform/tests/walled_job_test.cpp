#include "platform/walled_job.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using pellix::platform::fork_job;
using pellix::platform::kInJob;
using pellix::platform::publish_from_job;

// The jobs of a case make their temporary folders in a folder of the
// case's own, which is empty again once each job ended.
class WalledJob : public ::testing::Test {
protected:
    void SetUp() override {
        root_ = fs::path(testing::TempDir()) / ("walled-job-" + std::to_string(getpid()));
        fs::remove_all(root_);
        fs::create_directories(root_);
        const char* before = std::getenv("TMPDIR");
        had_ = before != nullptr;
        if (had_) before_ = before;
        setenv("TMPDIR", root_.c_str(), 1);
    }
    void TearDown() override {
        if (had_) setenv("TMPDIR", before_.c_str(), 1);
        else unsetenv("TMPDIR");
        fs::remove_all(root_);
    }
    fs::path root_;

private:
    bool had_ = false;
    std::string before_;
};

// The child asks, this process publishes and answers with its error; the
// child's temporary folder is its own and goes when it ends, and its exit
// code is the job's.
TEST_F(WalledJob, TheParentPublishesWhatTheChildAsksFor) {
    std::vector<std::string> asked;
    const int code = fork_job([&](const std::string& out) {
        asked.push_back(out);
        if (out != "full.pdf") return true;
        errno = ENOSPC;
        return false;
    });
    if (code == kInJob) {
        const std::string temporary = std::getenv("TMPDIR");
        int failures = 0;
        failures |= temporary.rfind(root_.string() + "/pellix-job-", 0) == 0 && fs::is_directory(temporary) ? 0 : 1;
        std::ofstream(temporary + "/scratch") << "left by the job";
        failures |= publish_from_job("paper.pdf") ? 0 : 2;
        errno = 0;
        failures |= !publish_from_job("full.pdf") && errno == ENOSPC ? 0 : 4;
        _exit(failures ? failures : 42);
    }
    EXPECT_EQ(code, 42) << "1: no temporary folder of its own, 2: not published, 4: the error lost";
    EXPECT_EQ(asked, (std::vector<std::string>{"paper.pdf", "full.pdf"}));
    EXPECT_TRUE(fs::is_empty(root_)) << "the job's temporary folder stayed";
}

TEST_F(WalledJob, AJobEndedByASignalGivesItsNumberAbove128) {
    const int code = fork_job([](const std::string&) { return true; });
    if (code == kInJob) raise(SIGKILL);
    EXPECT_EQ(code, 128 + SIGKILL);
    EXPECT_TRUE(fs::is_empty(root_));
}

// A folder of a job whose process is gone (killed with its parent) goes at
// the next job's start; a live process's stays.
TEST_F(WalledJob, AKilledJobsFolderGoesAtTheNextStart) {
    const pid_t dead = fork();
    if (dead == 0) _exit(0);
    waitpid(dead, nullptr, 0);
    const fs::path stale = root_ / ("pellix-job-" + std::to_string(dead) + "-abcdef");
    const fs::path live = root_ / ("pellix-job-" + std::to_string(getppid()) + "-abcdef");
    fs::create_directories(stale / "inside");
    fs::create_directories(live);
    const int code = fork_job([](const std::string&) { return true; });
    if (code == kInJob) _exit(0);
    EXPECT_EQ(code, 0);
    EXPECT_FALSE(fs::exists(stale));
    EXPECT_TRUE(fs::exists(live));
}

TEST(WalledJobOutside, NothingIsPublishedOutsideAJob) {
    errno = 0;
    EXPECT_FALSE(publish_from_job("paper.pdf"));
    EXPECT_EQ(errno, ENOTSUP);
    EXPECT_FALSE(pellix::platform::in_job());
}

}  // namespace
