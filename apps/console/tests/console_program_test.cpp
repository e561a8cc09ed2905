// Starts the console program itself: a first start runs its command line,
// a second start hands its line over and ends without a window.
#include "platform/dde_path.h"
#include "platform/process.h"
#include "platform/runtime_dir.h"
#include "tests/gtest_main/case_world.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <optional>
#include <pwd.h>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include "build_paths.h"

namespace {

// Each case has runtime and configuration folders of its own: run whole, a
// case would find the service socket the console of the case before left,
// and take it for a console that serves.
const bool kOwnWorlds = pellix::testing::GiveEachCaseItsOwnWorld();

using pellix::platform::Process;
using pellix::platform::run_command;

const std::string kProgram = std::string(PELLIX_BINARY_DIR) + "/apps/console/console";

std::string TestRoot() {
    const char* root = std::getenv("PELLIX_TEST_ROOT");
    return root ? root : "/tmp";
}

std::string ReadFile(const std::string& path) {
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

bool WaitFor(const std::function<bool()>& done, int seconds = 120) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return true;
}

bool Exists(const std::string& path) {
    struct stat info;
    return stat(path.c_str(), &info) == 0;
}

TEST(ConsoleProgram, SecondStartHandsItsLineToTheRunningConsole) {
    const std::string log = TestRoot() + "/console.log", go = TestRoot() + "/go";
    // The first command runs until the test lets it go (two minutes at most).
    std::optional<Process> first = Process::start(
        {kProgram, "-x", "sh", "-c",
         "echo first >> " + log + "; n=0; while [ ! -e " + go + " ] && [ $n -lt 6000 ]; do sleep 0.02; n=$((n+1)); done; "
         "echo first-done >> " + log});
    ASSERT_TRUE(first);
    ASSERT_TRUE(WaitFor([&] { return ReadFile(log).find("first\n") != std::string::npos; }));
    // The second start must find the first one serving, or it would run
    // its line beside the first's.
    ASSERT_TRUE(WaitFor([&] { return Exists(DDE_ServicePath("Pellix.DDE.Console")) || !first->running(); }));
    // One console per user: its instance lock is named after the login.
    const std::string runtime = pellix::platform::runtime_dir();
    EXPECT_TRUE(Exists(runtime + "/Pellix-Console-" + getpwuid(getuid())->pw_name));

    const auto second = run_command({kProgram, "-q", "sh", "-c", "echo second >> " + log},
                                    std::chrono::minutes(2));
    EXPECT_EQ(second.exit_code, 0) << "the second start did not end, or its hand-off failed";
    EXPECT_TRUE(first->running());
    std::ofstream{go};
    // Queued behind the running command, never beside it.
    ASSERT_TRUE(WaitFor([&] { return ReadFile(log).find("second") != std::string::npos; }));
    EXPECT_EQ(ReadFile(log), "first\nfirst-done\nsecond\n");
    first->kill();
}

TEST(ConsoleProgram, StartWithoutCommandRunsNothingAndStays) {
    std::optional<Process> first = Process::start({kProgram, "-only-options"});
    ASSERT_TRUE(first);
    // The second start must find the first one serving: on a busy machine
    // it would otherwise become the console itself.
    const std::string service = DDE_ServicePath("Pellix.DDE.Console");
    ASSERT_TRUE(WaitFor([&] { return Exists(service) || !first->running(); }));
    EXPECT_TRUE(first->running());
    // The empty line of a second start is still handed over and run (and
    // fails to start, which the console reports in its window).
    const auto second = run_command({kProgram}, std::chrono::minutes(2));
    EXPECT_NE(second.exit_code, -1);
    EXPECT_TRUE(first->running());
    first->kill();
}

}  // namespace
