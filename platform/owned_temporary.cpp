/*
 * Creates files and folders whose names carry the maker's process id, and later finds the ones
 * whose maker no longer runs. The scans take a name apart again with writer_and_rest, check the
 * shape of what follows the pid, and ask the kernel through gone() whether that pid still exists.
 * The name is the only record kept, so the functions that build names and the ones that parse them
 * must agree on its form.
 */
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

constexpr char kKept[] = "keep-";

// The longest extension a temporary keeps, its dot included.
constexpr std::size_t kLongestExtension = 9;

// The writer of a name "...<marker><pid>-<rest>", and the rest; 0 for
// other names.
pid_t writer_and_rest(const std::string& name, const std::string& marker, std::string* rest) {
    // The last marker counts, so the same text earlier in the name does no harm. With marker
    // ".refkeep-", "a.refkeep-412-Ab3dE9" gives 412 and the rest "Ab3dE9".
    const std::size_t at = name.rfind(marker);
    if (at == std::string::npos) return 0;
    const char* digits = name.c_str() + at + marker.size();
    char* end = nullptr;
    errno = 0;
    const long pid = std::strtol(digits, &end, 10);
    // strtol skips blanks and takes a sign, hence the test for a leading digit. An overflow shows
    // only in errno, which is why it was cleared, and the INT_MAX bound keeps the cast to pid_t
    // from changing the number.
    if (end == digits || !std::isdigit(static_cast<unsigned char>(*digits)) || errno != 0 || pid <= 0 ||
        pid > INT_MAX || *end != '-')
        return 0;
    *rest = end + 1;
    return static_cast<pid_t>(pid);
}

bool alphanumeric(const std::string& text) {
    for (char c : text)
        if (!std::isalnum(static_cast<unsigned char>(c))) return false;
    return !text.empty();
}

// The writer of a name "...<marker><pid>-XXXXXX" with an extension or
// none; 0 for other names.
pid_t writer_of(const std::string& name, const std::string& marker) {
    std::string rest;
    const pid_t pid = writer_and_rest(name, marker, &rest);
    // This also turns away kept copies: in "keep-81" the first six characters are "keep-8", whose
    // hyphen isn't alphanumeric, so remove_stale_temporaries leaves them alone.
    if (pid == 0 || rest.size() < kUniquePart || !alphanumeric(rest.substr(0, kUniquePart))) return 0;
    const std::string extension = rest.substr(kUniquePart);
    if (!extension.empty() && !(extension[0] == '.' && extension.size() <= kLongestExtension &&
                                alphanumeric(extension.substr(1))))
        return 0;
    return pid;
}

std::string in_folder(const std::string& folder, const std::string& name) {
    return (folder.empty() ? "." : folder) + "/" + name;
}

// Signal 0 delivers nothing and only tests the pid. EPERM means the process exists, so ESRCH alone
// counts as gone; a pid reused by a new process reads as alive and its leftover stays.
bool gone(pid_t pid) { return pid != getpid() && kill(pid, 0) != 0 && errno == ESRCH; }

}  // namespace

int create_owned_temporary(const std::string& prefix, std::string* path, const std::string& extension) {
    const bool kept = !extension.empty() && extension.size() <= kLongestExtension && extension[0] == '.' &&
                      alphanumeric(extension.substr(1));
    // An extension that writer_of would not recognise is dropped without an error, so that the
    // leftover can still be found.
    const std::string suffix = kept ? extension : "";
    std::string name = prefix + std::to_string(getpid()) + "-" + std::string(kUniquePart, 'X') + suffix;
    const int fd = mkostemps(name.data(), static_cast<int>(suffix.size()), O_CLOEXEC);
    if (fd >= 0) *path = name;
    return fd;
}

std::string create_owned_temporary_folder(const std::string& prefix) {
    std::string name = prefix + std::to_string(getpid()) + "-" + std::string(kUniquePart, 'X');
    return mkdtemp(name.data()) ? name : std::string();
}

std::vector<std::string> stale_temporaries(const std::string& folder, const std::string& marker) {
    std::vector<std::string> stale;
    DIR* dir = opendir(folder.empty() ? "." : folder.c_str());
    if (!dir) return stale;
    while (const struct dirent* entry = readdir(dir)) {
        const pid_t pid = writer_of(entry->d_name, marker);
        if (pid > 0 && gone(pid)) stale.emplace_back(entry->d_name);
    }
    closedir(dir);
    return stale;
}

void remove_stale_temporaries(const std::string& folder, const std::string& marker) {
    for (const std::string& name : stale_temporaries(folder, marker)) unlink(in_folder(folder, name).c_str());
}

std::string kept_copy_name(const std::string& prefix, unsigned long long inode) {
    return prefix + std::to_string(getpid()) + "-" + kKept + std::to_string(inode);
}

std::string stale_kept_copy(const std::string& folder, const std::string& marker, unsigned long long inode) {
    DIR* dir = opendir(folder.empty() ? "." : folder.c_str());
    if (!dir) return "";
    const std::string wanted = kKept + std::to_string(inode);
    std::string found;
    while (const struct dirent* entry = readdir(dir)) {
        std::string rest;
        const pid_t pid = writer_and_rest(entry->d_name, marker, &rest);
        // The whole rest must match, so inode 12 doesn't pick up the copy of inode 123.
        if (pid > 0 && rest == wanted && gone(pid)) {
            found = in_folder(folder, entry->d_name);
            break;
        }
    }
    closedir(dir);
    return found;
}

}  // namespace pellix::platform
