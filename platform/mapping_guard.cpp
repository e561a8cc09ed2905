#include "platform/mapping_guard.h"

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdint>
#include <mutex>
#include <sys/mman.h>

namespace pellix::platform {
namespace {

// The handler reads these without a lock; a slot is filled size first and
// emptied start first, so it never sees a start with a stale size.
struct GuardedRange {
    std::atomic<std::uintptr_t> start{0};
    std::atomic<std::size_t> size{0};
    std::atomic<bool> lost{false};
};

constexpr int kSlots = 64;
GuardedRange ranges[kSlots];
std::mutex slots_mutex;  // between threads that fill and empty slots
struct sigaction previous_action;

// Only async-signal-safe work: atomics and mmap.
void on_bus_error(int signal, siginfo_t* info, void* context) {
    const auto address = reinterpret_cast<std::uintptr_t>(info->si_addr);
    for (GuardedRange& range : ranges) {
        const std::uintptr_t start = range.start.load();
        const std::size_t size = range.size.load();
        if (start == 0 || address - start >= size)
            continue;
        const int saved_errno = errno;
        void* zeros = mmap(reinterpret_cast<void*>(start), size, PROT_READ | PROT_WRITE,
                           MAP_PRIVATE | MAP_ANONYMOUS | MAP_FIXED, -1, 0);
        errno = saved_errno;
        if (zeros != MAP_FAILED) {
            range.lost.store(true);
            return;  // the access runs again, on the zeros
        }
        break;
    }
    if (previous_action.sa_flags & SA_SIGINFO) {
        previous_action.sa_sigaction(signal, info, context);
        return;
    }
    if (previous_action.sa_handler != SIG_DFL && previous_action.sa_handler != SIG_IGN) {
        previous_action.sa_handler(signal);
        return;
    }
    // The access runs again and ends the process, as it would unguarded.
    std::signal(SIGBUS, SIG_DFL);
}

void install_handler() {
    struct sigaction action {};
    action.sa_sigaction = on_bus_error;
    action.sa_flags = SA_SIGINFO | SA_RESTART;
    sigemptyset(&action.sa_mask);
    sigaction(SIGBUS, &action, &previous_action);
}

}  // namespace

int guard_mapping(void* start, std::size_t size) {
    static std::once_flag installed;
    std::call_once(installed, install_handler);
    std::lock_guard guard(slots_mutex);
    for (int slot = 0; slot < kSlots; ++slot) {
        GuardedRange& range = ranges[slot];
        if (range.start.load() != 0)
            continue;
        range.lost.store(false);
        range.size.store(size);
        range.start.store(reinterpret_cast<std::uintptr_t>(start));
        return slot;
    }
    return -1;
}

void unguard_mapping(int slot) {
    if (slot < 0)
        return;
    std::lock_guard guard(slots_mutex);
    ranges[slot].start.store(0);
    ranges[slot].size.store(0);
}

bool mapping_lost(int slot) { return slot >= 0 && ranges[slot].lost.load(); }

void clear_mapping_lost(int slot) {
    if (slot >= 0)
        ranges[slot].lost.store(false);
}

}  // namespace pellix::platform
