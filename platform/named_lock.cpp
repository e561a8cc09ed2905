#include "platform/named_lock.h"

#include "platform/runtime_dir.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <optional>
#include <sys/sysmacros.h>
#include <condition_variable>
#include <cstring>
#include <fcntl.h>
#include <map>
#include <mutex>
#include <sys/file.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace pellix::platform {

// One State per lock name and process. flock() excludes open file
// descriptions, not threads, so all threads of a process share one
// descriptor, and a process-local owner/depth pair gives the recursion and
// the exclusion between threads.
struct NamedLock::State {
    pid_t pid = getpid();  // a child of fork() must not share our descriptor
    int fd = -1;
    std::mutex mutex;
    std::condition_variable released;
    std::thread::id owner;
    int depth = 0;

    ~State() {
        if (fd >= 0)
            close(fd);
    }
};

namespace {

std::mutex registry_mutex;
std::map<std::string, std::weak_ptr<NamedLock::State>>& registry() {
    static std::map<std::string, std::weak_ptr<NamedLock::State>> states;
    return states;
}

int open_lock_file(const std::string& path, std::string& error) {
    int fd = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) {
        error = "Can't open lock file " + path + ": " + std::strerror(errno);
        return -1;
    }
    struct stat st;
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != getuid()) {
        error = "Lock file " + path + " is not a regular file of this user; refusing it";
        close(fd);
        return -1;
    }
    return fd;
}

// Whether the process that holds the flock on fd is stopped, from the
// kernel's table of locks (/proc/locks: "1: FLOCK  ADVISORY  WRITE <pid>
// <major>:<minor>:<inode> 0 EOF", waiters marked "->") and the holder's
// state in /proc/<pid>/stat ('T' stopped, 't' stopped by a tracer).
bool holder_is_stopped(int fd) {
    struct stat st;
    if (fstat(fd, &st) != 0)
        return false;
    char wanted[64];
    std::snprintf(wanted, sizeof wanted, "%02x:%02x:%lu", major(st.st_dev), minor(st.st_dev),
                  static_cast<unsigned long>(st.st_ino));
    std::FILE* locks = std::fopen("/proc/locks", "re");
    if (!locks)
        return false;
    long holder = 0;
    char line[256];
    while (!holder && std::fgets(line, sizeof line, locks)) {
        char kind[16], id[64];
        long pid = 0;
        if (std::strstr(line, "->") == nullptr &&
            std::sscanf(line, "%*s %15s %*s %*s %ld %63s", kind, &pid, id) == 3 && std::strcmp(kind, "FLOCK") == 0 &&
            std::strcmp(id, wanted) == 0)
            holder = pid;
    }
    std::fclose(locks);
    if (holder <= 0)
        return false;
    char stat_path[64];
    std::snprintf(stat_path, sizeof stat_path, "/proc/%ld/stat", holder);
    std::FILE* stat_file = std::fopen(stat_path, "re");
    if (!stat_file)
        return false;
    char text[512];
    const std::size_t n = std::fread(text, 1, sizeof text - 1, stat_file);
    std::fclose(stat_file);
    text[n] = '\0';
    // The state follows the command name, which may itself hold ") ".
    const char* close = std::strrchr(text, ')');
    return close && close[1] == ' ' && (close[2] == 'T' || close[2] == 't');
}

// While a process waits outside the kernel's queue, it holds a read
// lock of its own kind (an open-file-description lock, which flock()
// never meets) on the lock file's first byte, so that whoever looks at
// the lock from outside (/proc/locks: "OFDLCK ADVISORY READ ...") sees a
// waiter. It goes with the wait, or with the process.
class WaitingMark {
public:
    explicit WaitingMark(int fd) : fd_(fd) {}
    ~WaitingMark() {
        if (set_)
            Lock(F_UNLCK);
    }
    void Set() {
        if (!set_)
            set_ = Lock(F_RDLCK);
    }

private:
    bool Lock(short type) {
        struct flock range {};
        range.l_type = type;
        range.l_whence = SEEK_SET;
        range.l_start = 0;
        range.l_len = 1;
        return fcntl(fd_, F_OFD_SETLK, &range) == 0;
    }
    int fd_;
    bool set_ = false;
};

}  // namespace

NamedLock::NamedLock(const std::string& name) {
    std::string path = runtime_path(name, ".lock", &error_);
    if (path.empty())
        return;
    std::lock_guard guard(registry_mutex);
    auto& slot = registry()[path];
    state_ = slot.lock();
    if (state_ && state_->pid == getpid())
        return;
    state_.reset();
    int fd = open_lock_file(path, error_);
    if (fd < 0)
        return;
    state_ = std::make_shared<State>();
    state_->fd = fd;
    slot = state_;
}

NamedLock::~NamedLock() = default;

bool NamedLock::valid() const { return state_ != nullptr; }

const std::string& NamedLock::error() const { return error_; }

bool NamedLock::lock() {
    if (!state_)
        return false;
    State& s = *state_;
    std::unique_lock guard(s.mutex);
    if (s.depth > 0 && s.owner == std::this_thread::get_id()) {
        ++s.depth;
        return true;
    }
    s.released.wait(guard, [&] { return s.depth == 0; });
    s.owner = std::this_thread::get_id();
    s.depth = 1;
    guard.unlock();  // other threads now wait on `released`, not on flock
    while (flock(s.fd, LOCK_EX) != 0) {
        if (errno != EINTR) {
            guard.lock();
            s.depth = 0;
            s.owner = {};
            s.released.notify_one();
            return false;
        }
    }
    return true;
}

bool NamedLock::try_lock_for(std::chrono::milliseconds timeout) {
    if (!state_)
        return false;
    State& s = *state_;
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    std::unique_lock guard(s.mutex);
    if (s.depth > 0 && s.owner == std::this_thread::get_id()) {
        ++s.depth;
        return true;
    }
    if (!s.released.wait_until(guard, deadline, [&] { return s.depth == 0; }))
        return false;
    s.owner = std::this_thread::get_id();
    s.depth = 1;
    guard.unlock();
    // flock has no timed form: poll, with a short sleep that grows a little.
    auto pause = std::chrono::milliseconds(1);
    while (flock(s.fd, LOCK_EX | LOCK_NB) != 0) {
        if ((errno != EWOULDBLOCK && errno != EINTR) || std::chrono::steady_clock::now() >= deadline) {
            guard.lock();
            s.depth = 0;
            s.owner = {};
            s.released.notify_one();
            return false;
        }
        std::this_thread::sleep_for(pause);
        pause = std::min(pause * 2, std::chrono::milliseconds(10));
    }
    return true;
}

NamedLock::Taken NamedLock::lock_unless_holder_stopped(std::chrono::milliseconds patience) {
    if (!state_)
        return Taken::kFailed;
    State& s = *state_;
    std::unique_lock guard(s.mutex);
    if (s.depth > 0 && s.owner == std::this_thread::get_id()) {
        ++s.depth;
        return Taken::kTaken;
    }
    s.released.wait(guard, [&] { return s.depth == 0; });
    s.owner = std::this_thread::get_id();
    s.depth = 1;
    guard.unlock();
    // The wait never enters the kernel's queue: a waiter queued there
    // stays until the holder lets go, and a holder stopped after the
    // waiter came would hold it for as long as it stays stopped. Polled,
    // every waiter looks at the holder again however it came in.
    using Clock = std::chrono::steady_clock;
    std::optional<Clock::time_point> stopped_since;
    auto pause = std::chrono::milliseconds(1);
    WaitingMark mark(s.fd);
    for (;;) {
        if (flock(s.fd, LOCK_EX | LOCK_NB) == 0)
            return Taken::kTaken;
        const bool failed = errno != EWOULDBLOCK && errno != EINTR;
        mark.Set();
        if (!failed) {
            const auto now = Clock::now();
            if (!holder_is_stopped(s.fd))
                stopped_since.reset();
            else if (!stopped_since)
                stopped_since = now;
            if (!stopped_since || now - *stopped_since < patience) {
                std::this_thread::sleep_for(pause);
                pause = std::min(pause * 2, std::chrono::milliseconds(10));
                continue;
            }
        }
        guard.lock();
        s.depth = 0;
        s.owner = {};
        s.released.notify_one();
        return failed ? Taken::kFailed : Taken::kHolderStopped;
    }
}

void NamedLock::unlock() {
    if (!state_)
        return;
    State& s = *state_;
    std::lock_guard guard(s.mutex);
    if (s.depth == 0 || s.owner != std::this_thread::get_id())
        return;
    if (--s.depth > 0)
        return;
    flock(s.fd, LOCK_UN);
    s.owner = {};
    s.released.notify_one();
}

}  // namespace pellix::platform
