/*
 * Checks a lock that is found by name and shared by threads and processes. Every contender builds
 * its own NamedLock with the same name, and timed attempts show whether the lock is held. Short
 * timeouts are used where failure is expected, long ones where the lock should be free, so a slow
 * machine does not fail the case.
 */
#include "platform/named_lock.h"

#include <atomic>
#include <csignal>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

using namespace std::chrono_literals;
using pellix::platform::NamedLock;

namespace {

// Two locks by one thread need two unlocks: after the first, another thread must still fail, and
// after the second it must succeed.
TEST(NamedLock, IsRecursiveForTheOwningThreadAndExcludesOthers) {
    NamedLock lock("Recursive Test");
    ASSERT_TRUE(lock.valid()) << lock.error();
    ASSERT_TRUE(lock.lock());
    ASSERT_TRUE(lock.lock());

    std::atomic<bool> other_got_it{false};
    std::thread other([&] {
        NamedLock same("Recursive Test");
        if (same.try_lock_for(50ms)) {
            other_got_it = true;
            same.unlock();
        }
    });
    other.join();
    EXPECT_FALSE(other_got_it);

    lock.unlock();  // still held once
    std::thread again([&] { EXPECT_FALSE(NamedLock("Recursive Test").try_lock_for(30ms)); });
    again.join();

    lock.unlock();
    std::thread last([&] {
        NamedLock same("Recursive Test");
        EXPECT_TRUE(same.try_lock_for(60s));  // free: taken at once
        same.unlock();
    });
    last.join();
}

TEST(NamedLock, UnlockByANonOwnerChangesNothing) {
    NamedLock lock("Owner Test");
    ASSERT_TRUE(lock.lock());
    // The call goes to the very same object from a thread that does not own it. The next attempt
    // shows that the lock is still held.
    std::thread intruder([&] { lock.unlock(); });
    intruder.join();
    std::thread other([] { EXPECT_FALSE(NamedLock("Owner Test").try_lock_for(30ms)); });
    other.join();
    lock.unlock();
}

// A child process takes the lock and is then killed with SIGKILL while it
// holds it: the lock must come free without any clean-up by the child.
TEST(NamedLock, ExcludesOtherProcessesAndIsReleasedWhenTheHolderDies) {
    int ready[2];
    ASSERT_EQ(pipe(ready), 0);
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        NamedLock lock("Cross Process Test");
        if (!lock.lock())
            _exit(2);
        (void)!write(ready[1], "L", 1);
        for (;;)
            pause();
    }
    char c = 0;
    // Blocks until the child has written its byte, which it does only after taking the lock.
    // Without this the parent could try first and win.
    ASSERT_EQ(read(ready[0], &c, 1), 1);
    close(ready[0]);
    close(ready[1]);

    NamedLock lock("Cross Process Test");
    EXPECT_FALSE(lock.try_lock_for(100ms));

    kill(child, SIGKILL);
    waitpid(child, nullptr, 0);
    ASSERT_TRUE(lock.try_lock_for(60s));  // free once the holder is reaped
    lock.unlock();
}

TEST(NamedLock, IsInvalidWhenTheRuntimeFolderIsRefused) {
    std::string planted = std::string(std::getenv("PELLIX_TEST_ROOT")) + "/world-writable";
    ASSERT_EQ(mkdir(planted.c_str(), 0700), 0);
    // chmod is not subject to the umask, so the folder really gets 0777, and the error text is
    // expected to name that mode.
    chmod(planted.c_str(), 0777);
    setenv("PELLIX_RUNTIME_DIR", planted.c_str(), 1);
    NamedLock lock("Refused");
    EXPECT_FALSE(lock.valid());
    EXPECT_FALSE(lock.lock());
    EXPECT_NE(lock.error().find("0777"), std::string::npos) << lock.error();
}

}  // namespace
