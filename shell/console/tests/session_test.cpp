/*
 * Checks the console session without a window: the test takes the place of the view's timer and
 * calls Tick through TickUntil, while real shell commands run as children. Results come by two
 * ways, the text of the line store and the ConsoleTick that each tick returns. A state or a notice
 * is handed out in one tick only, so tests that look for them collect the ticks. Further tests
 * cover killing, typed input, the cancel signal, which is a named semaphore, and children that
 * flood the output.
 */
#include "shell/console/cancel_event.h"
#include "shell/console/console_session.h"
#include "shell/console/tests/session_fixture.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <memory>
#include <unistd.h>
#include <semaphore.h>
#include <string>
#include <vector>

namespace console {
namespace {

using testing_support::ProcessGone;
using testing_support::Shown;
using testing_support::ShownText;
using testing_support::TickUntil;
using ::testing::HasSubstr;

bool Contains(ConsoleSession& session, const std::string& text) {
    return ShownText(session).find(text) != std::string::npos;
}

TEST(ConsoleSession, RunsQueuedCommandsOneAfterAnother) {
    ConsoleSession session;
    ASSERT_TRUE(session.Ready());
    // The pause gives a second command that started too early the time to print between "first"
    // and "first-done".
    session.QueueCommand("sh -c \"echo first; sleep 0.2; echo first-done\"");
    session.QueueCommand("echo second");
    std::vector<ConsoleTick> ticks;
    // The "Run [echo second]" line cannot match, because there "second" is followed by a bracket
    // and not by a line feed.
    ASSERT_TRUE(TickUntil(session, [&] { return Contains(session, "second\nPROCESS COMPLETED"); }, 120, &ticks));
    const std::string text = ShownText(session);
    EXPECT_EQ(text,
              "Run [sh -c \"echo first; sleep 0.2; echo first-done\"]\n"
              "first\nfirst-done\n"
              "PROCESS COMPLETED [Code=0]\n"
              "Run [echo second]\n"
              "second\n"
              "PROCESS COMPLETED [Code=0]\n"
              "\n");
    // Oldest first: 0 is the "Run" line, 1 and 2 are the output and 3 is the end report.
    const std::vector<testing_support::ShownLine> shown = Shown(session);
    EXPECT_EQ(shown[0].style, kStyleCommand);
    EXPECT_EQ(shown[3].style, kStyleEnd);
    // Running, then idle: the parent hears of each change once, and the
    // second command starts on the tick that reports the first's end.
    std::vector<int> states;
    // A state_command of 0 means that the tick brought no change of state.
    for (const ConsoleTick& tick : ticks)
        if (tick.state_command)
            states.push_back(tick.state_command);
    EXPECT_THAT(states, ::testing::ElementsAre(kStateRunning, kStateIdle));
}

struct ExitCase {
    const char* command;
    const char* report;
};

class ExitCodeTest : public ::testing::TestWithParam<ExitCase> {};

TEST_P(ExitCodeTest, IsReported) {
    ConsoleSession session;
    // The command alone is queued, so the first end report to appear is its own.
    session.QueueCommand(GetParam().command);
    ASSERT_TRUE(TickUntil(session, [&] { return Contains(session, "PROCESS COMPLETED"); }));
    EXPECT_THAT(ShownText(session), HasSubstr(GetParam().report));
}

// The shell sends itself signal 11, which is reported as -11. This keeps a crash apart from an
// ordinary exit code and from the 255 of a child ended by KillChild.
INSTANTIATE_TEST_SUITE_P(Codes, ExitCodeTest,
                         ::testing::Values(ExitCase{"true", "[Code=0]"}, ExitCase{"false", "[Code=1]"},
                                           ExitCase{"sh -c \"exit 7\"", "[Code=7]"},
                                           // A crash ends with a negative code.
                                           ExitCase{"sh -c \"kill -SEGV $$\"", "[Code=-11]"}));

TEST(ConsoleSession, CommandThatCannotStartIsReportedAndTheNextRuns) {
    ConsoleSession session;
    session.QueueCommand("no-such-program-pellix-console");
    session.QueueCommand("echo after");
    ASSERT_TRUE(TickUntil(session, [&] { return Contains(session, "after\nPROCESS COMPLETED [Code=0]"); }));
    const std::vector<testing_support::ShownLine> shown = Shown(session);
    ASSERT_GE(shown.size(), 2u);
    EXPECT_EQ(shown[1].text, "ERROR(2): No such file or directory");
    EXPECT_EQ(shown[1].style, kStyleError);
}

TEST(ConsoleSession, OutputAndEndReportKeepTheirOrder) {
    // The end of the child is seen at once; its last lines must still come
    // first.
    ConsoleSession session;
    session.QueueCommand("seq 1 20000");
    ASSERT_TRUE(TickUntil(session, [&] { return Contains(session, "PROCESS COMPLETED"); }));
    // Only the tail is compared, so the test holds even if the history has dropped early lines.
    EXPECT_THAT(ShownText(session), HasSubstr("19999\n20000\nPROCESS COMPLETED [Code=0]\n"));
}

TEST(ConsoleSession, ErrorLinesMakeTheIdleStateFailed) {
    ConsoleSession session;
    // The echo itself ends with code 0, so only the printed line that starts with "!" can make the
    // state a failed one.
    session.QueueCommand("sh -c \"echo '! Undefined control sequence.'\"");
    std::vector<ConsoleTick> ticks;
    ASSERT_TRUE(TickUntil(session, [&] { return Contains(session, "PROCESS COMPLETED"); }, 120, &ticks));
    session.Tick();
    ticks.push_back(session.Tick());
    std::vector<int> states;
    for (const ConsoleTick& tick : ticks)
        if (tick.state_command)
            states.push_back(tick.state_command);
    EXPECT_THAT(states, ::testing::ElementsAre(kStateRunning, kStateFailed));
}

TEST(ConsoleSession, CompletionTargetIsNotifiedOnce) {
    ConsoleSession session;
    // The session needs no window with the id 4242: it just hands both numbers back in a tick, and
    // finding the window is left to the caller.
    session.QueueCommandNotify("true", 4242, 5100);
    std::vector<ConsoleTick> ticks;
    ASSERT_TRUE(TickUntil(session, [&] { return Contains(session, "PROCESS COMPLETED"); }, 120, &ticks));
    // Two more ticks after the end would show a notice that is sent again.
    ticks.push_back(session.Tick());
    ticks.push_back(session.Tick());
    int notices = 0;
    for (const ConsoleTick& tick : ticks)
        if (tick.notify_window) {
            ++notices;
            EXPECT_EQ(tick.notify_window, 4242);
            EXPECT_EQ(tick.notify_command, 5100);
        }
    EXPECT_EQ(notices, 1);
}

TEST(ConsoleSession, KillEndsTheCommandAndEverythingItStarted) {
    ConsoleSession session;
    // The shell starts two grandchildren (one in a subshell of its own),
    // prints their ids and waits.
    session.QueueCommand("sh -c \"sleep 60 & echo pid:$!; (sleep 60 & echo pid:$!; wait) & wait\"");
    // True once two such lines exist: with none, both searches give npos, and with one, both give
    // the same place. The leading line feed skips the "Run" line, where a blank stands before
    // "pid:".
    ASSERT_TRUE(TickUntil(session, [&] {
        const std::string text = ShownText(session);
        return text.find("\npid:") != text.rfind("\npid:");
    }));
    // Read before the kill, while the child is still there to be asked.
    const pid_t root = session.ChildPid();
    std::vector<pid_t> started{root};
    std::string text = ShownText(session);
    // The five characters of "\npid:" are skipped, and atoi stops at the end of the line.
    for (size_t at = text.find("\npid:"); at != std::string::npos; at = text.find("\npid:", at + 1))
        started.push_back(pid_t(std::atoi(text.c_str() + at + 5)));
    ASSERT_EQ(started.size(), 3u);
    // At least 3: the shell and the two sleeps. The subshell prints no id of its own, so it is not
    // in the list but may be counted here.
    EXPECT_GE(session.KillChild(), 3);
    ASSERT_TRUE(TickUntil(session, [&] { return Contains(session, "PROCESS COMPLETED [Code=255]"); }))
        << ShownText(session);
    // The processes do not vanish at the moment of the kill, so each gets time to go.
    for (pid_t pid : started)
        EXPECT_TRUE(TickUntil(session, [&] { return ProcessGone(pid); }, 60)) << "left running: " << pid;
}

TEST(ConsoleSession, TypedReturnReachesTheChildAsLineFeed) {
    ConsoleSession session;
    session.QueueCommand("sh -c \"read line; echo got:$line:\"");
    ASSERT_TRUE(TickUntil(session, [&] { return session.ChildRunning(); }));
    for (char c : std::string("abc\r"))
        EXPECT_TRUE(session.TypeChar(c));
    // The shell's read prints nothing, so the "abc" line expected below is the echo of the typed
    // characters, and its line feed is the typed return.
    ASSERT_TRUE(TickUntil(session, [&] { return Contains(session, "PROCESS COMPLETED"); }));
    EXPECT_THAT(ShownText(session), HasSubstr("abc\ngot:abc:\n"));
}

TEST(ConsoleSession, TypingWithoutChildIsRefused) {
    ConsoleSession session;
    EXPECT_FALSE(session.TypeChar('x'));
}

TEST(ConsoleSession, EndOfInputEndsAReadingChildAndTheNextGetsFreshInput) {
    ConsoleSession session;
    // The cat ends only at the end of its input, so "input-ended" proves that SendEOF got through.
    session.QueueCommand("sh -c \"cat >/dev/null; echo input-ended\"");
    session.QueueCommand("sh -c \"read line; echo next:$line\"");
    ASSERT_TRUE(TickUntil(session, [&] { return session.ChildRunning(); }));
    session.TypeChar('q');
    session.SendEOF();
    // Only the second command's "Run" line matches this. Its child must then be running before
    // keys are typed, as TypeChar refuses them without one.
    ASSERT_TRUE(TickUntil(session, [&] { return Contains(session, "Run [sh -c \"read"); })) << ShownText(session);
    ASSERT_TRUE(TickUntil(session, [&] { return session.ChildRunning(); }));
    session.TypeChar('z');
    session.TypeChar('\r');
    ASSERT_TRUE(TickUntil(session, [&] { return Contains(session, "next:z"); })) << ShownText(session);
    // The typed "q", the mark that SendEOF writes and the child's output share one line, since no
    // line feed was typed between them.
    EXPECT_THAT(ShownText(session), HasSubstr("qCtrl+Zinput-ended\nPROCESS COMPLETED [Code=0]\n"));
}

TEST(ConsoleSession, CancelReachesTheChildThroughTheNamedSignal) {
    ConsoleSession session;
    // The child prints the name it inherited; the test plays the child's
    // part of waiting on it.
    session.QueueCommand("sh -c \"echo name:$PELLIXCONSOLECANCEL\"");
    ASSERT_TRUE(TickUntil(session, [&] { return Contains(session, "PROCESS COMPLETED"); }));
    const std::string text = ShownText(session);
    const size_t at = text.find("\nname:");
    ASSERT_NE(at, std::string::npos);
    // For "\nname:abc\n" found at 0, the next line feed is at 9, and 9 - 0 - 6 gives the 3
    // characters of the name.
    const std::string name = text.substr(at + 6, text.find('\n', at + 1) - at - 6);
    EXPECT_THAT(name, HasSubstr("Pellix_Cancel_Event"));
    // Without O_CREAT the call opens only a semaphore that exists, so it fails if the session did
    // not make one of that name.
    sem_t* event = sem_open(name.c_str(), 0);
    ASSERT_NE(event, SEM_FAILED);
    // A failing sem_trywait means a count of 0: no cancel is waiting yet. After SendCancel the
    // same call must succeed, and it takes the cancel away again.
    EXPECT_NE(sem_trywait(event), 0);
    EXPECT_EQ(session.SendCancel(), 1);
    EXPECT_EQ(sem_trywait(event), 0);
    // A cancel nobody took does not reach the next command.
    session.SendCancel();
    session.QueueCommand("true");
    // The command may start and end within one tick and not be seen running, so its "Run" line
    // counts as well.
    ASSERT_TRUE(TickUntil(session, [&] { return session.ChildRunning() || Contains(session, "Run [true]"); }));
    EXPECT_NE(sem_trywait(event), 0);
    sem_close(event);
}

// Consoles of one runtime folder share the signal; a console of another
// world (a test's, with a folder of its own) neither gets nor sends it.
TEST(CancelEvent, TheRuntimeFolderScopesTheSignal) {
    // Arrays and not pointers to literals, because mkdtemp writes the chosen name over the X
    // characters.
    char world[] = "/tmp/console-world-XXXXXX", other_world[] = "/tmp/console-world-XXXXXX";
    ASSERT_TRUE(mkdtemp(world) && mkdtemp(other_world));
    const char* kept = std::getenv("PELLIX_RUNTIME_DIR");
    // Copied, because the setenv calls below may invalidate what getenv returned. `kept` itself
    // still tells an unset variable from an empty one. The old state is put back before the first
    // check on the events, so a failure there does not leak the folder into later tests.
    const std::string before = kept ? kept : "";
    auto created_in = [](const char* folder) {
        setenv("PELLIX_RUNTIME_DIR", folder, 1);
        return CancelEvent::Create();
    };
    std::unique_ptr<CancelEvent> one = created_in(world), same = created_in(world), other = created_in(other_world);
    if (kept)
        setenv("PELLIX_RUNTIME_DIR", before.c_str(), 1);
    else
        unsetenv("PELLIX_RUNTIME_DIR");
    ASSERT_TRUE(one && same && other);
    EXPECT_EQ(one->SystemName(), same->SystemName());
    EXPECT_NE(one->SystemName(), other->SystemName());

    // Clears any count left over, so that what is found below comes from the one Pulse.
    one->Reset();
    other->Reset();
    EXPECT_TRUE(one->Pulse());
    sem_t* shared = sem_open(one->SystemName().c_str(), 0);
    sem_t* apart = sem_open(other->SystemName().c_str(), 0);
    ASSERT_NE(shared, SEM_FAILED);
    ASSERT_NE(apart, SEM_FAILED);
    EXPECT_NE(sem_trywait(apart), 0) << "the other world's child was cancelled";
    EXPECT_EQ(sem_trywait(shared), 0);
    sem_close(shared);
    sem_close(apart);
    // `same` has the name of `one`, so two names are all there is to remove. A named semaphore
    // would otherwise outlive the test.
    for (const CancelEvent* event : {one.get(), other.get()})
        sem_unlink(event->SystemName().c_str());
    rmdir(world);
    rmdir(other_world);
}

TEST(ConsoleSession, FloodingChildDoesNotStopTheTicks) {
    ConsoleSession session;
    session.SetHistory(100);
    session.QueueCommand("sh -c \"yes pellix | head -c 20000000\"");
    // The condition is called before each tick and once more at the end, so more than 1 means that
    // at least one tick returned.
    int ticks = 0;
    ASSERT_TRUE(TickUntil(session, [&] {
        ++ticks;
        return Contains(session, "PROCESS COMPLETED [Code=0]");
    }, 240));
    // Every tick came back while the output poured in.
    EXPECT_GT(ticks, 1);
    EXPECT_EQ(Shown(session).size(), 100u);
}

}  // namespace
}  // namespace console

namespace console {
namespace {

TEST(ConsoleSession, GrandchildThatKeepsWritingDoesNotHoldTheQueue) {
    ConsoleSession session;
    char group_file[] = "/tmp/console-group-XXXXXX";
    // mkstemp creates the file and opens it; only the name is needed, as the shell writes its
    // process id there.
    close(mkstemp(group_file));
    // The command ends at once; what it left behind floods the pipe (so the
    // lines on show change too fast to look at: the completion notice of the
    // next command tells that it ran).
    session.QueueCommand(("sh -c \"echo $$ > " + std::string(group_file) + "; exec yes left-behind &\"").c_str());
    session.QueueCommandNotify("true", 1, 77);
    // The notice comes in one tick only: every tick is looked at, none
    // is made outside the loop that keeps them.
    std::vector<ConsoleTick> ticks;
    // TickUntil appends each tick to the same vector before it asks again, so the condition sees
    // the latest one too.
    const bool next_ran = TickUntil(session, [&] {
        return std::any_of(ticks.begin(), ticks.end(),
                           [](const ConsoleTick& tick) { return tick.notify_command == 77; });
    }, 120, &ticks);
    // The flooder is in the command's process group, led by the shell.
    std::ifstream in(group_file);
    int group = 0;
    in >> group;
    std::remove(group_file);
    // Guards the kill below: a group of 0 would signal the test's own process group, and 1 would
    // become -1, which means every process it may signal.
    ASSERT_GT(group, 1);
    kill(-pid_t(group), SIGKILL);
    // Checked only after the kill, so that the flooder is ended even when the second command did
    // not run.
    EXPECT_TRUE(next_ran);
}

}  // namespace
}  // namespace console
