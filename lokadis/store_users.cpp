#include "lokadis/store_users.h"

#include "platform/runtime_dir.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace lokadis {

StoreUsers::StoreUsers(const std::string& store_name) {
    std::string path = pellix::platform::runtime_path(store_name, ".users");
    if (path.empty())
        return;
    // Close-on-exec: a program started from here must not keep the store
    // alive on this process's behalf.
    fd_ = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    struct stat st;
    if (fd_ >= 0 && (fstat(fd_, &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != getuid())) {
        close(fd_);
        fd_ = -1;
    }
}

StoreUsers::~StoreUsers() {
    if (fd_ >= 0)
        close(fd_);
}

// An exclusive claim succeeds only without other claims; it replaces this
// process's own shared one, so callers take their shared claim afterwards.
bool StoreUsers::alone() { return valid() && flock(fd_, LOCK_EX | LOCK_NB) == 0; }

bool StoreUsers::join() { return valid() && flock(fd_, LOCK_SH) == 0; }

bool StoreUsers::leave() {
    if (!valid())
        return false;
    flock(fd_, LOCK_UN);
    bool last = alone();
    flock(fd_, LOCK_UN);
    return last;
}

}  // namespace lokadis
