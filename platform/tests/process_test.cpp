/*
 * Starts real programs through the different entry points and checks what they receive, how they
 * end and what is reported. Most cases use small sh commands whose output or exit code carries the
 * answer back. Where a program's output is not captured, a file under /tmp carries it instead.
 * Waiting loops have generous deadlines, so a loaded machine is slow but does not fail.
 */
#include "platform/process.h"

#include <sys/socket.h>

#include <cstdio>
#include <fstream>
#include <gtest/gtest.h>
#include <thread>
#include <csignal>
#include <unistd.h>

#include "platform/program_start.h"

using namespace std::chrono_literals;
using pellix::platform::Process;
using pellix::platform::ProcessOptions;
using pellix::platform::run_command;

namespace {

// Reads the first three fields of the process's stat file. They are split at blanks, so this holds
// for program names without one, such as (sleep).
bool alive(pid_t pid) {
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string pid_text, comm, state;
    if (!(stat >> pid_text >> comm >> state))
        return false;
    // A killed process stays listed as a zombie until its parent reaps it, so state Z counts as
    // dead.
    return state != "Z";
}

TEST(Process, RunsAnArgumentVectorWithoutAShell) {
    auto r = run_command({"sh", "-c", "echo out; echo err >&2; exit 3"});
    EXPECT_EQ(r.exit_code, 3);
    EXPECT_NE(r.output.find("out\n"), std::string::npos);
    EXPECT_NE(r.output.find("err\n"), std::string::npos);

    // Shell syntax in an argument stays text.
    r = run_command({"echo", "a;touch /tmp/pellix-never", "$HOME"});
    EXPECT_EQ(r.output, "a;touch /tmp/pellix-never $HOME\n");
}

// A program the suite starts gets its standard streams and nothing else:
// not a listening socket of ours that was opened without close-on-exec
// (wx's IPC services open theirs so), whichever way it is started.
TEST(Process, AStartedProgramInheritsOnlyItsStandardStreams) {
    const int socket_fd = socket(AF_UNIX, SOCK_STREAM, 0);
    // A number above 2 makes sure the socket is not itself one of the standard streams, which the
    // child is meant to have.
    ASSERT_GT(socket_fd, 2);
    const std::string absent = "test ! -e /proc/self/fd/" + std::to_string(socket_fd);
    EXPECT_EQ(run_command({"sh", "-c", absent}).exit_code, 0);
    // start_program hands back only a process id, so the shell leaves this file as its sign of
    // success. It is removed first, in case an earlier run left one under the same name.
    const std::string mark = "/tmp/pellix-inherit-" + std::to_string(getpid());
    std::remove(mark.c_str());
    const pid_t pid = pellix::platform::start_program({"sh", "-c", absent + " && touch " + mark});
    ASSERT_GT(pid, 0);
    pellix::platform::wait_program(pid, [] {});
    EXPECT_EQ(access(mark.c_str(), F_OK), 0);
    std::remove(mark.c_str());
    close(socket_fd);
}

TEST(Process, AddsEnvironmentAndWorkingFolder) {
    ProcessOptions options;
    // HOME is already set in most environments, so this also shows that an extra entry replaces
    // the inherited one.
    options.extra_env = {"PELLIX_PROBE=yes", "HOME=/nowhere"};
    options.working_dir = "/";
    auto r = run_command({"sh", "-c", "echo $PELLIX_PROBE $HOME; pwd"}, 10s, options);
    EXPECT_EQ(r.output, "yes /nowhere\n/\n");
}

TEST(Process, ReportsAProgramThatCannotStart) {
    std::string error;
    EXPECT_FALSE(Process::start({"pellix-no-such-program"}, {}, &error));
    EXPECT_NE(error.find("pellix-no-such-program"), std::string::npos);
    // run_command has no error text to give here, so exit code -1 marks a program that did not
    // start.
    EXPECT_EQ(run_command({"pellix-no-such-program"}).exit_code, -1);
}

// A detached program runs in its own session and folder after the call
// has returned; one that cannot start is reported.
TEST(Process, StartsADetachedProgramInASessionOfItsOwn) {
    char folder_template[] = "/tmp/pellix-detached-XXXXXX";
    ASSERT_NE(mkdtemp(folder_template), nullptr);
    const std::string folder = folder_template, out = folder + "/out";
    // The shell reports its session id and folder. The short sleep lets start_detached return
    // before the file is written, and the rename keeps the loop below from reading half a line.
    ASSERT_TRUE(pellix::platform::start_detached(
        {"sh", "-c", "sleep 0.2; echo $(ps -o sid= -p $$) $(pwd) > out.tmp && mv out.tmp out"}, folder));
    std::string sid, pwd;
    // The file is renamed into place whole.
    const auto deadline = std::chrono::steady_clock::now() + 120s;
    while (!(std::ifstream(out) >> sid >> pwd) && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(50ms);
    EXPECT_NE(sid, std::to_string(getsid(0)));
    EXPECT_EQ(pwd, folder);
    EXPECT_FALSE(pellix::platform::start_detached({"pellix-no-such-program"}));
    // An empty argument list names no program and has to be refused like an unknown one.
    EXPECT_FALSE(pellix::platform::start_detached({}));
    std::remove(out.c_str());
    rmdir(folder.c_str());
}

TEST(Process, KillsAProgramThatOutlivesItsTimeout) {
    auto start = std::chrono::steady_clock::now();
    // 200 ms against a 30 s program: a result in under 20 s can only mean that it was not left to
    // finish.
    auto r = run_command({"sleep", "30"}, 200ms);
    EXPECT_EQ(r.exit_code, -1);
    EXPECT_LT(std::chrono::steady_clock::now() - start, 20s);  // not the 30 s of the program
}

TEST(Process, KillReachesTheWholeProcessGroup) {
    ProcessOptions options;
    options.capture_output = true;
    // The shell starts sleep in the background, prints its id and waits, which gives a grandchild
    // that killing the shell alone would leave running.
    auto p = Process::start({"sh", "-c", "sleep 30 & echo $!; wait"}, options);
    ASSERT_TRUE(p);
    std::string line;
    char c;
    // Reads only up to the newline. Reading to the end of the output would wait for sleep, which
    // holds the pipe open too.
    while (read(p->output_fd(), &c, 1) == 1 && c != '\n')
        line += c;
    pid_t grandchild = std::stoi(line);
    ASSERT_TRUE(alive(grandchild));
    EXPECT_TRUE(p->running());

    p->kill();
    // An end by signal is reported as 128 plus the signal number, here 128 + 9 = 137.
    EXPECT_EQ(p->wait(), 128 + SIGKILL);
    // The grandchild is not a child of this process, so it can't be waited for and its end is
    // polled.
    const auto deadline = std::chrono::steady_clock::now() + 60s;
    while (alive(grandchild) && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(10ms);
    EXPECT_FALSE(alive(grandchild));
}

TEST(Process, WaitForReturnsTheExitCode) {
    auto p = Process::start({"sh", "-c", "exit 7"});
    ASSERT_TRUE(p);
    auto code = p->wait_for(120s);
    ASSERT_TRUE(code);
    EXPECT_EQ(*code, 7);
    auto slow = Process::start({"sleep", "5"});
    ASSERT_TRUE(slow);
    // A wait that runs out gives no value, which differs from any exit code.
    EXPECT_FALSE(slow->wait_for(50ms));
}

}  // namespace
