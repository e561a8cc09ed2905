#include "platform/named_lock.h"

#include "platform/runtime_dir.h"

#include <cerrno>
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
