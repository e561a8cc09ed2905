#include "platform/derived_write.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

#include "platform/durable_write.h"
#include "platform/owned_temporary.h"

namespace pellix::platform {

namespace {

// The mode the new file gets: that of the regular file it replaces, else
// a new file's.
bool checked_mode(const std::string& target, mode_t* mode) {
    struct stat info;
    if (lstat(target.c_str(), &info) != 0) {
        if (errno != ENOENT) return false;
        *mode = plain_file_mode();
        return true;
    }
    if (S_ISLNK(info.st_mode)) {
        errno = ELOOP;
        return false;
    }
    if (!S_ISREG(info.st_mode)) {
        errno = EINVAL;
        return false;
    }
    *mode = info.st_mode & 0777;
    return true;
}

}  // namespace

bool derived_write_file(const std::string& target, std::string_view bytes, const std::string& marker) {
    mode_t mode;
    if (!checked_mode(target, &mode)) return false;
    remove_stale_temporaries(folder_of(target), marker);
    std::string temporary;
    const int fd = create_owned_temporary(folder_of(target) + "/" + marker, &temporary);
    if (fd < 0) return false;
    bool ok = fchmod(fd, mode) == 0 && write_all(fd, bytes.data(), bytes.size());
    int error = errno;
    if (close(fd) != 0 && ok) {
        ok = false;
        error = errno;
    }
    // The name is looked at again just before the rename: a link put there
    // meanwhile is still refused (rename itself would only replace it).
    mode_t unused;
    if (ok && !checked_mode(target, &unused)) {
        ok = false;
        error = errno;
    }
    // rename(2) replaces the name itself, whatever it is by now.
    if (ok && !(sync_file(temporary) && rename(temporary.c_str(), target.c_str()) == 0 && sync_folder_of(target))) {
        ok = false;
        error = errno;
    }
    if (!ok) {
        unlink(temporary.c_str());
        errno = error;
    }
    return ok;
}

bool read_regular_file(const std::string& path, std::string* bytes) {
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
    if (fd < 0) return false;
    struct stat info;
    const bool stated = fstat(fd, &info) == 0;
    if (!stated || !S_ISREG(info.st_mode)) {
        const int error = stated ? EINVAL : errno;
        close(fd);
        errno = error;
        return false;
    }
    bytes->clear();
    char chunk[65536];
    ssize_t n;
    while ((n = ::read(fd, chunk, sizeof chunk)) != 0) {
        if (n < 0) {
            if (errno == EINTR) continue;
            const int error = errno;
            close(fd);
            errno = error;
            return false;
        }
        bytes->append(chunk, static_cast<std::size_t>(n));
    }
    close(fd);
    return true;
}

}  // namespace pellix::platform
