// Plays another process of the suite for the shared-store tests:
//   post ID COUNT            posts "w<ID>-<seq>" COUNT times and ends
//   post-then-hold ID COUNT  posts, then takes the store's lock, prints
//                            "holding" and waits to be killed
//   half-build               takes the lock, starts a store set-up and
//                            leaves it half-built, prints "holding" and
//                            waits to be killed
//   register NAME            registers window 0 under NAME, prints the
//                            handle and waits to be killed
//   post-on-signal ID        attaches, prints "attached", then on each
//                            SIGUSR1 reads the message counters as a
//                            program's timer does, posts "w<ID>-<n>"
//                            and prints the number of errors it read
#include "lokadis/lokadis.h"
#include "lokadis/store.h"
#include "platform/named_lock.h"
#include "platform/shared_mapping.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <csignal>
#include <string>
#include <unistd.h>

namespace {

const char kMutexName[] = "Pellix TeX 9 Cache Mutex";
const char kMemoryName[] = "Pellix TeX 9 Cache Memory";

// The kind every poster gives its message number seq.
int kind_of(int seq) { return seq % 10 == 0 ? LKD_KIND_ERROR : seq % 10 == 1 ? LKD_KIND_WARNING : LKD_KIND_PLAIN; }

int post(int id, int count) {
    for (int seq = 0; seq < count; ++seq) {
        char text[32];
        std::snprintf(text, sizeof text, "w%d-%03d", id, seq);
        if (!LKDMessage("", text, kind_of(seq)))
            return 1;
    }
    return 0;
}

[[noreturn]] void wait_to_be_killed() {
    std::puts("holding");
    std::fflush(stdout);
    for (;;)
        pause();
}

int half_build() {
    pellix::platform::NamedLock lock(kMutexName);
    if (!lock.lock())
        return 1;
    auto mapping = pellix::platform::SharedMapping::open(kMemoryName, 8000000);
    if (!mapping)
        return 1;
    // What a creator has written when it dies early: the version, and
    // offsets that point nowhere yet.
    auto* words = static_cast<uint32_t*>(mapping->data());
    std::memset(words, 0xEE, lokadis::kHeaderSize);
    words[lokadis::kVersion] = 9;
    words[lokadis::kReadyMark] = 0;
    wait_to_be_killed();
}

int post_on_signal(int id) {
    LKDMsgCounters* counters = LKDMsgInfo();  // kept, as the programs keep it
    if (!counters)
        return 1;
    sigset_t usr1;
    sigemptyset(&usr1);
    sigaddset(&usr1, SIGUSR1);
    sigprocmask(SIG_BLOCK, &usr1, nullptr);
    std::puts("attached");
    std::fflush(stdout);
    for (int n = 0;; ++n) {
        int signal = 0;
        sigwait(&usr1, &signal);
        unsigned errors = counters->errors;
        char text[32];
        std::snprintf(text, sizeof text, "w%d-%d", id, n);
        if (!LKDMessage("", text, LKD_KIND_PLAIN))
            return 1;
        std::printf("%u\n", errors);
        std::fflush(stdout);
    }
}

}  // namespace

int main(int argc, char** argv) {
    std::string mode = argc > 1 ? argv[1] : "";
    if (mode == "post" && argc == 4)
        return post(std::atoi(argv[2]), std::atoi(argv[3]));
    if (mode == "post-then-hold" && argc == 4) {
        if (post(std::atoi(argv[2]), std::atoi(argv[3])) != 0)
            return 1;
        pellix::platform::NamedLock lock(kMutexName);
        if (!lock.lock())
            return 1;
        wait_to_be_killed();
    }
    if (mode == "half-build" && argc == 2)
        return half_build();
    if (mode == "post-on-signal" && argc == 3)
        return post_on_signal(std::atoi(argv[2]));
    if (mode == "register" && argc == 3) {
        LKDWindow window = LKDWindowHandle(0);
        if (!RegisterFrame(argv[2], window))
            return 1;
        std::printf("%u\n", window);
        wait_to_be_killed();
    }
    std::fputs("usage: lokadis_store_helper post ID COUNT | post-then-hold ID COUNT | half-build | register NAME | post-on-signal ID\n",
               stderr);
    return 2;
}
