#include "lokadis/process_identity.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <unistd.h>

namespace lokadis {

std::optional<uint64_t> process_start_time(pid_t pid) {
    if (pid <= 0)
        return std::nullopt;
    char path[64];
    std::snprintf(path, sizeof path, "/proc/%d/stat", static_cast<int>(pid));
    int fd = open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return std::nullopt;
    char buffer[1024];
    ssize_t length = read(fd, buffer, sizeof buffer - 1);
    close(fd);
    if (length <= 0)
        return std::nullopt;
    buffer[length] = '\0';
    // "pid (comm) state ppid ...": comm may hold spaces and parentheses, so
    // the fields are counted from the last ')'. The start time is field 22.
    char* fields = std::strrchr(buffer, ')');
    if (!fields || fields[1] != ' ')
        return std::nullopt;
    char state = fields[2];
    if (state == 'Z' || state == 'X' || state == 'x')
        return std::nullopt;
    char* at = fields + 2;
    for (int field = 3; field < 22; ++field) {
        at = std::strchr(at, ' ');
        if (!at)
            return std::nullopt;
        ++at;
    }
    char* end = nullptr;
    unsigned long long start = std::strtoull(at, &end, 10);
    if (end == at)
        return std::nullopt;
    return start;
}

}  // namespace lokadis
