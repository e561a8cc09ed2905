#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "graphics/cache/image_cache.h"
#include "ps/file_gate.h"

// Writing is what moves a file's modification time on every file system
// the cache may live on, so one byte goes on and comes off again.
int File_Touch(const char* path) {
    const int fd = PS_GatedOpen(path, O_WRONLY | O_NOFOLLOW, PSFileUse::cache);
    if (fd < 0) return 0;
    struct stat info{};
    bool ok = fstat(fd, &info) == 0 && S_ISREG(info.st_mode);
    if (ok) {
        const char zero = 0;
        ok = pwrite(fd, &zero, 1, info.st_size) == 1;
        ok = ftruncate(fd, info.st_size) == 0 && ok;
    }
    close(fd);
    return ok ? 1 : 0;
}
