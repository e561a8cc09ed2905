// Files known only to the network package index: reported in INFO mode,
// installed through the setup program in ON mode on the user's
// confirmation, with the request line, the failures and the waits of the
// setup client.
#include "lokadis/lokadis.h"
#include "lokadis/on_demand_make.h"
#include "platform/named_lock.h"
#include "platform/process.h"
#include "platform/runtime_dir.h"
#include "setup_stub.h"
#include "store_setup.h"

#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <functional>
#include <mutex>
#include <thread>
#include <gtest/gtest.h>
#include <string>
#include <cstring>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

using namespace lokadis::testing;

namespace {

// A nonzero answer lets the download go ahead; confirm_no's zero refuses it.
int confirm_yes(const char*) { return 1; }
// What the retry box was asked, as "caption|text".
std::vector<std::string> asked;
int confirm_no(const char*) { return 0; }

// The installation made here lists qplr.tfm and evil.tfm in its network index but has neither in
// its tree, so a tfm search for them can only be answered from the index. SetupStub stands in for
// the setup program and records the request lines it gets.
class AutoDownload : public ::testing::Test {
protected:
    void SetUp() override {
        root_ = test_root() + "/installation";
        for (const char* folder : {"", "/Update", "/tree", "/tree/fonts", "/tree/fonts/tfm"})
            mkdir((root_ + folder).c_str(), 0700);
        // A line between colons names a package, and the folders and files below it belong to that
        // package. A hit is reported as package line, folder without "./", then file:
        // ":tex-gyre:", "./fonts/tfm:" and "qplr.tfm" give ":tex-gyre:fonts/tfm/qplr.tfm".
        write_file(root_ + "/Update/ls-R.net", ":tex-gyre:\n./fonts/tfm:\nqplr.tfm\n:-evil:\n./fonts/tfm:\nevil.tfm\n");
        set_up_store("[common]\nTEXMF={$SELFAUTOPARENT/tree}\n[LKD]\nls-R=$SELFAUTOPARENT/tree\n"
                     "tfm=$TEXMF/fonts/tfm//+.tfm\n");
        LKDReady("lokadis_tests");
        // Set anew for each test, because one of them swaps in a refusing confirmer and then none
        // at all.
        LKDSetDownloadConfirmer(confirm_yes);
        index_ = root_ + "/Update/ls-R.net";
    }
    std::string root_, index_;
};

TEST_F(AutoDownload, InfoModeReportsAndReturnsNull) {
    SetupStub stub(SetupStub::Answer::kDone);
    ASSERT_TRUE(stub.listening());
    EXPECT_STREQ(LKDFind("!*AutoDownload=INFO"), "[AutoDownload for internal search is in INFO mode.]");
    EXPECT_EQ(LKDearch("tfm", "qplr"), nullptr);
    ASSERT_NE(LKDSearchStatus(), nullptr);
    // Copied at once, so that the comparisons below do not depend on how long the returned text
    // lasts.
    std::string network = LKDSearchStatus();
    EXPECT_EQ(network, ":tex-gyre:fonts/tfm/qplr.tfm");
    EXPECT_EQ(std::string(LKDFind("<tfm>qplr")), network);
    EXPECT_TRUE(recent_message_holds("INFO: not installed, the network index has it: :tex-gyre:"));
    EXPECT_TRUE(stub.requests().empty());
}

// A program's own searches install from the start; requests only report.
TEST_F(AutoDownload, OnModeSendsTheRequestAndReportsWhatWasNotInstalled) {
    SetupStub stub(SetupStub::Answer::kDone);
    EXPECT_EQ(std::string(LKDFind("<tfm>qplr")), ":tex-gyre:fonts/tfm/qplr.tfm");
    EXPECT_TRUE(stub.requests().empty());
    EXPECT_EQ(LKDearch("tfm", "qplr"), nullptr);
    // The line carries the window (0 for none), then the index file and the package joined by '+'.
    EXPECT_EQ(stub.requests(), std::vector<std::string>{"-w 0 -d " + index_ + "+tex-gyre"});
    // The stub answers that it is done but installs nothing, so success is judged by whether the
    // file is there, not by the server's word.
    EXPECT_TRUE(recent_message_holds("ERROR: Can't download :tex-gyre:fonts/tfm/qplr.tfm"));
    EXPECT_TRUE(recent_message_holds("Setup: fetching"));
}

// The caller's window goes to the setup program while its process lives.
TEST_F(AutoDownload, RequestNamesTheLiveParentWindow) {
    SetupStub stub(SetupStub::Answer::kDone);
    LKDFind("!AutoDownload=ON");
    LKDWindow window = LKDWindowHandle(3);
    setenv("PELLIXSTERWINDOW", std::to_string(window).c_str(), 1);
    LKDearch("tfm", "qplr");
    // A handle whose process has ended is none.
    auto ended = pellix::platform::Process::start({"true"});
    ASSERT_TRUE(ended);
    // The pid is taken first and the process then waited for, which also reaps it: an ended child
    // that nobody has waited for would still hold its pid.
    pid_t gone = ended->pid();
    ended->wait();
    // A window handle carries the pid above its low 10 bits: pid 5000 with window 3 gives 5000 *
    // 1024 + 3 = 5120003. The cast comes before the shift, so the arithmetic is unsigned.
    setenv("PELLIXSTERWINDOW", std::to_string(static_cast<uint32_t>(gone) << 10 | 3).c_str(), 1);
    LKDFind("!AutoDownload=ON");
    // The '*' forces a fresh search; the first one has already looked for this name.
    LKDearch("*tfm", "qplr");
    unsetenv("PELLIXSTERWINDOW");
    EXPECT_EQ(stub.requests(), (std::vector<std::string>{"-w " + std::to_string(window) + " -d " + index_ + "+tex-gyre",
                                                         "-w 0 -d " + index_ + "+tex-gyre"}));
}

TEST_F(AutoDownload, OnModeFindsWhatTheSetupProgramInstalled) {
    std::string installed = root_ + "/tree/fonts/tfm/qplr.tfm";
    // The stub runs this when the request arrives, so the file exists before the search looks
    // again. The path is declared before the stub and therefore outlives the reference held here.
    SetupStub stub(SetupStub::Answer::kDone, [&](const std::string&) { write_file(installed, "tfm"); });
    LKDFind("!AutoDownload=ON");
    const char* path = LKDearch("tfm", "qplr");
    ASSERT_NE(path, nullptr);
    EXPECT_EQ(std::string(path), installed);
    EXPECT_EQ(stub.requests().size(), 1u);
}

TEST_F(AutoDownload, NothingIsSentWithoutConfirmationOrForAnOddPackageName) {
    SetupStub stub(SetupStub::Answer::kDone);
    LKDFind("!AutoDownload=ON");
    LKDSetDownloadConfirmer(confirm_no);
    EXPECT_EQ(std::string(LKDFind("<tfm>qplr")), ":tex-gyre:fonts/tfm/qplr.tfm");
    LKDSetDownloadConfirmer(nullptr);
    // This form empties the cache instead of searching, so the next request has to work out its
    // answer again, now without a confirmer.
    EXPECT_EQ(std::string(LKDFind("*<tfm>qplr")), "[LKD Cache has been recycled]");
    EXPECT_EQ(std::string(LKDFind("<tfm>qplr")), ":tex-gyre:fonts/tfm/qplr.tfm");
    LKDSetDownloadConfirmer(confirm_yes);
    // The confirmer agrees again, so what stops this request is the package name, which begins
    // with '-'.
    EXPECT_EQ(LKDearch("tfm", "evil"), nullptr);
    EXPECT_TRUE(stub.requests().empty());
    EXPECT_TRUE(recent_message_holds("ERROR: not a package that can be installed: :-evil:"));
}

TEST_F(AutoDownload, ServerThatEndsEarlyIsReported) {
    SetupStub stub(SetupStub::Answer::kHangUp);
    LKDFind("!AutoDownload=ON");
    EXPECT_EQ(LKDearch("tfm", "qplr"), nullptr);
    // The request did arrive; what is missing is the answer. The log then holds both the cause and
    // the resulting failure.
    EXPECT_EQ(stub.requests().size(), 1u);
    EXPECT_TRUE(recent_message_holds("ERROR: Server terminated prematurelly ..."));
    EXPECT_TRUE(recent_message_holds("ERROR: Can't download "));
}

TEST_F(AutoDownload, OffModeNeitherReportsNorSends) {
    SetupStub stub(SetupStub::Answer::kDone);
    LKDFind("!AutoDownload=OFF");
    EXPECT_EQ(LKDearch("tfm", "qplr"), nullptr);
    // Unlike INFO mode, the status gives no hint that the index knows the file.
    EXPECT_STREQ(LKDSearchStatus(), "[file not found]");
    EXPECT_STREQ(LKDFind("<tfm>qplr"), "[file not found]");
    EXPECT_TRUE(stub.requests().empty());
}

// While another program's download holds the download lock, the user is
// asked to retry or cancel, and Cancel gives up without sending anything.
TEST_F(AutoDownload, AnotherProgramsDownloadAsksToRetryOrCancel) {
    SetupStub stub(SetupStub::Answer::kDone);
    LKDFind("!AutoDownload=ON");
    std::mutex mutex;
    std::condition_variable changed;
    bool holding = false, asked_once = false;
    // The other program: it holds the lock until the user has been asked
    // (or, should nobody ask, long enough for the test to fail rather
    // than hang).
    std::thread other([&] {
        pellix::platform::NamedLock lock(lokadis::kAutoDownloadMutex);
        ASSERT_TRUE(lock.lock());
        std::unique_lock guard(mutex);
        holding = true;
        changed.notify_all();
        // Waiting releases the mutex, which the retry callback needs in order to set asked_once.
        changed.wait_for(guard, std::chrono::seconds(60), [&] { return asked_once; });
        lock.unlock();
    });
    {
        std::unique_lock guard(mutex);
        // The search may start only once the lock is held; otherwise it could take the lock itself
        // and send a request.
        changed.wait(guard, [&] { return holding; });
    }
    // The callback is a plain function pointer, so the lambda passed below can capture nothing. It
    // reaches this test's locals through a static object instead.
    static std::function<int(const char*, const char*)> ask;
    ask = [&](const char* text, const char* caption) {
        std::lock_guard guard(mutex);
        asked.push_back(std::string(caption) + "|" + text);
        asked_once = true;
        changed.notify_all();
        // Zero is Cancel; a nonzero answer would mean Retry.
        return 0;
    };
    asked.clear();
    LKDSetSetupCallbacks(nullptr, [](const char* text, const char* caption) { return ask(text, caption); });
    EXPECT_EQ(LKDearch("tfm", "qplr"), nullptr);
    // Joined before the locals that the thread refers to go out of scope. The callback that uses
    // them is removed next.
    other.join();
    LKDSetSetupCallbacks(nullptr, nullptr);
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0],
              "Pellix TeX Downloading problem|Download Server isn't ready...\nYou can retry or cancel operation ...");
    EXPECT_TRUE(stub.requests().empty());
}

TEST(SetupClient, WithoutAServerTheRequestIsNotHandedOver) {
    auto started = std::chrono::steady_clock::now();
    // Zero means that the request never reached a server.
    EXPECT_EQ(SetupRequestSend("-w 0 -d x+y", 0), 0);
    // Not the half minute that a busy server is waited for.
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(15));
    EXPECT_TRUE(recent_message_holds("the setup program does not listen"));
}

TEST(SetupClient, RequestsOfMoreThanOneLineAreRefused) {
    SetupStub stub(SetupStub::Answer::kDone);
    // The stub is listening, so the empty request list shows that both lines are refused before
    // anything is sent.
    EXPECT_EQ(SetupRequestSend("-d x\n-d y", 0), 0);
    EXPECT_EQ(SetupRequestSend(std::string(5000, 'x').c_str(), 0), 0);
    EXPECT_TRUE(stub.requests().empty());
}

// Answers Retry (1) the first time, when one entry is recorded, and Cancel (0) the second time. It
// counts by the size of asked, so a test must clear that first.
int cancel_on_second_ask(const char* text, const char* caption) {
    asked.push_back(std::string(caption) + "|" + text);
    return asked.size() < 2;
}

// A server whose queue is full (it takes no connection and one waits
// already): the user is asked to retry or cancel, and Cancel gives up.
TEST(SetupClient, BusyServerAsksToRetryAndCancelGivesUp) {
    std::string path = pellix::platform::runtime_path("setup", ".sock");
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
    int server = socket(AF_UNIX, SOCK_STREAM, 0);
    ASSERT_EQ(bind(server, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    ASSERT_EQ(listen(server, 0), 0);
    // Non-blocking, so that a connection that cannot be queued fails the assertion below instead
    // of hanging the test.
    int waiting = socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK, 0);
    ASSERT_EQ(connect(waiting, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);

    asked.clear();
    LKDSetSetupCallbacks(nullptr, cancel_on_second_ask);
    EXPECT_EQ(SetupRequestSend("-d x+y", 0), 0);
    ASSERT_EQ(asked.size(), 2u);
    EXPECT_EQ(asked[0],
              "Pellix TeX Downloading problem|Download Server isn't ready...\nYou can retry or cancel operation ...");
    close(waiting);
    close(server);
    // Closing a Unix socket leaves its file behind, and a later bind to the same path would fail.
    unlink(path.c_str());
}

int waits_left = 0;
// Nonzero means keep waiting. Starting from 3, the calls return 1, 1 and 0, so the third one ends
// the wait.
int stop_after_a_few(int) { return --waits_left > 0; }

TEST(SetupClient, WaitingCallbackEndsTheWaitForASilentServer) {
    SetupStub stub(SetupStub::Answer::kSilent);
    waits_left = 3;
    LKDSetSetupCallbacks(stop_after_a_few, nullptr);
    auto started = std::chrono::steady_clock::now();
    // The result is 1 although no answer came: it tells that the request was handed over, not that
    // the package was installed.
    EXPECT_EQ(SetupRequestSend("-d x+y", 0x20), 1);
    // Not the minutes that a silent server is waited for unattended.
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(60));
    EXPECT_TRUE(recent_message_holds("INFO: Waiting server responce ... Event+Process+MSG"));
    EXPECT_TRUE(recent_message_holds("INFO: stopped waiting for the setup program"));
}

TEST(SetupClient, LoopReturnsTheReadyDescriptor) {
    int first[2], second[2];
    ASSERT_EQ(pipe(first), 0);
    ASSERT_EQ(pipe(second), 0);
    ASSERT_EQ(write(second[1], "x", 1), 1);
    int fds[] = {first[0], second[0]};
    // The result counts from 1: only the second pipe holds a byte, so it is 2. That leaves 0 free
    // to mean that the callback ended the wait.
    EXPECT_EQ(LoopForMultipleObjects(2, fds, 0), 2);
    waits_left = 2;
    LKDSetSetupCallbacks(stop_after_a_few, nullptr);
    // Nothing is ever written to the first pipe, so only the callback's second call can end this
    // wait.
    EXPECT_EQ(LoopForMultipleObjects(1, fds, 0), 0);
    for (int fd : {first[0], first[1], second[0], second[1]})
        close(fd);
}

}  // namespace
