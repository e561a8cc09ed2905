#include "apps/refkeep/file_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

int LockBibFile(const std::string& path)
{
    int fd = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
    if (fd < 0) return -1;
    if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
        int error = errno;
        close(fd);
        errno = error;
        return -1;
    }
    return fd;
}

std::string LastErrorText()
{
    // The system's words for a lock someone else holds ("Resource
    // temporarily unavailable") tell the user nothing.
    if (errno == EWOULDBLOCK)
        return "Another Refkeep window (or another program) is editing this file now. Edit it there, or close "
               "it there and open it here again.";
    return std::strerror(errno);
}
