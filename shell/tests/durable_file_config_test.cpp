// The programs' settings file: what changed reaches the file, synced
// before it takes the file's name (a power cut leaves the old settings or
// the new ones), and nothing is written when nothing changed.
#include "shell/durable_file_config.h"

#include <gtest/gtest.h>
#include <unistd.h>
#include <wx/init.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "platform/process.h"

namespace {

namespace fs = std::filesystem;

class DurableFileConfigTest : public ::testing::Test {
protected:
    void SetUp() override {
        folder_ = fs::path(testing::TempDir()) / ("settings-" + std::to_string(getpid()));
        fs::remove_all(folder_);
        fs::create_directories(folder_);
    }
    void TearDown() override { fs::remove_all(folder_); }

    std::string settings() const { return (folder_ / "scrivla.conf").string(); }
    std::set<std::string> names() const {
        std::set<std::string> found;
        for (const auto& entry : fs::directory_iterator(folder_)) found.insert(entry.path().filename().string());
        return found;
    }

    wxInitializer toolkit_;
    fs::path folder_;
};

TEST_F(DurableFileConfigTest, WhatChangedReachesTheFileAndNothingElseStays) {
    {
        DurableFileConfig config("scrivla", "Pellix", wxString::FromUTF8(settings()));
        ASSERT_TRUE(config.Write("/Frame/Width", 640L));
        ASSERT_TRUE(config.Write("/Frame/Title", "Paper"));
        ASSERT_TRUE(config.Flush());
        EXPECT_EQ(names(), std::set<std::string>{"scrivla.conf"});
        ASSERT_TRUE(config.DeleteEntry("/Frame/Title"));
    }
    DurableFileConfig again("scrivla", "Pellix", wxString::FromUTF8(settings()));
    EXPECT_EQ(again.ReadLong("/Frame/Width", 0), 640);
    EXPECT_FALSE(again.HasEntry("/Frame/Title")) << "the change made before the end was not written";
    EXPECT_EQ(names(), std::set<std::string>{"scrivla.conf"});
}

// Settings only read leave the file alone: another program's copy, or
// one the user deleted, is not written over.
TEST_F(DurableFileConfigTest, NothingIsWrittenWhenNothingChanged) {
    {
        DurableFileConfig config("scrivla", "Pellix", wxString::FromUTF8(settings()));
        ASSERT_TRUE(config.Write("/Frame/Width", 640L));
    }
    fs::remove(settings());
    {
        DurableFileConfig config("scrivla", "Pellix", wxString::FromUTF8(settings()));
        EXPECT_EQ(config.ReadLong("/Frame/Width", 0), 0);
        EXPECT_TRUE(config.Flush());
    }
    EXPECT_TRUE(names().empty());
}

// Seen through strace: the test runs itself again as the program that
// changes a setting.
TEST_F(DurableFileConfigTest, TheFileIsSyncedBeforeItTakesItsName) {
    if (const char* target = std::getenv("PELLIX_TRACED_SETTINGS")) {
        DurableFileConfig config("scrivla", "Pellix", wxString::FromUTF8(target));
        ASSERT_TRUE(config.Write("/Frame/Width", 640L));
        ASSERT_TRUE(config.Flush());
        return;
    }
    auto probe = pellix::platform::run_command({"strace", "-o", "/dev/null", "true"});
    if (probe.exit_code != 0) GTEST_SKIP() << "strace cannot trace here: " << probe.output;
    const std::string log = (folder_ / "strace.log").string();
    pellix::platform::ProcessOptions options;
    options.capture_output = true;
    options.extra_env = {"PELLIX_TRACED_SETTINGS=" + settings(), "ASAN_OPTIONS=detect_leaks=0"};
    const std::string self = fs::read_symlink("/proc/self/exe").string();
    auto run = pellix::platform::run_command(
        {"strace", "-f", "-y", "-e", "trace=fsync,rename,renameat,renameat2", "-o", log, self,
         "--gtest_filter=DurableFileConfigTest.TheFileIsSyncedBeforeItTakesItsName"},
        std::chrono::minutes(2), options);
    ASSERT_EQ(run.exit_code, 0) << run.output;
    std::ifstream in(log);
    std::stringstream whole;
    whole << in.rdbuf();
    // The settings' temporary synced, then renamed onto the settings file.
    const std::regex synced_then_moved(R"re(fsync\(\d+<[^>]*/\.conf-[^>]*>\)\s+= 0[\s\S]*rename(at2?)?\(.*"[^"]*/scrivla\.conf".*= 0)re");
    EXPECT_TRUE(std::regex_search(whole.str(), synced_then_moved)) << whole.str();
}

}  // namespace
