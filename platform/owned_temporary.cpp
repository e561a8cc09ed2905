#include "platform/owned_temporary.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <vector>

namespace pellix::platform {
namespace {

constexpr std::size_t kUniquePart = 6;  // the XXXXXX of mkostemp

// The writer of a name "...<marker><pid>-XXXXXX"; 0 for other names.
pid_t writer_of(const std::string& name, const std::string& marker) {
    const std::size_t at = name.rfind(marker);
    if (at == std::string::npos) return 0;
    const char* digits = name.c_str() + at + marker.size();
    char* end = nullptr;
    errno = 0;
    const long pid = std::strtol(digits, &end, 10);
    if (end == digits || !std::isdigit(static_cast<unsigned char>(*digits)) || errno != 0 || pid <= 0 ||
        pid > INT_MAX || *end != '-')
        return 0;
    const std::string unique = end + 1;
    if (unique.size() != kUniquePart) return 0;
    for (char c : unique)
        if (!std::isalnum(static_cast<unsigned char>(c))) return 0;
    return static_cast<pid_t>(pid);
}

bool gone(pid_t pid) { return pid != getpid() && kill(pid, 0) != 0 && errno == ESRCH; }

}  // namespace

int create_owned_temporary(const std::string& prefix, std::string* path) {
    std::string name = prefix + std::to_string(getpid()) + "-" + std::string(kUniquePart, 'X');
    const int fd = mkostemp(name.data(), O_CLOEXEC);
    if (fd >= 0) *path = name;
    return fd;
}

void remove_stale_temporaries(const std::string& folder, const std::string& marker) {
    DIR* dir = opendir(folder.empty() ? "." : folder.c_str());
    if (!dir) return;
    std::vector<std::string> stale;
    while (const struct dirent* entry = readdir(dir)) {
        const pid_t pid = writer_of(entry->d_name, marker);
        if (pid > 0 && gone(pid)) stale.emplace_back(entry->d_name);
    }
    closedir(dir);
    for (const std::string& name : stale) unlink(((folder.empty() ? "." : folder) + "/" + name).c_str());
}

}  // namespace pellix::platform
