// A mutex shared by name between the processes of one user.
//
// Within a process it is recursive for the owning thread; between processes
// it is an flock() on "<runtime folder>/<name>.lock". A process that dies
// holding it releases it (the kernel drops the flock), so the next taker
// simply gets it: a lock abandoned by a crash is not an error.
#pragma once

#include <chrono>
#include <memory>
#include <string>

namespace pellix::platform {

class NamedLock {
public:
    // Opens (creating when needed) the lock file of `name`. Check valid().
    explicit NamedLock(const std::string& name);
    ~NamedLock();
    NamedLock(const NamedLock&) = delete;
    NamedLock& operator=(const NamedLock&) = delete;

    bool valid() const;
    const std::string& error() const;  // why valid() is false

    // Waits without limit. Returns false only when the lock is not valid.
    bool lock();
    // Waits at most `timeout`; false on time-out or when not valid.
    bool try_lock_for(std::chrono::milliseconds timeout);

    enum class Taken { kTaken, kHolderStopped, kFailed };
    // Waits as long as the process holding the lock runs; when it is found
    // stopped (SIGSTOP, Ctrl+Z, a debugger) and stays so for `patience`,
    // gives up with kHolderStopped: such a holder lets the lock go only
    // when someone continues it, which may be never. The lock is tried
    // and the holder looked at again every few milliseconds, so a waiter
    // that came before the holder stopped gives up as one that came after.
    Taken lock_unless_holder_stopped(std::chrono::milliseconds patience);
    // Releases one level of the calling thread's ownership.
    void unlock();

    struct State;  // opaque; shared by all NamedLocks of one name in a process

private:
    std::shared_ptr<State> state_;
    std::string error_;
};

// Holds a NamedLock for a scope.
class NamedLockGuard {
public:
    explicit NamedLockGuard(NamedLock& lock) : lock_(lock), held_(lock.lock()) {}
    ~NamedLockGuard() { if (held_) lock_.unlock(); }
    NamedLockGuard(const NamedLockGuard&) = delete;
    NamedLockGuard& operator=(const NamedLockGuard&) = delete;
    bool held() const { return held_; }

private:
    NamedLock& lock_;
    bool held_;
};

}  // namespace pellix::platform
