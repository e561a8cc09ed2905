#include "tests/lock_watch/lock_watch.h"

#include <sys/stat.h>

#include <fstream>
#include <sstream>
#include <thread>

#include "platform/runtime_dir.h"

namespace pellix::testing {

// A named lock is an flock on its file in the runtime folder. The kernel
// lists each waiter queued for an flock in /proc/locks with "->" before
// it: "2: -> FLOCK ADVISORY WRITE <pid> <major>:<minor>:<inode> 0 EOF";
// a process that waits by trying again marks its wait with a read lock
// of another kind: "3: OFDLCK ADVISORY READ <pid> <major>:<minor>:<inode>
// 0 0".
int Named_Lock_Waiters(const std::string& name) {
    struct stat lock_file;
    if (stat(platform::runtime_path(name, ".lock").c_str(), &lock_file) != 0) return 0;
    const std::string inode = ":" + std::to_string(lock_file.st_ino);
    std::ifstream locks("/proc/locks");
    int waiters = 0;
    for (std::string line; std::getline(locks, line);) {
        std::istringstream words(line);
        std::string number, first, type, mode, access, pid, file;
        words >> number >> first;
        const bool queued = first == "->";
        if (queued)
            words >> type;
        else
            type = first;
        words >> mode >> access >> pid >> file;
        waiters += file.ends_with(inode) && ((queued && type == "FLOCK") || (!queued && type == "OFDLCK"));
    }
    return waiters;
}

bool Wait_For_Named_Lock_Waiters(const std::string& name, int count, std::chrono::milliseconds limit) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (Named_Lock_Waiters(name) < count) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return true;
}

}  // namespace pellix::testing
